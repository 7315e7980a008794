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
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace zarvik;
using namespace zarvik::test;

class TestControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    int beeps = 0;
    QWidget* window = nullptr;
    DataSource* source = nullptr;
    DBEdit* number = nullptr; // Num_Dosier, integer
    DBEdit* name = nullptr;   // Nom_B, text 20
    DBEdit* date = nullptr;   // DateN_B, masked
    QLineEdit* other = nullptr;

    void focus(QWidget* w) {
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
        setBeepHook([this] { ++beeps; });
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        source = new DataSource(window, dm->BenefisTable);
        number = new DBEdit(window);
        name = new DBEdit(window);
        date = new DBEdit(window);
        other = new QLineEdit(window);
        for (QWidget* w : std::initializer_list<QWidget*>{number, name, date, other})
            layout->addWidget(w);
        number->bind(source, "Num_Dosier");
        name->bind(source, "Nom_B");
        date->bind(source, "DateN_B");
        window->show();
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    void cleanup() {
        delete window;
        setBeepHook({});
        program.reset();
    }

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
        QTest::newRow("date short groups right-aligned") << "!99/99/0000;1;_"
                                                         << "5/3/2014"
                                                         << "_5/_3/2014"
                                                         << " 5/ 3/2014" << true;
        QTest::newRow("date empty") << "!99/99/0000;1;_"
                                    << ""
                                    << "__/__/____"
                                    << "" << false;
        QTest::newRow("date year missing") << "!99/99/0000;1;_"
                                           << "05/03/"
                                           << "05/03/____"
                                           << "05/03/    " << false;
        QTest::newRow("16 optional digits") << "9999999999999999;1;_"
                                            << "123"
                                            << "123_____________"
                                            << "123" << true;
        QTest::newRow("key right-aligned") << "!99;1;_"
                                           << "7"
                                           << "_7"
                                           << " 7" << true;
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
        const MaskEngine m(mask);
        QCOMPARE(m.display(value), display);
        QCOMPARE(m.value(display), stored);
        QCOMPARE(m.isComplete(display), complete);
    }

    void boxLimitsAndIntegerFilter() {
        QCOMPARE(name->maxLength(), 20);
        focus(number);
        QTest::keyClicks(number, "a");
        QKeyEvent arabicThree(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("٣"));
        QApplication::sendEvent(number, &arabicThree);
        QCOMPARE(beeps, 2);
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Browse); // refused keys start nothing
        number->selectAll();
        QTest::keyClicks(number, "-7+");
        QCOMPARE(beeps, 2);
        QCOMPARE(number->text(), QStringLiteral("-7+"));
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Edit);
    }

    void refusedNumberKeepsFocus() {
        focus(number);
        number->selectAll();
        QTest::keyClicks(number, "12-");
        focus(other);
        QTRY_VERIFY(number->hasFocus());
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QVERIFY(program->dialogs.texts("error")[0].contains("not a valid integer"));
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
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(name->text(), QStringLiteral("Ali"));
        QCOMPARE(name->selectedText(), QStringLiteral("Ali"));
        focus(other);
        QCOMPARE(dm->BenefisTable->fieldByName("Nom_B")->asString(), QStringLiteral("Ali"));
    }

    void maskedBoxTypingAndRefusal() {
        focus(date);
        QCOMPARE(date->text(), QStringLiteral("05/03/2014"));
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
        date->setCursorPosition(10);
        QTest::keyClick(date, Qt::Key_Backspace);
        QCOMPARE(date->text(), QStringLiteral("01/02/201_"));
        date->setCursorPosition(2); // Delete skips the separator and blanks the month's digit
        QTest::keyClick(date, Qt::Key_Delete);
        QCOMPARE(date->text(), QStringLiteral("01/_2/201_"));
        focus(other);
        QTRY_VERIFY(date->hasFocus());
        QVERIFY(program->dialogs.texts("error").last().startsWith("Invalid input value"));
    }

    void rightToLeftBoxKeepsTextRightAndShowsItsBeginning() {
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
        dm->BenefisTable->fieldByName("Nom_B")->setAsString(QString(20, QLatin1Char('x')));
        QCOMPARE(name->text().size(), 20);
        QCOMPARE(name->cursorPosition(), 0);
        QCOMPARE(combo->lineEdit()->cursorPosition(), 0);
    }

    void typingOnAnEmptySetStartsARow() {
        dm->BenefisTable->setFilter("Num_Dosier = 99");
        dm->BenefisTable->setFiltered(true);
        QVERIFY(name->text().isEmpty());
        focus(name);
        QTest::keyClicks(name, "New");
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Insert);
        dm->BenefisTable->post();
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis WHERE Nom_B='New'"),
                 QStringLiteral("1"));
    }

    void closedDataSetTypesNothing() {
        dm->BenefisTable->close();
        QVERIFY(name->isReadOnly());
        focus(name);
        QTest::keyClicks(name, "x");
        QVERIFY(name->text().isEmpty());
    }

    void lookupListFollowsItsDataSet() {
        DBLookupComboBox list;
        list.setListSource(dm->dscategorie, "Categ", "Categ");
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
        emit list.activated(0);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(list.text(), QStringLiteral("يتيم"));
        list.clearChoice();
        QVERIFY(list.text().isEmpty());
    }

    void navigatorEnabling() {
        DBNavigator nav;
        nav.bind(source);
        auto enabled = [&] {
            QString s;
            for (int b = 0; b < DBNavigator::ButtonCount; ++b)
                s += nav.button(DBNavigator::Button(b))->isEnabled() ? '1' : '0';
            return s;
        };
        //                 F P N L I D E P C R
        QCOMPARE(enabled(), QStringLiteral("0011111001")); // browse on the first row
        nav.click(DBNavigator::Next);
        QCOMPARE(enabled(), QStringLiteral("1111111001")); // last row: Next and Last stay on
        nav.click(DBNavigator::Next);
        QCOMPARE(enabled(), QStringLiteral("1100111001")); // until Next is pressed once more
        nav.click(DBNavigator::Edit);
        QCOMPARE(enabled(), QStringLiteral("1100110111"));
        nav.click(DBNavigator::Cancel);
        program->dialogs.answers.enqueue(false);
        nav.click(DBNavigator::Delete);
        QCOMPARE(program->dialogs.texts("okCancel"), QStringList{"Delete record?"});
        QCOMPARE(dm->BenefisTable->recordCount(), 2);
        program->dialogs.answers.enqueue(true);
        nav.click(DBNavigator::Delete);
        QCOMPARE(dm->BenefisTable->recordCount(), 1);
        dm->BenefisTable->close();
        QCOMPARE(enabled(), QStringLiteral("0000000000"));
    }

    void pasteKeepsOneLine_data() {
        QTest::addColumn<QString>("before"); // the box's text, the cursor at '|'
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Arabic lines and a tab: the first line")
            << "|" << QString::fromUtf8("سطر أول\nسطر\tثاني") << QString::fromUtf8("سطر أول");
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
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QString(before).remove('|'));
        name->setCursorPosition(int(before.indexOf('|')));
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(name->text(), stored);
        focus(other);
        dm->BenefisTable->post();
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num = 1"), stored);
    }

    void openDialogStartsOnTheFilterItIsOpenedFor_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("startsOn");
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
        const std::unique_ptr<QFileDialog> dialog = makeOpenDialog(filter, selected);
        QCOMPARE(dialog->nameFilters(), entries);
        QCOMPARE(dialog->selectedNameFilter(), startsOn);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    }

    void refusedStoreKeepsTheRowEditing() {
        program->sql("CREATE TRIGGER no BEFORE UPDATE ON Benefis BEGIN SELECT RAISE(ABORT, "
                     "'refused by the file'); END;");
        DBNavigator nav;
        nav.bind(source);
        focus(name);
        name->selectAll();
        QTest::keyClicks(name, "Changed");
        nav.click(DBNavigator::Post);
        QCOMPARE(dm->BenefisTable->state(), DataSet::State::Edit);
        QCOMPARE(program->dialogs.texts("error"), QStringList{"refused by the file."});
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
