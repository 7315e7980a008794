/*
 * Widget tests for the data-aware edit boxes, their mask engine, the navigator, the lookup list
 * and a few dialog helpers, run with Qt Test. init() builds a fresh TestProgram holding two
 * Benefis rows: Ali (1, dated) and Omar (2, no date). It then shows a window whose boxes are bound
 * through one DataSource to dm->BenefisTable, and cleanup() tears both down, so no test sees
 * another's rows. Refusals are counted through the beep hook, and messages are read back from
 * program->dialogs, whose answers queue also supplies replies to questions. Most entry tests are
 * data-driven, each row naming the box, what is entered, and the text and stored value expected.
 */
#include "TestSupport.h"
#include "controls/Beep.h"
#include "controls/DBComboBox.h"
#include "controls/DBEdit.h"
#include "controls/DBNavigator.h"
#include "controls/MaskEngine.h"
#include "controls/MessageDialogs.h"
#include "data/DatabaseError.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace zarvik;
using namespace zarvik::test;

class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Counts calls of the beep hook installed by init() and is reset to zero before each test, so
    // a test can tell a refused character from an accepted one.
    int beeps = 0;
    // Parent of the source and of every box, so deleting it in cleanup() removes them all.
    QWidget* window = nullptr;
    DataSource* source = nullptr;
    DBEdit* number = nullptr;  // Num_Dosier, integer
    DBEdit* name = nullptr;    // Nom_B, text 20
    DBEdit* date = nullptr;    // DateN_B, masked
    DBEdit* school = nullptr;  // numidscol, sixteen optional digits
    DBEdit* key = nullptr;     // cleccp, two optional digits, blanks leading
    DBEdit* account = nullptr; // Num_ccp, given a mask by the test
    QLineEdit* other = nullptr;

    // Maps a column's short name to its box. Any other string, "name" included, gives the name
    // box.
    DBEdit* box(const QString& which) const {
        return which == "date"      ? date
               : which == "school"  ? school
               : which == "key"     ? key
               : which == "account" ? account
               : which == "number"  ? number
                                    : name;
    }
    // A drag that enters the box and is dropped there (a drop goes to the widget that took
    // the drag's entry).
    static void dragAndDrop(QWidget* target, const QPoint& at, const QMimeData* data) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // A failed check here returns from this helper only, though the test is still marked
        // failed. A drag the box does not accept would make the drop that follows meaningless.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    // Reads the bound field's value, not the box's text. For masked boxes the two differ, for
    // example " 7" stored against "_7" shown.
    QString rowValue(DBEdit* b) const { return b->field()->asString(); }
    // The row with every masked field empty, its boxes showing their guides.
    void goToEmptyRow() {
        // Rows come in insertion order, so one step from Ali reaches Omar, whose date and other
        // masked columns were never set.
        dm->BenefisTable->next();
        QCOMPARE(dm->BenefisTable->fieldByName("Nom_B")->asString(), QStringLiteral("Omar"));
        QCOMPARE(date->text(), QStringLiteral("__/__/____"));
    }

    void focus(QWidget* w) {
        // processEvents lets the focus change run its handlers before the test goes on, such as a
        // box writing its text to the row when it is left.
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

private slots:
    void init() {
        program = std::make_unique<TestProgram>();
        program->sql("INSERT INTO Benefis (Num_Dosier, Nom_B, DateN_B) VALUES (1, 'Ali', "
                     "'05/03/2014'), (2, 'Omar', NULL)");
        program->start();
        beeps = 0;
        // The hook is installed before the boxes exist, so every refusal made during the test is
        // counted.
        setBeepHook([this] { ++beeps; });
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        source = new DataSource(window, dm->BenefisTable);
        number = new DBEdit(window);
        name = new DBEdit(window);
        date = new DBEdit(window);
        school = new DBEdit(window);
        key = new DBEdit(window);
        account = new DBEdit(window);
        other = new QLineEdit(window);
        for (QWidget* w :
             std::initializer_list<QWidget*>{number, name, date, school, key, account, other})
            layout->addWidget(w);
        number->bind(source, "Num_Dosier");
        name->bind(source, "Nom_B");
        date->bind(source, "DateN_B");
        school->bind(source, "numidscol");
        key->bind(source, "cleccp");
        dm->BenefisTableNum_ccp->editMask = QStringLiteral("!0000000000");
        account->bind(source, "Num_ccp");
        window->show();
        QApplication::setActiveWindow(window);
        // The window must be active for key events and focus changes to reach the boxes as a
        // user's would.
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void cleanup() {
        // The window, with its source and boxes, goes before the program, while the table they are
        // bound to still exists. Clearing the hook stops the lambda from reaching this test object
        // afterwards.
        delete window;
        setBeepHook({});
        program.reset();
    }

    // Masks read as in the rows below. '!' right-aligns each group's optional digits, '9' is an
    // optional digit and '0' a required one. The middle field 1 keeps literals in the stored value
    // and 0 drops them, and the last field is the character shown for an empty position.
    void maskEngine_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("complete");
        QTest::newRow("date full") << "!99/99/0000;1;_"
                                   << "05/03/2014"
                                   << "05/03/2014"
                                   << "05/03/2014" << true;
        // For "5/3/2014", each short group is padded on its left: it is shown with the guide
        // character as "_5/_3" and stored with blanks as " 5/ 3".
        QTest::newRow("date short groups right-aligned") << "!99/99/0000;1;_"
                                                         << "5/3/2014"
                                                         << "_5/_3/2014"
                                                         << " 5/ 3/2014" << true;
        // Nothing typed stores an empty string, yet the four required year positions are empty, so
        // the value is not complete.
        QTest::newRow("date empty") << "!99/99/0000;1;_"
                                    << ""
                                    << "__/__/____"
                                    << "" << false;
        QTest::newRow("date year missing") << "!99/99/0000;1;_"
                                           << "05/03/"
                                           << "05/03/____"
                                           << "05/03/    " << false;
        // Without '!' the typed digits stay on the left and trailing blanks are cut from the
        // stored value, so "123" is stored as it is.
        QTest::newRow("16 optional digits") << "9999999999999999;1;_"
                                            << "123"
                                            << "123_____________"
                                            << "123" << true;
        QTest::newRow("key right-aligned") << "!99;1;_"
                                           << "7"
                                           << "_7"
                                           << " 7" << true;
        // Blanks after a digit, as an older value may hold, are moved before it: "5 /3 " is shown
        // "5_/3_" yet stored " 5/ 3".
        QTest::newRow("date with trailing blanks kept from before") << "!99/99/0000;1;_"
                                                                    << "5 /3 /2016"
                                                                    << "5_/3_/2016"
                                                                    << " 5/ 3/2016" << true;
        // The key behaves the same way: "7 " is shown "7_" and stored " 7".
        QTest::newRow("key typed at its left") << "!99;1;_"
                                               << "7 "
                                               << "7_"
                                               << " 7" << true;
        QTest::newRow("account of ten required digits") << "!0000000000"
                                                        << "0123456789"
                                                        << "0123456789"
                                                        << "0123456789" << true;
        QTest::newRow("literals not stored") << "00-00;0;_"
                                             << "1234"
                                             << "12-34"
                                             << "1234" << true;
    }
    void maskEngine() {
        QFETCH(QString, mask);
        QFETCH(QString, value);
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QFETCH(bool, complete);
        // Each row is checked both ways: value to display, then display back to the stored value.
        // Completeness is judged on the display text.
        const MaskEngine m(mask);
        QCOMPARE(m.display(value), display);
        QCOMPARE(m.value(display), stored);
        QCOMPARE(m.isComplete(display), complete);
    }

    void boxLimitsAndIntegerFilter() {
        // 20 is the text size of Nom_B.
        QCOMPARE(name->maxLength(), 20);
        focus(number);
        // Both the letter and the Arabic-Indic three are refused at the key, one beep each. With
        // nothing accepted, the table stays in Browse.
        QTest::keyClicks(number, "a");
        QKeyEvent arabicThree(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("٣"));
        QApplication::sendEvent(number, &arabicThree);
        QCOMPARE(beeps, 2);
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Browse); // refused keys start nothing
        number->selectAll();
        // '-' and '+' pass the key filter wherever they fall. Whether "-7+" is a number is left to
        // the moment the box is left, and the first accepted key puts the table in Edit.
        QTest::keyClicks(number, "-7+");
        QCOMPARE(beeps, 2);
        QCOMPARE(number->text(), QStringLiteral("-7+"));
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Edit);
    }

    void refusedNumberKeepsFocus() {
        focus(number);
        number->selectAll();
        // "12-" passes each key but is not an integer, so leaving the box raises one error and
        // gives the focus back. QTRY_VERIFY waits because that return of focus may take further
        // events.
        QTest::keyClicks(number, "12-");
        focus(other);
        QTRY_VERIFY(number->hasFocus());
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QVERIFY(program->dialogs.texts("error")[0].contains("not a valid integer"));
        // The box stays modified, so its text is still to be written.
        QVERIFY(number->isModified());
        // A whole number is written when the box is left.
        number->selectAll();
        QTest::keyClicks(number, "42");
        focus(other);
        QVERIFY(other->hasFocus());
        QCOMPARE(dm->BenefisTable->fieldByName("Num_Dosier")->asInteger(), 42);
    }

    void escapeRestoresTheRowsValue() {
        focus(name);
        name->selectAll();
        QTest::keyClicks(name, "Zed");
        // Escape puts back the row's value and selects all of it, so leaving afterwards writes
        // nothing new.
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(name->text(), QStringLiteral("Ali"));
        QCOMPARE(name->selectedText(), QStringLiteral("Ali"));
        focus(other);
        QCOMPARE(dm->BenefisTable->fieldByName("Nom_B")->asString(), QStringLiteral("Ali"));
    }

    void maskedBoxTypingAndRefusal() {
        focus(date);
        QCOMPARE(date->text(), QStringLiteral("05/03/2014"));
        // At the start, typing overwrites: "0102" replaces the day and month digits, stepping over
        // the '/', giving "01/02/2014". The 'x' before it is refused with one beep and moves
        // nothing.
        date->setCursorPosition(0);
        QTest::keyClicks(date, "x"); // not a digit
        QCOMPARE(beeps, 1);
        QTest::keyClicks(date, "0102");
        QCOMPARE(date->text(), QStringLiteral("01/02/2014"));
        focus(other);
        QCOMPARE(dm->BenefisTable->fieldByName("DateN_B")->asString(),
                 QStringLiteral("01/02/2014"));
        // A required position left empty is refused and the focus stays.
        focus(date);
        // Backspace at 10 blanks the last year digit. That is a required '0' position, and it
        // alone makes the value incomplete on leaving, since the month digit blanked next is
        // optional.
        date->setCursorPosition(10);
        QTest::keyClick(date, Qt::Key_Backspace);
        QCOMPARE(date->text(), QStringLiteral("01/02/201_"));
        date->setCursorPosition(2); // Delete skips the separator and blanks the month's digit
        QTest::keyClick(date, Qt::Key_Delete);
        QCOMPARE(date->text(), QStringLiteral("01/_2/201_"));
        // Leaving with an empty required position shows the exact error text below and gives the
        // focus back.
        focus(other);
        QTRY_VERIFY(date->hasFocus());
        QCOMPARE(program->dialogs.texts("error").last(),
                 QStringLiteral("القيمة المدخلة غير مكتملة: أكمل الخانات الفارغة، أو اضغط مفتاح "
                                "الهروب (Esc) للتراجع عن التعديل."));
    }

    // Every way text enters a masked box meets the one rule of its mask: a character that its
    // position does not allow is refused and never reaches the row.
    void everyWayIntoAMaskedBox_data() {
        // Seven ways times eight cases make 56 rows, each named "way: case".
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("shown");  // the box's text afterwards
        QTest::addColumn<QString>("stored"); // the row's value once the box is left
        QTest::addColumn<bool>("refused");   // some character refused (a beep)
        struct Case {
            const char* name;
            const char* which;
            QString entered, shown, stored;
            bool refused;
        };
        // In "2020-02-31" the two '-' are refused and the eight digits fill the date from its
        // start, giving "20/20/0231". A key has two places, so the '3' of "123" is refused.
        // Arabic-Indic digits are all refused, leaving the guide and an empty value. Only
        // "5/3/2016" beeps nowhere, its '/' closing each group.
        const Case cases[] = {
            {"ISO date", "date", "2020-02-31", "20/20/0231", "20/20/0231", true},
            {"letters in the school number", "school", "ab12345678cd9012", "123456789012____",
             "123456789012", true},
            {"date with its separators", "date", "5/3/2016", "5_/3_/2016", " 5/ 3/2016", false},
            {"right-to-left mark copied with a date", "date", QString::fromUtf8("05\u200f/03/2016"),
             "05/03/2016", "05/03/2016", true},
            {"Arabic-Indic digits", "date", QString::fromUtf8("٠٥/٠٣/٢٠١٦"), "__/__/____", "",
             true},
            {"letter before the key", "key", "x7", "7_", " 7", true},
            {"more than the key holds", "key", "123", "12", "12", true},
            {"blanks in a national number", "account", "01 23 45 67 89", "0123456789", "0123456789",
             true},
        };
        // Covers each way a text can reach a line edit: typed keys, the paste shortcut, the
        // context menu, paste(), insert() as a middle click uses it, a drop, and an input-method
        // commit.
        const char* const ways[] = {
            "keys", "ctrl+v",      "context menu paste", "paste slot", "middle click (insert)",
            "drop", "input method"};
        for (const char* way : ways)
            for (const Case& c : cases)
                QTest::addRow("%s: %s", way, c.name)
                    << QString::fromLatin1(way) << QString::fromLatin1(c.which) << c.entered
                    << c.shown << c.stored << c.refused;
    }
    void everyWayIntoAMaskedBox() {
        QFETCH(QString, way);
        QFETCH(QString, which);
        QFETCH(QString, entered);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        // Omar's row starts every masked box empty, so the expected text depends only on what is
        // entered.
        goToEmptyRow();
        DBEdit* b = box(which);
        focus(b);
        b->setCursorPosition(0);
        // The clipboard is filled for every way; only the paste ways read it.
        QApplication::clipboard()->setText(entered);
        if (way == "keys") {
            for (QChar c : entered) {
                // Key code 0 with the text makes each character arrive as typed text whatever the
                // keyboard layout, the right-to-left mark included.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(b, &press);
            }
        } else if (way == "ctrl+v") {
            QTest::keySequence(b, QKeySequence::Paste);
        } else if (way == "context menu paste") {
            std::unique_ptr<QMenu> menu(b->createStandardContextMenu());
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->objectName() == "edit-paste" || a->text().startsWith("&Paste"))
                    paste = a;
            QVERIFY(paste && paste->isEnabled());
            paste->trigger();
        } else if (way == "paste slot") {
            b->paste();
        } else if (way == "middle click (insert)") {
            // A middle click inserts the selection's text through insert().
            b->insert(entered);
        } else if (way == "drop") {
            QMimeData data;
            data.setText(entered);
            // One pixel inside the left edge, so the text goes in before the first position, where
            // the cursor was put.
            const QPoint at(b->contentsRect().left() + 1, b->height() / 2); // before the first
            dragAndDrop(b, at, &data);
        } else if (way == "input method") {
            QInputMethodEvent commit;
            commit.setCommitString(entered);
            QApplication::sendEvent(b, &commit);
        }
        QCOMPARE(b->text(), shown);
        // A beep must have happened exactly when the case expects a refusal.
        QCOMPARE(beeps > 0, refused);
        focus(other);
        // Refused characters beep but raise no error, and what remains is accepted on leaving.
        // After posting, the column is read back from the file for the row with Num 2 and must
        // equal the stored value.
        QVERIFY(program->dialogs.texts("error").isEmpty());
        QCOMPARE(rowValue(b), stored);
        dm->BenefisTable->post();
        QCOMPARE(program->scalar(
                     QStringLiteral("SELECT %1 FROM Benefis WHERE Num = 2").arg(b->dataField())),
                 stored);
    }

    // A text that fits nowhere leaves the box as it was, its selection included; the integer
    // box refuses a text with any other character whole, however it arrives.
    void refusedTextLeavesTheBoxAsItWas_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("way");
        QTest::newRow("date, paste slot") << "date"
                                          << "abc"
                                          << "paste slot";
        QTest::newRow("date, drop") << "date"
                                    << "abc"
                                    << "drop";
        QTest::newRow("date, input method") << "date"
                                            << "abc"
                                            << "input method";
        QTest::newRow("number, paste slot") << "number"
                                            << "7x"
                                            << "paste slot";
        QTest::newRow("number, drop") << "number"
                                      << "7x"
                                      << "drop";
        QTest::newRow("number, input method") << "number"
                                              << "7x"
                                              << "input method";
    }
    void refusedTextLeavesTheBoxAsItWas() {
        QFETCH(QString, which);
        QFETCH(QString, entered);
        QFETCH(QString, way);
        // There is no goToEmptyRow here. On Ali's row the date and number boxes hold "05/03/2014"
        // and "1", which the select-all would let an accepted text replace.
        DBEdit* b = box(which);
        focus(b);
        const QString before = b->text();
        QVERIFY(!before.isEmpty());
        b->selectAll();
        QApplication::clipboard()->setText(entered);
        QMimeData data;
        data.setText(entered);
        if (way == "paste slot") {
            b->paste();
        } else if (way == "drop") {
            dragAndDrop(b, QPoint(b->contentsRect().left() + 1, b->height() / 2), &data);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(entered);
            QApplication::sendEvent(b, &commit);
        }
        // The text is unchanged, the box is not modified and the table is still in Browse, so a
        // refusal starts no edit and leaves nothing to write.
        QCOMPARE(b->text(), before);
        QVERIFY(beeps > 0);
        QVERIFY(!b->isModified());
        focus(other);
        QVERIFY(program->dialogs.texts("error").isEmpty());
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Browse);
    }

    // After a refused entry the clerk goes on where the entry stopped: the text as typed, nothing
    // selected, the cursor on the first position still to fill, so the next key completes it.
    void maskErrorKeepsWhatWasTyped_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("stored");
        // "0503201" stops one digit short. The kept text is "05/03/201_" with the cursor at 9, on
        // that blank, so typing "6" completes "05/03/2016".
        QTest::newRow("date, last year digit") << "date"
                                               << "0503201"
                                               << "05/03/201_" << 9 << "6"
                                               << "05/03/2016";
        QTest::newRow("date, year missing") << "date"
                                            << "0503"
                                            << "05/03/____" << 6 << "2016"
                                            << "05/03/2016";
        // A leading '/' leaves the optional day blank, stored as two spaces, so only the last year
        // digit is missing.
        QTest::newRow("date, day skipped") << "date"
                                           << "/03/201"
                                           << "__/03/201_" << 9 << "6"
                                           << "  /03/2016";
        QTest::newRow("account, one digit short") << "account"
                                                  << "123456789"
                                                  << "123456789_" << 9 << "0"
                                                  << "1234567890";
    }
    void maskErrorKeepsWhatWasTyped() {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, cursor);
        QFETCH(QString, more);
        QFETCH(QString, stored);
        goToEmptyRow();
        DBEdit* b = box(which);
        focus(b);
        b->setCursorPosition(0);
        QTest::keyClicks(b, typed);
        // Tab tries to leave the box. The refusal gives the focus back, so waiting for it confirms
        // the move did not stick.
        QTest::keyClick(b, Qt::Key_Tab);
        QTRY_VERIFY(b->hasFocus());
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QCOMPARE(b->text(), kept);
        QVERIFY(!b->hasSelectedText());
        QCOMPARE(b->cursorPosition(), cursor);
        QVERIFY(b->isModified());
        QTest::keyClicks(b, more);
        focus(other);
        // Still one message: once completed, the box is left without a new error.
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QCOMPARE(rowValue(b), stored);
    }

    // "!" masks put missing optional characters before the typed ones, group by group.
    void leadingBlanksOfBangMasks_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("typed"); // '>' is the Right arrow key
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown"); // once left, from the stored value
        QTest::newRow("key 7") << "key"
                               << "7"
                               << " 7"
                               << "_7";
        QTest::newRow("key after Right") << "key"
                                         << ">7"
                                         << " 7"
                                         << "_7";
        QTest::newRow("key full") << "key"
                                  << "07"
                                  << "07"
                                  << "07";
        QTest::newRow("date 5 Right 3 Right 2016") << "date"
                                                   << "5>3>2016"
                                                   << " 5/ 3/2016"
                                                   << "_5/_3/2016";
        QTest::newRow("date typed with its separators") << "date"
                                                        << "5/3/2016"
                                                        << " 5/ 3/2016"
                                                        << "_5/_3/2016";
        QTest::newRow("date in full") << "date"
                                      << "05032016"
                                      << "05/03/2016"
                                      << "05/03/2016";
        // The three Right presses leave the month untouched, so it is stored as two blanks and
        // shown with the guide.
        QTest::newRow("date, month left empty") << "date"
                                                << "12>>>2016"
                                                << "12/  /2016"
                                                << "12/__/2016";
        // The school mask has no '!', so nothing is moved to the front, and the shown text is
        // padded with guides after the digits.
        QTest::newRow("school number keeps trailing blanks out") << "school"
                                                                 << "123"
                                                                 << "123"
                                                                 << "123_____________";
    }
    void leadingBlanksOfBangMasks() {
        QFETCH(QString, which);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        goToEmptyRow();
        DBEdit* b = box(which);
        focus(b);
        b->setCursorPosition(0);
        // '>' is sent as the Right key; every other character is typed.
        for (QChar c : typed) {
            if (c == '>')
                QTest::keyClick(b, Qt::Key_Right);
            else
                QTest::keyClicks(b, QString(c));
        }
        focus(other);
        QVERIFY(program->dialogs.texts("error").isEmpty());
        QCOMPARE(rowValue(b), stored);
        // Once left, the box shows the stored value in its display form, so the shown text is
        // checked after leaving.
        QCOMPARE(b->text(), shown);
        dm->BenefisTable->post();
        QCOMPARE(program->scalar(
                     QStringLiteral("SELECT %1 FROM Benefis WHERE Num = 2").arg(b->dataField())),
                 stored);
    }

    // A message box is at least as wide as its title bar needs, however short its text.
    void messageBoxWideEnoughForItsTitle() {
        // box gets widenForTitle and bare does not; both have the same short text and title.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zarvik"),
                        QStringLiteral("رقم العقد غير صالح."), QMessageBox::Ok);
        QMessageBox bare(QMessageBox::NoIcon, QStringLiteral("Zarvik"),
                         QStringLiteral("رقم العقد غير صالح."), QMessageBox::Ok);
        widenForTitle(box);
        box.show();
        bare.show();
        QApplication::processEvents();
        // bare confirms that this text alone gives a box narrower than its title bar, so the check
        // on box shows what widenForTitle adds.
        QVERIFY2(bare.width() < titleBarWidth(bare), "the fixture shows no fault");
        QVERIFY(box.width() >= titleBarWidth(box));
        // A long title with a very short question, where the text alone would set too small a
        // width.
        QMessageBox longTitle(QMessageBox::Question, QStringLiteral("الخروج من البرنامج"),
                              QStringLiteral("نعم؟"), QMessageBox::Yes | QMessageBox::No);
        widenForTitle(longTitle);
        longTitle.show();
        QApplication::processEvents();
        QVERIFY(longTitle.width() >= titleBarWidth(longTitle));
    }

    void rightToLeftBoxKeepsTextRightAndShowsItsBeginning() {
        // AlignAbsolute in the mask makes the checks see the true edge, so right means the right
        // edge whatever the layout direction.
        window->setLayoutDirection(Qt::RightToLeft);
        QApplication::processEvents();
        // Digits and Latin names stand against the right edge as Arabic does.
        QCOMPARE(number->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                 Qt::AlignRight | Qt::AlignAbsolute);
        window->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(number->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                 Qt::AlignLeft | Qt::AlignAbsolute);
        name->setAlignment(Qt::AlignCenter); // a box the window centres keeps its centring
        window->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(name->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The combo box's text follows the same rule.
        auto* combo = new DBComboBox(window);
        combo->bind(source, "Nom_B");
        QCOMPARE(combo->lineEdit()->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                 Qt::AlignRight | Qt::AlignAbsolute);
        // A row's value is shown from its beginning, not scrolled to its end.
        dm->BenefisTable->edit();
        // Twenty characters fill Nom_B. A cursor at 0 means the view begins at the first
        // character, in the box and in the combo alike.
        dm->BenefisTable->fieldByName("Nom_B")->setAsString(QString(20, QLatin1Char('x')));
        QCOMPARE(name->text().size(), 20);
        QCOMPARE(name->cursorPosition(), 0);
        QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }

    void typingOnAnEmptySetStartsARow() {
        // A filter that no row passes leaves the set empty.
        dm->BenefisTable->setFilter("Num_Dosier = 99");
        dm->BenefisTable->setFiltered(true);
        QVERIFY(name->text().isEmpty());
        focus(name);
        QTest::keyClicks(name, "New");
        // The first key on an empty set inserts a new row rather than editing one.
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Insert);
        dm->BenefisTable->post();
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis WHERE Nom_B='New'"),
                 QStringLiteral("1"));
    }

    void closedDataSetTypesNothing() {
        dm->BenefisTable->close();
        // A closed set makes the box read-only, so keys change nothing.
        QVERIFY(name->isReadOnly());
        focus(name);
        QTest::keyClicks(name, "x");
        QVERIFY(name->text().isEmpty());
    }

    void lookupListFollowsItsDataSet() {
        DBLookupComboBox list;
        list.setListSource(dm->dscategorie, "Categ", "Categ");
        // Categorie has no rows at this point, so the list starts empty.
        QCOMPARE(list.count(), 0);
        DataSet* c = dm->CategorieTable;
        c->insert();
        c->fieldByName("Categ")->setAsString("يتيم");
        QCOMPARE(list.count(), 0); // a row not yet stored is not offered
        c->post();
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.itemText(0), QStringLiteral("يتيم"));
        QSignalSpy picked(&list, &DBLookupComboBox::picked);
        list.setCurrentIndex(0);
        // activated is emitted by hand, standing for the user's choice. picked fires once and the
        // text becomes the chosen item.
        emit list.activated(0);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(list.text(), QStringLiteral("يتيم"));
        list.clearChoice();
        QVERIFY(list.text().isEmpty());
    }

    void navigatorEnabling() {
        DBNavigator nav;
        nav.bind(source);
        // One character per button in DBNavigator::Button order: '1' for enabled, '0' for not.
        auto enabled = [&] {
            QString s;
            for (int b = 0; b < DBNavigator::ButtonCount; ++b)
                s += nav.button(DBNavigator::Button(b))->isEnabled() ? '1' : '0';
            return s;
        };
        //                 F P N L I D E P C R
        QCOMPARE(enabled(), QStringLiteral("0011111001")); // browse on the first row
        nav.click(DBNavigator::Next);
        // With two rows, one Next reaches the last row, but the set has not yet hit its end.
        QCOMPARE(enabled(), QStringLiteral("1111111001")); // last row: Next and Last stay on
        nav.click(DBNavigator::Next);
        QCOMPARE(enabled(), QStringLiteral("1100111001")); // until Next is pressed once more
        nav.click(DBNavigator::Edit);
        // While editing, Edit is off and Post and Cancel are on.
        QCOMPARE(enabled(), QStringLiteral("1100110111"));
        nav.click(DBNavigator::Cancel);
        // Answers are taken in order by the confirmations: false keeps both rows, and true deletes
        // the current one.
        program->dialogs.answers.enqueue(false);
        nav.click(DBNavigator::Delete);
        QCOMPARE(program->dialogs.texts("okCancel"), QStringList{"Delete record?"});
        QCOMPARE(dm->BenefisTable->recordCount(), 2);
        program->dialogs.answers.enqueue(true);
        nav.click(DBNavigator::Delete);
        QCOMPARE(dm->BenefisTable->recordCount(), 1);
        dm->BenefisTable->close();
        // A closed set disables every button.
        QCOMPARE(enabled(), QStringLiteral("0000000000"));
    }

    void pasteKeepsOneLine_data() {
        QTest::addColumn<QString>("before"); // the box's text, the cursor at '|'
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Arabic lines and a tab: the first line")
            << "|" << QString::fromUtf8("سطر أول\nسطر\tثاني") << QString::fromUtf8("سطر أول");
        // Worked example: "a\tb" goes in as "a b".
        QTest::newRow("a tab becomes a blank") << "|"
                                               << "a\tb"
                                               << "a b";
        QTest::newRow("carriage return and line feed") << "|"
                                                       << "x\r\ny"
                                                       << "x";
        QTest::newRow("pasted inside, what followed stays") << "a|b"
                                                            << "X\nY"
                                                            << "aXb";
        QTest::newRow("first line held to the field's size")
            << "|" << QString(25, QChar(0x0628)) + "\nrest" << QString(20, QChar(0x0628));
    }
    void pasteKeepsOneLine() {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, stored);
        focus(name);
        name->selectAll();
        // The box is emptied, the text around '|' is typed, and the cursor is set where '|' stood:
        // "a|b" types "ab" and sets the cursor at 1.
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QString(before).remove('|'));
        name->setCursorPosition(int(before.indexOf('|')));
        QApplication::clipboard()->setText(pasted);
        // Only the first line, its tabs turned into blanks, goes in at the cursor.
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), stored);
        focus(other);
        dm->BenefisTable->post();
        // Stored on Ali's row, Num 1, the row the box shows.
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num = 1"), stored);
    }

    void openDialogStartsOnTheFilterItIsOpenedFor_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("startsOn");
        // The filter string gives the entries listed. "*.xls||*.xlsx" gives one entry per pattern,
        // each named by its pattern, while "excel|*.xlsx" gives one labelled entry.
        QTest::newRow("workbooks for the import")
            << "*.xls||*.xlsx"
            << "*.xlsx" << QStringList{"*.xls (*.xls)", "*.xlsx (*.xlsx)"} << "*.xlsx (*.xlsx)";
        QTest::newRow("nothing asked: the first entry")
            << "*.xls||*.xlsx"
            << "" << QStringList{"*.xls (*.xls)", "*.xlsx (*.xlsx)"} << "*.xls (*.xls)";
        QTest::newRow("labelled entry")
            << "excel|*.xlsx"
            << "*.xlsx" << QStringList{"excel (*.xlsx)"} << "excel (*.xlsx)";
    }
    void openDialogStartsOnTheFilterItIsOpenedFor() {
        QFETCH(QString, filter);
        QFETCH(QString, selected);
        QFETCH(QStringList, entries);
        QFETCH(QString, startsOn);
        // The dialog must start on the entry for selected, or on the first entry when selected is
        // empty.
        const std::unique_ptr<QFileDialog> dialog = makeOpenDialog(filter, selected);
        QCOMPARE(dialog->nameFilters(), entries);
        QCOMPARE(dialog->selectedNameFilter(), startsOn);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    }

    void refusedStoreKeepsTheRowEditing() {
        // The trigger aborts every update of Benefis, so the post that follows fails in the
        // database.
        program->sql("CREATE TRIGGER no BEFORE UPDATE ON Benefis BEGIN SELECT RAISE(ABORT, "
                     "'refused by the file'); END;");
        DBNavigator nav;
        nav.bind(source);
        focus(name);
        name->selectAll();
        QTest::keyClicks(name, "Changed");
        nav.click(DBNavigator::Post);
        // The failed post leaves the row in Edit with the typed change. The message shows the
        // database's text with a full stop added.
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Edit);
        QCOMPARE(program->dialogs.texts("error"), QStringList{"refused by the file."});
    }
};

// QTEST_MAIN makes the application object the widgets need. The .moc include is required because
// TestControls, with Q_OBJECT, is declared in this .cpp.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
