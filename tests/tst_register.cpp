// The register window driven as a clerk drives it, over a database of its own.
#include "TestSupport.h"
#include "controls/DBComboBox.h"
#include "controls/DBGrid.h"
#include "controls/Style.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "digitization/TForm11.h"
#include "program/Forms.h"
#include "record/TForm4.h"
#include "reference/ReferenceWindows.h"
#include "register/AsSearchBox.h"
#include "register/TForm3.h"
#include "shell/ShellWindows.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Six beneficiaries: an apostrophe, wildcard characters, file numbers sharing the digit 1, two
// receiving establishments (one with an apostrophe in its name), a remark on file 3, and one row
// with none of the nine search fields filled.
const char* kSixRows = "INSERT INTO etablis VALUES (1,'مدرسة ابن باديس'),(2,'L''école du centre');"
                       "INSERT INTO Benefis (Num_Dosier,Nom_B,Prenom_B,Libelle,Remarque) VALUES "
                       "(1,'بن علي','محمد','مدرسة ابن باديس',NULL),"
                       "(2,'D''Artagnan','Jean','L''école du centre',''),"
                       "(3,'Abc','x%y','مدرسة ابن باديس','ملف ناقص'),"
                       "(12,'Axc','زينب','L''école du centre',NULL),"
                       "(20,'خليفة','فاطمة','مدرسة ابن باديس',NULL);"
                       "INSERT INTO Benefis (Libelle,Remarque) VALUES ('مدرسة ابن باديس',NULL);";

// Every check reads the register's rows through this data set, so a test sees the same filter,
// sort order and current row that the window works on.
DataSet* benefis() {
    return dm->BenefisTable;
}

// The row index counts rows as they appear after sorting and filtering, not as they are stored.
// The value comes back as text, so a NULL and an empty remark both read as an empty string: file 1
// (NULL) and file 2 ('') both count as having no remark.
QString fieldAt(int viewRow, const char* field) {
    return benefis()->valueAt(viewRow, benefis()->fieldByName(field)->index()).toString();
}

// The sample lies three pixels in from the cell's top-left corner. It therefore reflects only the
// background the grid paints for that row.
QColor pixelOf(const QImage& image, const QRect& cell) {
    // Inside the cell, clear of its lines and of its text.
    return image.pixelColor(cell.left() + 3, cell.top() + 3);
}

} // namespace

// Each test builds a fresh program and fresh windows through start(), and cleanup() tears them
// down again. No rows, sort order or filter carry from one test to the next. The window pointers
// used here, such as Form3 and Form4, are only valid between start() and cleanup().
class TestRegister : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Holds each target handed to the shell-open hook that init() installs, so a test can check
    // which folder would be opened without launching anything.
    QStringList opened;

    // Creates every window over a database holding what sql inserts.
    void start(const QString& sql = QString(), bool withDatabase = true) {
        // Passing false for withDatabase builds the program without a database; only the
        // missing-database test does this.
        program = std::make_unique<TestProgram>(withDatabase);
        // With no SQL, the register opens on an empty table, which the empty-register tests rely
        // on.
        if (!sql.isEmpty())
            program->sql(sql);
        // The windows are created only after the inserts. The data set is therefore already open
        // and positioned on these rows when the first check runs, even before the register is
        // shown.
        createForms(program->dir.path());
    }
    void showRegister() {
        // Waiting for exposure makes sure grabs and mouse clicks land on a laid-out, painted
        // window.
        showWindow(Form3);
        QVERIFY(QTest::qWaitForWindowExposed(Form3));
    }
    void type(const QString& text) {
        // Key by key, as typed; any character, Arabic included.
        Form3->AsSearchBox1->setFocus();
        for (QChar c : text) {
            // Key code 0 with the character as text, so the box sees only the typed character.
            // Each press should raise exactly one change signal, which the search test counts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(Form3->AsSearchBox1, &press);
        }
    }
    void pickEstablishment(const QString& name) {
        DBLookupComboBox* box = Form3->DBLookupComboBox2;
        const int i = box->findText(name);
        QVERIFY(i >= 0);
        // Setting the index alone does not emit activated, because Qt emits that signal only for
        // user choices. The emit makes the window react as if a clerk had picked the entry.
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    void clickTitle(int column) {
        QHeaderView* h = Form3->DBGrid1->horizontalHeader();
        // sectionViewportPosition already allows for horizontal scrolling, so the click hits the
        // middle of the title wherever the header is scrolled.
        const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
    QPoint cellCentre(int row, int column = 0) {
        return Form3->DBGrid1->visualRect(Form3->DBGrid1->model()->index(row, column)).center();
    }
    // Counts rows in the database table itself, ignoring the window's filter. It tells what was
    // really stored or deleted.
    int storedRows() { return program->scalar("SELECT COUNT(*) FROM Benefis").toInt(); }

private slots:
    void init() {
        opened.clear();
        // Clears the terminated flag and installs a recording shell hook, so one test's exit or
        // folder opening never shows up in another.
        resetTerminated();
        setShellOpenHook([this](const QString& t, bool) { opened.append(t); });
    }
    void cleanup() {
        // An open popup menu is hidden before the windows are destroyed.
        if (Form3 && Form3->PopupMenu1)
            Form3->PopupMenu1->hide();
        // The windows are destroyed before the program is reset, so they are released before the
        // database they read from.
        destroyForms();
        setShellOpenHook({});
        program.reset();
        // Removes any style sheet a test set on the application, so one test's style does not
        // colour the next test's grabs.
        qApp->setStyleSheet(QString());
    }

    void startsOnTheLastRowSortedByFileNumber() {
        // The rows go in from 300 down to 1, so stored order is the reverse of the sort. View row
        // 0 holding file 1 then proves the data set is sorted by file number. The loop ends the
        // last pair, i = 1, with ';' instead of ','.
        QString rows = QStringLiteral("INSERT INTO Benefis (Num_Dosier,Nom_B) VALUES ");
        for (int i = 300; i >= 1; --i)
            rows += QStringLiteral("(%1,'n%1')%2").arg(i).arg(i > 1 ? "," : ";");
        start(rows);
        QCOMPARE(benefis()->indexFieldNames(), QStringLiteral("Num_Dosier:A"));
        // 300 rows give view indexes 0 to 299, so index 299 is the last row, and it holds file
        // 300.
        QCOMPARE(benefis()->currentIndex(), 299);
        QCOMPARE(benefis()->fieldByName("Num_Dosier")->asInteger(), 300);
        QCOMPARE(fieldAt(0, "Num_Dosier"), QStringLiteral("1"));
        showRegister();
        QVERIFY(Form3->isMaximized());
        // The grid opens on the end of the list with that row selected and in view.
        QCOMPARE(Form3->DBGrid1->currentIndex().row(), 299);
        QVERIFY(Form3->DBGrid1->selectionModel()->isRowSelected(299));
        QCOMPARE(benefis()->currentIndex(), 299); // the grid taking the focus moved nothing
        QVERIFY(Form3->DBGrid1->viewport()->rect().contains(cellCentre(299)));
        // Date, time and count stay empty until the first tick; the fixed texts are there.
        QVERIFY(Form3->StatusPanels[0]->text().isEmpty());
        QVERIFY(Form3->StatusPanels[1]->text().isEmpty());
        QVERIFY(Form3->StatusPanels[3]->text().isEmpty());
        QVERIFY(!Form3->StatusPanels[4]->text().isEmpty());
        QVERIFY(Form3->Timer1->isActive());
        QCOMPARE(Form3->Timer1->interval(), 1000);
        // Only the first, prior, next, last and refresh buttons of the navigator show.
        int shown = 0;
        // isVisibleTo is measured against the navigator, so the count does not depend on whether
        // the window itself is on screen.
        for (QToolButton* b : Form3->DBNavigator1->findChildren<QToolButton*>())
            shown += b->isVisibleTo(Form3->DBNavigator1);
        QCOMPARE(shown, 5);
    }

    void titleClicksToggleTheSortOrder_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("orders");
        // The leading or trailing empty entry is the sixth row. Its file number and name are NULL
        // and read as empty, so it sorts first when ascending and last when descending. 12 comes
        // after 3, so the file-number order is numeric, not textual.
        QTest::addColumn<QStringList>("fileNumbers"); // the rows' file numbers, top to bottom
        // The opening order is "Num_Dosier:A", yet the first click on that title gives plain
        // ascending "Num_Dosier". Only a second click on the same title turns the order
        // descending.
        QTest::newRow("file number: ascending, descending, ascending")
            << QList<int>{0, 0, 0} << QStringList{"Num_Dosier", "Num_Dosier:D", "Num_Dosier"}
            << QStringList{",1,2,3,12,20", "20,12,3,2,1,", ",1,2,3,12,20"};
        // Two clicks on the name title give ascending, then descending, names. The following click
        // on the file-number title starts again at ascending rather than toggling. In the name
        // order, Abc (3) and Axc (12) come before D'Artagnan (2), and the two Arabic names follow.
        QTest::newRow("another title first sorts ascending by it")
            << QList<int>{1, 1, 0} << QStringList{"Nom_B", "Nom_B:D", "Num_Dosier"}
            << QStringList{",3,12,2,1,20", "20,1,2,12,3,", ",1,2,3,12,20"};
    }
    void titleClicksToggleTheSortOrder() {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, orders);
        QFETCH(QStringList, fileNumbers);
        start(kSixRows);
        showRegister();
        for (int i = 0; i < clicks.size(); ++i) {
            clickTitle(clicks[i]);
            QCOMPARE(benefis()->indexFieldNames(), orders[i]);
            QStringList shown;
            for (int row = 0; row < benefis()->viewCount(); ++row)
                shown.append(fieldAt(row, "Num_Dosier"));
            QCOMPARE(shown.join(','), fileNumbers[i]);
        }
        // After all the clicks, the title text is still drawn in black.
        QCOMPARE(Form3->DBGrid1->horizontalHeader()->palette().color(QPalette::ButtonText),
                 QColor(Qt::black));
    }

    void searchFollowsEachKeystroke_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("look");
        const int found = int(AsSearchBox::Look::Found);
        const int notFound = int(AsSearchBox::Look::NotFound);
        // Libelle is not among the nine search fields: the sixth row has a Libelle yet counts as
        // having none. So the apostrophe in "L'école du centre" does not match, and only
        // D'Artagnan does.
        QTest::newRow("apostrophe matches itself") << "'" << 1 << found;
        QTest::newRow("letter case ignored") << "d'ar" << 1 << found;
        // A single "%" matches the five rows that have at least one search field filled, and
        // leaves out the sixth row.
        QTest::newRow("% matches every row with a search field") << "%" << 5 << found;
        // "A_c" matches Abc and Axc, but not D'Artagnan.
        QTest::newRow("_ matches any one character") << "A_c" << 2 << found;
        QTest::newRow("% inside the text is a wildcard") << "x%y" << 1 << found;
        // The digit 1 finds files 1 and 12; file 20 holds no 1 and is left out.
        QTest::newRow("file number through its digits") << "1" << 2 << found;
        QTest::newRow("Arabic") << "بن" << 1 << found;
        QTest::newRow("nothing found") << "zzz" << 0 << notFound;
        // The name with diacritics finds nothing, although the same letters without the marks are
        // in file 1's first name. Matching therefore compares the marks as they are typed.
        QTest::newRow("Arabic with diacritics") << "مُحَمَّد" << 0 << notFound;
        QTest::newRow("backslashes and quotes") << "\\'\"\\%" << 0 << notFound;
        // Four characters repeated 250 times make 1000 keystrokes, each of them an apostrophe, a
        // wildcard or a backslash.
        QTest::newRow("a thousand characters") << QString("'%_\\").repeated(250) << 0 << notFound;
    }
    void searchFollowsEachKeystroke() {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(int, look);
        start(kSixRows);
        // Applying the application's visual style first shows that the box's found and not-found
        // colours still paint over that style.
        applyVisualStyle(*qApp);
        showRegister();
        QSignalSpy changes(Form3->AsSearchBox1, &AsSearchBox::change);
        type(text);
        // One change signal per character: "d'ar" must raise four, which shows the filter follows
        // every keystroke rather than only the last.
        QCOMPARE(changes.size(), text.size()); // each keystroke, not only the last
        QCOMPARE(benefis()->recordCount(), rows);
        QCOMPARE(int(Form3->AsSearchBox1->look()), look);
        QVERIFY(Form3->Timer2->isActive());
        // The colour shows over the application's style.
        const QImage box = Form3->AsSearchBox1->grab().toImage();
        const QColor expected =
            look == int(AsSearchBox::Look::Found) ? QColor(191, 255, 191) : QColor(255, 215, 215);
        // The sample is taken four pixels from the right edge at half the height, inside the box's
        // fill.
        QCOMPARE(box.pixelColor(box.width() - 4, box.height() / 2), expected);
        // Emptying the box lists every row again in the window colour.
        Form3->AsSearchBox1->clear();
        QCOMPARE(benefis()->recordCount(), 6);
        QVERIFY(!benefis()->filtered());
        QCOMPARE(int(Form3->AsSearchBox1->look()), int(AsSearchBox::Look::Normal));
    }

    void searchArrowKeysMoveTheCurrentRow() {
        start(kSixRows);
        showRegister();
        // The filter leaves at least two rows, so one step down and back up stays within them.
        type("ب"); // two rows
        const int rows = benefis()->recordCount();
        QVERIFY(rows >= 2);
        benefis()->first();
        QTest::keyClick(Form3->AsSearchBox1, Qt::Key_Down);
        // recNo counts from 1: first() gives 1, Down gives 2, and Up returns to 1. The box text is
        // unchanged, so the arrow keys move the current row and are not typed into the search.
        QCOMPARE(benefis()->recNo(), 2);
        QTest::keyClick(Form3->AsSearchBox1, Qt::Key_Up);
        QCOMPARE(benefis()->recNo(), 1);
        QCOMPARE(Form3->AsSearchBox1->text(), QStringLiteral("ب"));
    }

    void establishmentAndSearchReplaceEachOther() {
        start(kSixRows);
        showRegister();
        type("Ab");
        QCOMPARE(benefis()->recordCount(), 1);
        // The establishment replaces the search; the box keeps its text and colour.
        pickEstablishment(QStringLiteral("L'école du centre"));
        // The apostrophe inside the establishment's name is doubled in the filter expression, as
        // SQL string literals require. Files 2 and 12 pass it.
        QCOMPARE(benefis()->filter(), QStringLiteral("Libelle = 'L''école du centre'"));
        QCOMPARE(benefis()->recordCount(), 2);
        QCOMPARE(Form3->AsSearchBox1->text(), QStringLiteral("Ab"));
        QCOMPARE(int(Form3->AsSearchBox1->look()), int(AsSearchBox::Look::Found));
        // Typing again replaces the establishment filter; the choice still shows it.
        type("c");
        QCOMPARE(benefis()->recordCount(), 1);
        QCOMPARE(fieldAt(0, "Nom_B"), QStringLiteral("Abc"));
        QCOMPARE(Form3->DBLookupComboBox2->text(), QStringLiteral("L'école du centre"));
        // Reset: choices emptied, filter off, the search and range boxes keep their text.
        pickEstablishment(QStringLiteral("مدرسة ابن باديس"));
        Form3->EditFrom->setText("5");
        // The reset button clears both choice boxes and switches the filter off. It leaves the
        // search box with "Abc" and the range box with "5".
        Form3->SpeedButton1->click();
        QVERIFY(!benefis()->filtered());
        QCOMPARE(benefis()->recordCount(), 6);
        QCOMPARE(Form3->DBLookupComboBox2->currentIndex(), -1);
        QCOMPARE(Form3->DBLookupComboBox1->currentIndex(), -1);
        QCOMPARE(Form3->AsSearchBox1->text(), QStringLiteral("Abc"));
        QCOMPARE(Form3->EditFrom->text(), QStringLiteral("5"));
        // A click on the search group's frame empties the search.
        type("x");
        QVERIFY(benefis()->filtered());
        // Point (4, 4) of the group box lies on its frame rather than on a child control, so the
        // click reaches the group box itself.
        QTest::mouseClick(Form3->GroupBox1, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(Form3->AsSearchBox1->text().isEmpty());
        QVERIFY(!benefis()->filtered());
    }

    void statusCountFollowsTheFilter() {
        start(kSixRows);
        // The tick is called directly, so the status panels fill without the window being shown or
        // a second passing.
        Form3->Timer1Timer();
        QCOMPARE(Form3->StatusPanels[3]->text(), QStringLiteral("6"));
        QVERIFY(!Form3->StatusPanels[0]->text().isEmpty());
        QVERIFY(!Form3->StatusPanels[1]->text().isEmpty());
        type("A");
        Form3->Timer1Timer();
        QCOMPARE(Form3->StatusPanels[3]->text(), QString::number(benefis()->recordCount()));
        // "A" matches Abc, Axc and D'Artagnan regardless of letter case, hence three rows.
        QCOMPARE(Form3->StatusPanels[3]->text(), QStringLiteral("3"));
    }

    void deleteAsksAndRemovesTheVisibleRow_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("deleted"); // Nom_B of the row gone from the file
        // "D'" leaves only D'Artagnan visible. The queued answer is the reply to the delete
        // confirmation.
        QTest::newRow("filtered, Yes") << "D'" << true << true << "D'Artagnan";
        QTest::newRow("filtered, No") << "D'" << false << true << "";
        // With nothing passing the filter, no confirmation is shown and nothing is deleted, even
        // though a Yes is waiting in the queue.
        QTest::newRow("nothing passes the filter") << "zzz" << true << false << "";
    }
    void deleteAsksAndRemovesTheVisibleRow() {
        QFETCH(QString, search);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, deleted);
        start(kSixRows);
        type(search);
        // The queued answer is consumed by the next question the program asks.
        program->dialogs.answers.enqueue(answer);
        Form3->BitBtn3->click();
        QCOMPARE(program->dialogs.texts("confirm"),
                 asked ? QStringList{QStringLiteral("هل تريد فعلا حذف هذا التسجيل؟")}
                       : QStringList{});
        QCOMPARE(storedRows(), deleted.isEmpty() ? 6 : 5);
        if (!deleted.isEmpty())
            QCOMPARE(program->scalar(QStringLiteral("SELECT COUNT(*) FROM Benefis WHERE Nom_B = "
                                                    "'D''Artagnan'")),
                     QStringLiteral("0"));
        QVERIFY(program->dialogs.texts("error").isEmpty());
    }

    void deleteOnAnEmptyRegisterAsksNothing() {
        start();
        Form3->BitBtn3->click();
        // An empty register neither asks nor reports anything: the dialog record stays empty.
        QVERIFY(program->dialogs.shown.isEmpty());
    }

    void deleteWhileANewRecordIsPendingOnlyDropsIt() {
        start(kSixRows);
        // N9 starts a new record, so the data set is in Insert state before Delete is pressed.
        Form3->N9->trigger();
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        program->dialogs.answers.enqueue(true);
        // With a new record pending, Delete only cancels that insert. The six stored rows and the
        // six listed rows all remain.
        Form3->BitBtn3->click();
        QCOMPARE(benefis()->state(), DataSet::State::Browse);
        QCOMPARE(storedRows(), 6);
        QCOMPARE(benefis()->recordCount(), 6);
    }

    void pendingRecordCommands() {
        start(kSixRows);
        showRegister();
        // The menu's new beneficiary: the record form shows; the register's buttons stay.
        Form3->N9->trigger();
        QVERIFY(Form4->isVisible());
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        QVERIFY(Form3->BitBtn2->isEnabled() && Form3->BitBtn3->isEnabled() &&
                Form3->BitBtn6->isEnabled());
        // Add with that new record changed: it is stored first, then a new one starts, and
        // Edit, Delete and Cancel wait for the record form to close.
        benefis()->fieldByName("Nom_B")->setAsString("جديد");
        // Add with a changed new record first stores it, which the count of one "جديد" row
        // confirms. It then starts another new record and disables Edit, Delete and Cancel.
        Form3->BitBtn1->click();
        QCOMPARE(program->scalar("SELECT COUNT(*) FROM Benefis WHERE Nom_B = 'جديد'"),
                 QStringLiteral("1"));
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        QVERIFY(!Form3->BitBtn2->isEnabled() && !Form3->BitBtn3->isEnabled() &&
                !Form3->BitBtn6->isEnabled());
        QVERIFY(Form3->BitBtn1->isEnabled());
        // Called directly, in place of closing the record form, to show that this notification is
        // what enables the three buttons again.
        Form3->recordFormClosed();
        QVERIFY(Form3->BitBtn2->isEnabled() && Form3->BitBtn3->isEnabled() &&
                Form3->BitBtn6->isEnabled());
        // Cancel drops the new record.
        Form3->BitBtn6->click();
        QCOMPARE(benefis()->state(), DataSet::State::Browse);
        // Cancel dropped only the second new record, so the table holds the six rows plus the one
        // Add stored.
        QCOMPARE(storedRows(), 7);
        // Edit while nothing is pending; Edit again does nothing; the double-click edits too.
        Form3->BitBtn2->click();
        QCOMPARE(benefis()->state(), DataSet::State::Edit);
        // A second Edit while already editing leaves the state as it is.
        Form3->BitBtn2->click();
        QCOMPARE(benefis()->state(), DataSet::State::Edit);
        Form3->BitBtn6->click();
        // The single click puts the focus on the grid's current row, so the double-click that
        // follows edits that same row.
        QTest::mouseClick(Form3->DBGrid1->viewport(), Qt::LeftButton, {},
                          cellCentre(benefis()->currentIndex()));
        QTest::mouseDClick(Form3->DBGrid1->viewport(), Qt::LeftButton, {},
                           cellCentre(benefis()->currentIndex()));
        QCOMPARE(benefis()->state(), DataSet::State::Edit);
        // Leaving the register with a changed record stores it, then closes.
        benefis()->fieldByName("Prenom_B")->setAsString("معدل");
        // Leaving with a changed record stores the change before the register closes and the main
        // window shows.
        Form3->BitBtn4->click();
        QCOMPARE(program->scalar("SELECT COUNT(*) FROM Benefis WHERE Prenom_B = 'معدل'"),
                 QStringLiteral("1"));
        QVERIFY(!Form3->isVisible());
        QVERIFY(Form1->isVisible());
        // Shown again, an unchanged new record is dropped by leaving.
        showRegister();
        Form3->N9->trigger();
        // A new record with no changes is dropped on leaving, so the stored count stays at seven.
        Form3->BitBtn4->click();
        QCOMPARE(benefis()->state(), DataSet::State::Browse);
        QCOMPARE(storedRows(), 7);
        QVERIFY(!Form3->isVisible());
        QVERIFY(program->dialogs.texts("error").isEmpty());
    }

    void editOnAnEmptyRegisterStartsANewRecord() {
        start();
        // Edit with no row to edit falls back to a new record. Unlike after Add, Edit, Delete and
        // Cancel stay enabled.
        Form3->BitBtn2->click();
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        QVERIFY(Form4->isVisible());
        QVERIFY(Form3->BitBtn2->isEnabled() && Form3->BitBtn3->isEnabled() &&
                Form3->BitBtn6->isEnabled());
    }

    void aRefusedRecordStopsTheCommandAndKeepsTheState_data() {
        QTest::addColumn<QString>("command");
        // Each row names a button by object name; "Refresh" is the navigator's refresh button.
        QTest::newRow("leave the register") << "BitBtn4";
        QTest::newRow("add") << "BitBtn1";
        QTest::newRow("reset") << "SpeedButton1";
        QTest::newRow("navigator refresh") << "Refresh";
    }
    void aRefusedRecordStopsTheCommandAndKeepsTheState() {
        QFETCH(QString, command);
        start(QString::fromUtf8(kSixRows));
        // Added while the program runs: a file that holds a trigger is refused at start.
        program->sql("CREATE TRIGGER refuse BEFORE INSERT ON Benefis WHEN NEW.Nom_B = 'مرفوض' "
                     "BEGIN SELECT RAISE(ABORT, 'the database refuses this row'); END;");
        showRegister();
        // Picking an establishment first lets the test check afterwards that the failed command
        // left the choice in place.
        pickEstablishment(QStringLiteral("مدرسة ابن باديس"));
        Form3->N9->trigger();
        benefis()->fieldByName("Nom_B")->setAsString("مرفوض");
        QToolButton* button = Form3->findChild<QToolButton*>(command);
        QVERIFY(button);
        button->click();
        const QStringList errors = program->dialogs.texts("error");
        // Exactly one error is reported. The record stays pending with the refused value, and the
        // window stays open with no row stored.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("the database refuses this row"), qPrintable(errors[0]));
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        QCOMPARE(benefis()->fieldByName("Nom_B")->asString(), QStringLiteral("مرفوض"));
        QVERIFY(Form3->isVisible());
        QVERIFY(Form3->BitBtn2->isEnabled()); // Add stopped before disabling anything
        QCOMPARE(Form3->DBLookupComboBox2->text(), QStringLiteral("مدرسة ابن باديس"));
        QCOMPARE(storedRows(), 6);
    }

    void rightClickOnAScrolledRowMakesItCurrent() {
        QString rows = QStringLiteral("INSERT INTO Benefis (Num_Dosier,Nom_B) VALUES ");
        for (int i = 1; i <= 300; ++i)
            rows += QStringLiteral("(%1,'n%1')%2").arg(i).arg(i < 300 ? "," : ";");
        start(rows);
        showRegister();
        DBGrid* grid = Form3->DBGrid1;
        // Row 200 is scrolled to the top, so row 202 is the third visible row. The processEvents
        // call lets the scroll settle before cell positions are computed.
        grid->scrollTo(grid->model()->index(200, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        QVERIFY(grid->viewport()->rect().contains(cellCentre(202, 1)));
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cellCentre(202, 1));
        QCOMPARE(benefis()->currentIndex(), 202);
        // View index 202 holds file 203, because rows are counted from 0 and the files from 1 are
        // sorted ascending.
        QCOMPARE(benefis()->fieldByName("Num_Dosier")->asInteger(), 203);
        QVERIFY(Form3->PopupMenu1->isVisible());
        Form3->PopupMenu1->hide();
        // The title row opens nothing and moves nothing.
        QHeaderView* titles = grid->horizontalHeader();
        // A right-click five pixels into the second title must neither open the menu nor change
        // the current row.
        QTest::mouseClick(titles->viewport(), Qt::RightButton, {},
                          QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
        QVERIFY(!Form3->PopupMenu1->isVisible());
        QCOMPARE(benefis()->currentIndex(), 202);
        // The hand over the titles, the arrow over the rows.
        QCOMPARE(titles->viewport()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(grid->viewport()->cursor().shape(), Qt::ArrowCursor);
    }

    void rightClickBelowTheRowsOpensNothing() {
        start(kSixRows);
        showRegister();
        DBGrid* grid = Form3->DBGrid1;
        // Three pixels above the bottom of the grid, below the six rows. The next check makes sure
        // the point really is empty space.
        const QPoint below(cellCentre(0, 1).x(), grid->viewport()->height() - 3);
        QVERIFY(!grid->indexAt(below).isValid());
        const int current = benefis()->currentIndex();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, below);
        QVERIFY(!Form3->PopupMenu1->isVisible());
        QCOMPARE(benefis()->currentIndex(), current);
    }

    void rowColours() {
        start(kSixRows);
        showRegister();
        DBGrid* grid = Form3->DBGrid1;
        // Column 1 is sampled for every row.
        auto colourOf = [grid](const QImage& image, int row) {
            return pixelOf(image, grid->visualRect(grid->model()->index(row, 1)));
        };
        // Every row but the current one: red with a remark, else cream on an even record
        // number, else the plain background; while inserting no row is cream.
        auto check = [&](bool inserting) {
            const QImage image = grid->viewport()->grab().toImage();
            const int current = benefis()->currentIndex();
            if (inserting)
                QCOMPARE(benefis()->recNoAt(current), -1);
            QColor plain;
            int plainRows = 0;
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                if (row == current)
                    continue;
                const QColor c = colourOf(image, row);
                const bool remark = !fieldAt(row, "Remarque").isEmpty();
                if (remark) {
                    QCOMPARE(c, TForm3::remarkRed());
                } else if (!inserting && (row + 1) % 2 == 0) {
                    QCOMPARE(c, TForm3::cream());
                } else {
                    QVERIFY2(c != TForm3::cream(), qPrintable(QString::number(row)));
                    // The first plain row sets the colour that every other plain row must match.
                    if (plainRows++ == 0)
                        plain = c;
                    QCOMPARE(c, plain);
                }
            }
            // At least one plain row must exist, so the comparisons above were not vacuous.
            QVERIFY(plainRows > 0);
        };
        benefis()->first();
        check(false);
        // The current row keeps the selection colour on an even record number, and turns red
        // with a remark.
        benefis()->setRecNo(2);
        QVERIFY(colourOf(grid->viewport()->grab().toImage(), 1) != TForm3::cream());
        QVERIFY(benefis()->locate("Num_Dosier", {3}));
        QCOMPARE(colourOf(grid->viewport()->grab().toImage(), benefis()->currentIndex()),
                 TForm3::remarkRed());
        benefis()->last();
        // The last row is made current before the new record starts, and the check then runs in
        // Insert state.
        Form3->N9->trigger();
        QCOMPARE(benefis()->state(), DataSet::State::Insert);
        check(true);
    }

    void menuCommands_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::newRow("establishment") << "N5"
                                       << "Form7";
        QTest::newRow("categories") << "N6"
                                    << "Form5";
        QTest::newRow("receiving establishments") << "N7"
                                                  << "Form9";
        QTest::newRow("about") << "N13"
                               << "Form10";
        QTest::newRow("digitization") << "N18"
                                      << "Form11";
    }
    void menuCommands() {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        start(kSixRows);
        showRegister();
        QAction* action = Form3->findChild<QAction*>(entry);
        QVERIFY(action);
        action->trigger();
        // The table maps each expected window name to its pointer. The pointers are filled by
        // createForms, so they are valid whenever the hash is built.
        const QHash<QString, QWidget*> windows{{"Form7", Form7},
                                               {"Form5", Form5},
                                               {"Form9", Form9},
                                               {"Form10", Form10},
                                               {"Form11", Form11}};
        QWidget* shown = windows.value(window);
        QVERIFY(shown && shown->isVisible());
        QVERIFY(Form3->isVisible()); // nothing blocks the register
        // A second time brings it forward without another copy.
        action->trigger();
        QVERIFY(shown->isVisible());
    }

    // The menus show their separators where they stand, the printing menu's leading one too.
    void menuSeparatorsShown() {
        start();
        showRegister();
        // Each pair is a top menu and one of its separators. N15 appears twice because both of its
        // separators are checked.
        const std::pair<QAction*, QAction*> menus[] = {{Form3->N15, Form3->N22},
                                                       {Form3->N15, Form3->N23},
                                                       {Form3->N8, Form3->N11},
                                                       {Form3->N4, Form3->N12}};
        for (const auto& [top, separator] : menus) {
            QMenu* menu = top->menu();
            QVERIFY(menu && separator->isSeparator());
            // The menu is popped up so its actions are laid out. A separator taking a line then
            // has a height above zero.
            menu->popup(Form3->mapToGlobal(QPoint(10, 10)));
            QVERIFY(menu->isVisible());
            const QRect line = menu->actionGeometry(separator);
            menu->hide();
            QVERIFY2(line.height() > 0, qPrintable(separator->objectName()));
        }
        // N22 is the first action of the printing menu, so its leading separator is kept, not
        // dropped.
        QCOMPARE(Form3->N15->menu()->actions().first(), Form3->N22);
    }

    void endProgramAndDocumentsFolder() {
        start();
        // N10 is shown in the menu but cannot be chosen.
        QVERIFY(Form3->N10->isVisible() && !Form3->N10->isEnabled());
        Form3->N3->trigger();
        // The documents folder goes through the recording hook as a relative path, so nothing is
        // launched.
        QCOMPARE(opened, QStringList{QStringLiteral("./Docs")});
        // The first exit request is answered No and the program keeps running. The second is
        // answered Yes and the program ends. The last dialog shown carries the exit caption and
        // question.
        program->dialogs.answers.enqueue(false);
        Form3->N14->trigger();
        QVERIFY(!applicationTerminated());
        program->dialogs.answers.enqueue(true);
        Form3->N14->trigger();
        QVERIFY(applicationTerminated());
        QCOMPARE(program->dialogs.shown.last().caption, QStringLiteral("الخروج من البرنامج"));
        QCOMPARE(program->dialogs.shown.last().text,
                 QStringLiteral("هل تريد فعلا الخروج من البرنامج؟"));
    }

    void keepsItsStateWhenShownAgain() {
        start(kSixRows);
        showRegister();
        clickTitle(1);
        type("A");
        // The establishment is picked last, so its filter replaces the search filter while the box
        // keeps "A". The title click leaves the name order ascending.
        pickEstablishment(QStringLiteral("L'école du centre"));
        benefis()->last();
        const int current = benefis()->currentIndex();
        Form3->close();
        QVERIFY(Form1->isVisible());
        showRegister();
        // Closing and showing the window again changes neither the sort order, the filter, the
        // current row nor either box's text.
        QCOMPARE(benefis()->indexFieldNames(), QStringLiteral("Nom_B"));
        QCOMPARE(benefis()->filter(), QStringLiteral("Libelle = 'L''école du centre'"));
        QCOMPARE(benefis()->currentIndex(), current);
        QCOMPARE(Form3->AsSearchBox1->text(), QStringLiteral("A"));
        QCOMPARE(Form3->DBLookupComboBox2->text(), QStringLiteral("L'école du centre"));
    }

    void aMissingDatabaseLeavesEveryCommandHarmless() {
        start(QString(), false);
        QVERIFY(!benefis()->active());
        QVERIFY(Form3);
        // Without a database, the start-up step reports an error, yet the register is still
        // created and can be shown.
        QVERIFY(!program->dialogs.texts("error").isEmpty()); // the start-up step's error
        showRegister();
        type("abc");
        // Typing into a search box with no data leaves the normal look, neither found nor
        // not-found.
        QCOMPARE(int(Form3->AsSearchBox1->look()), int(AsSearchBox::Look::Normal));
        Form3->Timer1Timer();
        // Every question is answered Yes from here on, so any command that asks would go ahead.
        program->dialogs.defaultAnswer = true;
        for (QToolButton* b :
             {Form3->BitBtn1, Form3->BitBtn2, Form3->BitBtn6, Form3->BitBtn3, Form3->SpeedButton1})
            b->click();
        Form3->N9->trigger();
        clickTitle(0);
        // The right-click over the empty grid opens no menu.
        QTest::mouseClick(Form3->DBGrid1->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QVERIFY(!Form3->PopupMenu1->isVisible());
        // Exit still closes: there is nothing to settle.
        Form3->BitBtn4->click();
        QVERIFY(!Form3->isVisible());
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init()
// before and cleanup() after each one.
QTEST_MAIN(TestRegister)
#include "tst_register.moc"
