// Printing from the register: list printing's choice of document and filter, and the register's
// print and export commands driven through the window with the preview captured.
#include "TestSupport.h"
#include "controls/DBComboBox.h"
#include "controls/DBGrid.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "program/Forms.h"
#include "register/AsSearchBox.h"
#include "register/ListPrinting.h"
#include "register/TForm3.h"
#include "reports/Reports.h"
#include "workbook/XlsxReader.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Read through dm on every call, so it always reaches the table of whatever data module the
// running test started; cleanup sets dm to null after each test.
DataSet* benefis() {
    return dm->BenefisTable;
}

// The file numbers of the rows the register lists, in order.
QList<int> listed() {
    QList<int> out;
    // The field index is looked up once, then values are read by view row, so the list follows the
    // order and filter in force: with order "Num_Dosier:D" and filter "Num_Dosier > 297" over rows
    // 1 to 300 it gives {300, 299, 298}.
    const int field = benefis()->fieldByName("Num_Dosier")->index();
    for (int r = 0; r < benefis()->viewCount(); ++r)
        out.append(benefis()->valueAt(r, field).toInt());
    return out;
}

} // namespace

namespace {

// What the preview was given, and the register as it stood while the preview was open.
struct Shown {
    QString document;
    // The row count the prepared document reports, checked against the number of rows expected on
    // it, zero included.
    int rowsPrinted = 0;
    QList<int> fileNumbers; // the rows of the register, in order, while the preview is open
    // The texts of page 0 only, left empty when the document has no pages.
    QStringList firstPage;
};

// Registered as the preview service by startProgram, it records each document instead of showing
// it, one Shown per call, so the size of shown counts how many times a command previewed.
struct CapturedPreview : PreviewService {
    QList<Shown> shown;
    void show(PreparedDocument doc, ReportComponents&) override {
        Shown s;
        s.document = doc.name;
        s.rowsPrinted = doc.rowsPrinted;
        // Read inside show, that is before the command returns and restores or clears its filter,
        // so printLists can compare the rows printed while the register afterwards lists all five.
        s.fileNumbers = listed();
        if (!doc.pages.isEmpty())
            s.firstPage = doc.texts(0);
        shown.append(s);
    }
};

// Five beneficiaries, two categories and two receiving establishments, names with quotes.
const char* kRegister = "INSERT INTO Categorie VALUES (1,'l''ainé'),(2,'autre');"
                        "INSERT INTO etablis VALUES (1,'Ecole d''or'),(2,'مدرسة ابن باديس');"
                        "INSERT INTO Benefis (Num_Dosier, Nom_B, Categ, Libelle) VALUES "
                        "(4,'Ali','l''ainé','مدرسة ابن باديس'),(5,'Omar','autre','Ecole d''or'),"
                        "(20,'Amel','l''ainé','Ecole d''or'),(21,'Sami','autre','مدرسة ابن باديس'),"
                        "(30,'Alia','l''ainé','Ecole d''or')";

} // namespace

class TestListPrinting : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;
    // Owned here and handed to setPreviewService as a raw pointer, so cleanup unregisters it
    // before freeing it.
    std::unique_ptr<CapturedPreview> preview;

    // Every window over a database holding what sql inserts, the preview captured.
    void startProgram(const QString& sql) {
        program = std::make_unique<TestProgram>();
        program->sql(sql);
        preview = std::make_unique<CapturedPreview>();
        // Installed before the forms are created, so any preview they start reaches the capture.
        setPreviewService(preview.get());
        createForms(program->dir.path());
    }

private slots:
    void cleanup() {
        // Form3 is null after tests that never created forms, such as plan and filterSelectsRows,
        // so only then is the teardown of forms skipped.
        if (Form3) {
            Form3->PopupMenu1->hide();
            destroyForms();
        }
        // The service is unregistered before the object it points at is released, so nothing
        // registered outlives it.
        setPreviewService(nullptr);
        preview.reset();
        program.reset();
        // Cleared once the program it was set for is gone, so benefis() in the next test only
        // reaches what that test starts.
        dm = nullptr;
    }

    // document is the plan's document as an int (1, 2 or 3), asItStands whether the register
    // prints with its current filter. The rows show the rule: a category chooses 2 and an
    // establishment alone 3, and either one drops any range, while a range alone chooses 1 and is
    // kept only when both bounds are positive decimal integers.
    void plan_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("document");
        QTest::addColumn<bool>("asItStands");
        QTest::addColumn<QString>("filter");
        QTest::newRow("category") << "A"
                                  << ""
                                  << ""
                                  << "" << 2 << false << "(Categ='A')";
        // The range 5 to 20 is dropped because a choice is made, and the two terms are joined with
        // AND, category first.
        QTest::newRow("category and establishment")
            << "A"
            << "B"
            << "5"
            << "20" << 2 << false << "(Categ='A') AND (Libelle='B')";
        // An establishment without a category chooses document 3, and the typed range is still
        // ignored.
        QTest::newRow("establishment with a range typed") << ""
                                                          << "B"
                                                          << "5"
                                                          << "20" << 3 << false << "(Libelle='B')";
        // Every single quote is doubled, so "d'o''r" becomes "d''o''''r" inside the quoted
        // literal.
        QTest::newRow("quotes doubled")
            << "l'a"
            << "d'o''r"
            << ""
            << "" << 2 << false << "(Categ='l''a') AND (Libelle='d''o''''r')";
        QTest::newRow("range") << ""
                               << ""
                               << "5"
                               << "20" << 1 << false << "(Num_Dosier >= 5) AND (Num_Dosier <= 20)";
        // Bounds are kept as typed, not swapped, so this filter selects no rows (see
        // filterSelectsRows).
        QTest::newRow("range reversed")
            << ""
            << ""
            << "20"
            << "5" << 1 << false << "(Num_Dosier >= 20) AND (Num_Dosier <= 5)";
        // A leading sign and surrounding blanks are accepted, and the bounds are written back as
        // plain 5 and 20.
        QTest::newRow("range with sign and blanks")
            << ""
            << ""
            << " +5"
            << "20 " << 1 << false << "(Num_Dosier >= 5) AND (Num_Dosier <= 20)";
        // With both boxes filled but one bound unreadable there is no filter, yet asItStands stays
        // false, so the print covers the whole register rather than the current search.
        QTest::newRow("not a number") << ""
                                      << ""
                                      << "abc"
                                      << "10" << 1 << false << "";
        QTest::newRow("zero bound") << ""
                                    << ""
                                    << "0"
                                    << "10" << 1 << false << "";
        QTest::newRow("negative bound") << ""
                                        << ""
                                        << "5"
                                        << "-10" << 1 << false << "";
        QTest::newRow("hexadecimal") << ""
                                     << ""
                                     << "0x5"
                                     << "10" << 1 << false << "";
        QTest::newRow("fraction") << ""
                                  << ""
                                  << "5.0"
                                  << "10" << 1 << false << "";
        QTest::newRow("arabic-indic digits") << ""
                                             << ""
                                             << "٥"
                                             << "10" << 1 << false << "";
        // A bound past the integer range is refused outright, leaving no filter at all.
        QTest::newRow("beyond the integer range") << ""
                                                  << ""
                                                  << "1"
                                                  << "4294967301" << 1 << false << "";
        // A box holding only a blank counts as filled, so asItStands stays false even though no
        // filter results.
        QTest::newRow("blank box is not empty") << ""
                                                << ""
                                                << " "
                                                << "10" << 1 << false << "";
        // With one box empty the register is printed as it stands, whatever the other box holds,
        // as "abc" in the next row shows.
        QTest::newRow("only from") << ""
                                   << ""
                                   << "5"
                                   << "" << 1 << true << "";
        QTest::newRow("only to") << ""
                                 << ""
                                 << ""
                                 << "abc" << 1 << true << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << "" << 1 << true << "";
    }
    // planListPrint is called alone with no database or forms, so this checks only the text it
    // builds.
    void plan() {
        QFETCH(QString, category);
        QFETCH(QString, establishment);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, document);
        QFETCH(bool, asItStands);
        QFETCH(QString, filter);
        const ListPrintPlan p = planListPrint(category, establishment, from, to);
        QCOMPARE(int(p.document), document);
        QCOMPARE(p.asItStands, asItStands);
        QCOMPARE(p.filter, filter);
    }

    // The expressions are read by the data layer's filter and select the intended rows.
    void filterSelectsRows_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("fileNumbers");
        QTest::newRow("category") << "l'ainé"
                                  << ""
                                  << ""
                                  << "" << QList<int>{4, 20};
        QTest::newRow("category and establishment") << "l'ainé"
                                                    << "Ecole d'or"
                                                    << ""
                                                    << "" << QList<int>{20};
        QTest::newRow("establishment") << ""
                                       << "Ecole d'or"
                                       << ""
                                       << "" << QList<int>{5, 20};
        QTest::newRow("range, bounds included") << ""
                                                << ""
                                                << "5"
                                                << "20" << QList<int>{5, 20};
        QTest::newRow("range reversed") << ""
                                        << ""
                                        << "20"
                                        << "5" << QList<int>{};
        QTest::newRow("no range") << ""
                                  << ""
                                  << "abc"
                                  << "10" << QList<int>{4, 5, 20, 21};
    }
    void filterSelectsRows() {
        QFETCH(QString, category);
        QFETCH(QString, establishment);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QList<int>, fileNumbers);
        // This test builds its own program with no forms; start() supplies the data module that
        // benefis() then reads through dm.
        program = std::make_unique<TestProgram>();
        program->sql(QStringLiteral(
            "INSERT INTO Benefis (Num_Dosier, Categ, Libelle) VALUES (4, 'L''AINÉ', 'x'), "
            "(5, 'autre', 'Ecole d''or'), (20, 'l''ainé', 'ECOLE D''OR'), (21, 'l', 'Ecole')"));
        DataSet* b = program->start().BenefisTable;
        // Ordered by file number so that listed() yields a fixed order to compare.
        b->setIndexFieldNames(QStringLiteral("Num_Dosier"));
        const ListPrintPlan p = planListPrint(category, establishment, from, to);
        b->setFilter(p.filter);
        // An empty filter leaves the table unfiltered, which gives the "no range" row all four
        // rows.
        b->setFiltered(!p.filter.isEmpty());
        QCOMPARE(listed(), fileNumbers);
    }

    // The print-lists button as the clerk uses it: the choices, the range and a search, the
    // document and rows previewed, and the register afterwards.
    void printLists_data() {
        // The document names follow the plan's numbers (frxReport1 for a range or nothing, 2 for a
        // category, 3 for an establishment alone). cleared is true whenever both range boxes hold
        // text or a choice is made, and false only in the row where one box is left empty, which
        // prints under the search's filter.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QList<int>>("printed");
        QTest::addColumn<bool>("cleared"); // choices and boxes emptied, filter off afterwards
        QTest::newRow("category and establishment") << ""
                                                    << "l'ainé"
                                                    << "Ecole d'or"
                                                    << ""
                                                    << ""
                                                    << "frxReport2" << QList<int>{20, 30} << true;
        QTest::newRow("only an establishment, a range typed")
            << ""
            << ""
            << "Ecole d'or"
            << "4"
            << "20"
            << "frxReport3" << QList<int>{5, 20, 30} << true;
        QTest::newRow("category named with a quote")
            << ""
            << "l'ainé"
            << ""
            << ""
            << ""
            << "frxReport2" << QList<int>{4, 20, 30} << true;
        QTest::newRow("range 5 to 20") << ""
                                       << ""
                                       << ""
                                       << "5"
                                       << "20"
                                       << "frxReport1" << QList<int>{5, 20} << true;
        QTest::newRow("range 20 to 5") << ""
                                       << ""
                                       << ""
                                       << "20"
                                       << "5"
                                       << "frxReport1" << QList<int>{} << true;
        // The search for "Ali" would list 4 and 30, but because both boxes are filled the
        // register's filter is replaced by the plan's empty one and all five rows print.
        QTest::newRow("abc to 10 over a search")
            << "Ali"
            << ""
            << ""
            << "abc"
            << "10"
            << "frxReport1" << QList<int>{4, 5, 20, 21, 30} << true;
        QTest::newRow("0 to 10") << ""
                                 << ""
                                 << ""
                                 << "0"
                                 << "10"
                                 << "frxReport1" << QList<int>{4, 5, 20, 21, 30} << true;
        // Only one box is filled, so the print is as it stands: the search's rows 4 (Ali) and 30
        // (Alia), with the filter and boxes left in place afterwards.
        QTest::newRow("one box filled, a search in force")
            << "Ali"
            << ""
            << ""
            << "5"
            << ""
            << "frxReport1" << QList<int>{4, 30} << false;
    }
    void printLists() {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QString, establishment);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, document);
        QFETCH(QList<int>, printed);
        QFETCH(bool, cleared);
        startProgram(kRegister);
        if (!search.isEmpty())
            Form3->AsSearchBox1->setText(search);
        // Taken after the search is typed, so the final check shows the print command leaves the
        // box's colour as the search set it.
        const QColor searchColour = Form3->AsSearchBox1->background();
        if (!category.isEmpty())
            Form3->DBLookupComboBox1->setCurrentIndex(Form3->DBLookupComboBox1->findText(category));
        if (!establishment.isEmpty()) {
            DBLookupComboBox* box = Form3->DBLookupComboBox2;
            box->setCurrentIndex(box->findText(establishment));
            // Only the index is set by code, so the signal a user's choice would send is emitted
            // by hand for the establishment box.
            emit box->activated(box->currentIndex());
        }
        Form3->EditFrom->setText(from);
        Form3->EditTo->setText(to);
        // Kept for the as-it-stands case, where the filter in force must be exactly the one the
        // search set.
        const QString filterBefore = benefis()->filter();
        QTest::mouseClick(Form3->BitBtn5, Qt::LeftButton);
        QCOMPARE(preview->shown.size(), 1);
        QCOMPARE(preview->shown[0].document, document);
        QCOMPARE(preview->shown[0].fileNumbers, printed);
        // Holds for the reversed range too, where the document reports zero rows and the preview
        // is still shown once.
        QCOMPARE(preview->shown[0].rowsPrinted, printed.size());
        if (cleared) {
            QCOMPARE(Form3->DBLookupComboBox1->text(), QString());
            QCOMPARE(Form3->DBLookupComboBox2->text(), QString());
            QCOMPARE(Form3->EditFrom->text(), QString());
            QCOMPARE(Form3->EditTo->text(), QString());
            QVERIFY(!benefis()->filtered());
            // All five rows are listed again, even in the "over a search" row whose search text
            // stays in its box.
            QCOMPARE(listed(), (QList<int>{4, 5, 20, 21, 30}));
        } else {
            QCOMPARE(Form3->EditFrom->text(), from);
            QCOMPARE(Form3->EditTo->text(), to);
            QVERIFY(benefis()->filtered());
            QCOMPARE(benefis()->filter(), filterBefore);
            QCOMPARE(listed(), printed);
        }
        // The search box keeps its text and colour either way.
        QCOMPARE(Form3->AsSearchBox1->text(), search);
        QCOMPARE(Form3->AsSearchBox1->background(), searchColour);
        QVERIFY(program->dialogs.texts("error").isEmpty());
    }

    // The receipts print the register as it stands and change nothing.
    void receipts() {
        startProgram(kRegister);
        Form3->AsSearchBox1->setText(QStringLiteral("Ali"));
        // A descending order over the "Ali" search, so the receipts must follow both order and
        // filter: {30, 4}.
        benefis()->setIndexFieldNames(QStringLiteral("Num_Dosier:D"));
        Form3->N21->trigger();
        QCOMPARE(preview->shown.size(), 1);
        QCOMPARE(preview->shown[0].document, QStringLiteral("frxReport4"));
        QCOMPARE(preview->shown[0].fileNumbers, (QList<int>{30, 4}));
        QCOMPARE(preview->shown[0].rowsPrinted, 2);
        // Filter and order are still in force after printing, so the receipts command changed
        // neither.
        QVERIFY(benefis()->filtered());
        QCOMPARE(benefis()->indexFieldNames(), QStringLiteral("Num_Dosier:D"));
    }

    // The form of a row right-clicked far down the list, then the collective forms: every
    // form, under the filter and order in force, a pending record dropped.
    void singleThenCollectiveForms() {
        QString rows = QStringLiteral("INSERT INTO Benefis (Num_Dosier,Nom_B) VALUES ");
        // File numbers 1 to 300, each followed by a comma except the last, which ends the
        // statement with a semicolon.
        for (int i = 1; i <= 300; ++i)
            rows += QStringLiteral("(%1,'n%1')%2").arg(i).arg(i < 300 ? "," : ";");
        startProgram(rows);
        showWindow(Form3);
        QVERIFY(QTest::qWaitForWindowExposed(Form3));
        DBGrid* grid = Form3->DBGrid1;
        // Row 250 is scrolled to the top so that row 252 lies on screen, and processing events
        // lets the view lay out before its cell rectangle is read.
        grid->scrollTo(grid->model()->index(250, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        // Model row 252 holds file number 253, since the rows are numbered from 1 and listed in
        // insertion order.
        const QPoint cell = grid->visualRect(grid->model()->index(252, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, cell);
        QVERIFY(Form3->PopupMenu1->isVisible());
        // The menu that the right-click opened is closed, and its print item is then triggered
        // directly.
        Form3->PopupMenu1->hide();
        Form3->MenuItemPrint1->trigger();
        QCOMPARE(preview->shown.size(), 1);
        QCOMPARE(preview->shown[0].document, QStringLiteral("frxReport5"));
        QCOMPARE(preview->shown[0].rowsPrinted, 1);
        QVERIFY(preview->shown[0].firstPage.contains(QStringLiteral("253")));
        // The right-clicked row became the current record, and it is that record's form that was
        // printed.
        QCOMPARE(benefis()->fieldByName("Num_Dosier")->asInteger(), 253);

        benefis()->setIndexFieldNames(QStringLiteral("Num_Dosier:D"));
        benefis()->setFilter(QStringLiteral("Num_Dosier > 297"));
        benefis()->setFiltered(true);
        // A change is left pending in edit state to show that the collective forms drop it instead
        // of saving it.
        benefis()->edit();
        benefis()->fieldByName("Nom_B")->setAsString(QStringLiteral("changed"));
        Form3->N24->trigger();
        QCOMPARE(preview->shown.size(), 2);
        QCOMPARE(preview->shown[1].document, QStringLiteral("frxReport5"));
        QCOMPARE(preview->shown[1].rowsPrinted, 3);
        // Every row under the filter "> 297", in the descending order set just above.
        QCOMPARE(preview->shown[1].fileNumbers, (QList<int>{300, 299, 298}));
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis WHERE Nom_B='changed'"),
                 QStringLiteral("0"));
        // The pending edit was cancelled, not posted: the table is back in browse state and no row
        // holds "changed".
        QCOMPARE(benefis()->state(), DataSet::State::Browse);
    }

    // The export button: the save dialog, "liste" written as liste.XLSX with the grid's
    // titles; a cancelled dialog writes nothing.
    void exportButton() {
        startProgram(kRegister);
        Form3->AsSearchBox1->setText(QStringLiteral("Ali"));
        // The save dialog's answer is given without an extension; the file appears as liste.XLSX.
        program->dialogs.fileNames.enqueue(program->path() + "liste");
        QTest::mouseClick(Form3->BitBtn7, Qt::LeftButton);
        const QString written = program->path() + "liste.XLSX";
        XlsxReader reader(written);
        reader.open();
        QList<QStringList> rows;
        // The first sheet is read row by row; returning true from the callback carries on to the
        // next row.
        reader.readSheet(reader.sheetNames().value(0),
                         [&rows](qint64, const QVector<QString>& cells) {
                             rows.append(QStringList(cells.begin(), cells.end()));
                             return true;
                         });
        // One title row plus the two rows the "Ali" search leaves, so the export follows the
        // register's filter.
        QCOMPARE(rows.size(), 3);
        QStringList titles;
        for (const GridColumn& c : Form3->DBGrid1->dataModel()->columns())
            titles.append(c.title);
        QCOMPARE(rows[0], titles);
        // The first data row is file number 4, the first of the filtered rows in the register's
        // order.
        QCOMPARE(rows[1].value(0), QStringLiteral("4"));
        // Removed so that the folder check after the cancelled dialog sees only the database.
        QVERIFY(QFile::remove(written));
        // No file name is queued this time, so the save dialog returns as cancelled.
        QTest::mouseClick(Form3->BitBtn7, Qt::LeftButton); // the dialog is cancelled
        QCOMPARE(QDir(program->path()).entryList(QDir::Files), QStringList{"DB5000.db"});
        // The dialog was shown both times, and neither export showed an information message.
        QCOMPARE(program->dialogs.texts("save").size(), 2);
        QVERIFY(program->dialogs.texts("information").isEmpty());
    }
};

// QTEST_MAIN gives the widget tests a full application, which the windows, menus and mouse clicks
// need.
QTEST_MAIN(TestListPrinting)
#include "tst_listprinting.moc"
