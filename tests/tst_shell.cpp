/*
 * Drives the program's windows through Qt Test, one private slot per behaviour. Before each slot,
 * init builds a fresh TestProgram and creates every form in its folder. It also installs a hook
 * that records each shell open request, and cleanup tears all of this down again. Tests mostly
 * call the forms' click handlers directly or send key events, then check visibility, the recorded
 * dialog boxes (answered from queues filled beforehand) and the database through scalar queries.
 * Slots that change application-wide state, such as the style sheet, palette, beep hook or dialog
 * object, put it back before they end so that the following slots start clean.
 */
#include "TestSupport.h"
#include "WorkbookWriter.h"
#include "controls/Beep.h"
#include "controls/MessageDialogs.h"
#include "controls/Style.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "digitization/TForm11.h"
#include "program/Forms.h"
#include "reference/ReferenceWindows.h"
#include "register/TForm3.h"
#include "shell/ShellWindows.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace zarvik;
using namespace zarvik::test;

// Each slot sees its own program, because init and cleanup run around every slot; the program and
// opened members are the only state kept between the helpers and the slots.
class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // Shell open requests in call order, each written as "url:" or "folder:" followed by the
    // target, so navigation can check both the kind and the order of what the program asked the
    // shell to open.
    QStringList opened;

    // Key clicks and focus checks need the window to be the active one, not only shown. A failing
    // QVERIFY here returns from this helper only, so the calling slot goes on and fails on its own
    // later checks.
    void activate(QWidget* w) {
        showWindow(w);
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Sends one press event per character, carrying the text with key code 0 and no release. Each
    // character therefore passes separately through the field's own filtering, which is what lets
    // categoriesWindow count one beep per refused character.
    void type(QWidget* w, const QString& text) {
        w->setFocus();
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

private slots:
    // The hook and the terminated flag are reset before createForms, so anything the start-up
    // opens or ends is recorded against this slot and not left over from the previous one.
    void init() {
        program = std::make_unique<TestProgram>();
        opened.clear();
        setShellOpenHook(
            [this](const QString& t, bool url) { opened.append((url ? "url:" : "folder:") + t); });
        resetTerminated();
        createForms(program->dir.path());
    }
    // Forms are destroyed before the program is reset, so no window outlives the TestProgram whose
    // folder createForms was given. The shell hook is cleared in between because its lambda
    // captures this.
    void cleanup() {
        destroyForms();
        setShellOpenHook({});
        program.reset();
    }

    // Right after creation only the splash is shown; the other windows exist but stay hidden until
    // they are asked for.
    void creationOrderAndStartState() {
        QVERIFY(Form8->isVisible());
        for (QWidget* w : std::initializer_list<QWidget*>{Form1, Form3, Form5, Form6, Form7, Form9,
                                                          Form10, Form11})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        QVERIFY(dm->BenefisTable->active());
        QVERIFY(Form8->Timer1->isActive());
        // The splash timer ticks once a second. The later slots call Timer1Timer by hand, so they
        // do not depend on this interval.
        QCOMPARE(Form8->Timer1->interval(), 1000);
        QCOMPARE(Form1->findChild<QToolButton*>("SpeedButton1")->toolTip(),
                 QStringLiteral("إدخال البيانات"));
        QCOMPARE(Form1->size(), QSize(551, 499));
        // Layout direction is set window by window: the settings window runs right to left while
        // the main menu keeps left to right.
        QCOMPARE(Form6->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(Form1->layoutDirection(), Qt::LeftToRight);
    }

    // A failing load must leave the application's style sheet untouched, so the check that it is
    // empty only holds because no earlier slot left a sheet behind.
    void visualStyle() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // A style that cannot be loaded: the error box, and the look stays as it was.
        QVERIFY(!applyVisualStyle(*app, ":/no/such/style.qss"));
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QVERIFY(app->styleSheet().isEmpty());
        // The program's own style; the splash's version and rights lines take its highlight.
        QVERIFY(applyVisualStyle(*app));
        QVERIFY(!app->styleSheet().isEmpty());
        for (QWidget* label : {Form8->Label3, Form8->Label4}) {
            label->ensurePolished();
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0x3d, 0x7a, 0xb8));
        }
        // The QApplication lives for the whole run, so its style sheet and palette would otherwise
        // carry into every slot that follows.
        app->setStyleSheet(QString());
        app->setPalette(QPalette());
    }

    // Uses a real MessageDialogs rather than the scripted one. question() blocks in the modal
    // box's event loop, so the zero-delay timer's lambda runs while the box is open and can probe
    // it.
    void exitBoxAnswersOnlyByItsButtons() {
        // The real box: Escape and a close request leave it open; Yes answers it.
        MessageDialogs real;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            QApplication::processEvents();
            stayedOpen = box->isVisible();
            // Only the button with the Yes role is clicked, which is what must make question()
            // return true.
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (qobject_cast<QMessageBox*>(box)->buttonRole(b) == QMessageBox::YesRole)
                    b->click();
        });
        QVERIFY(real.question(QStringLiteral("هل تود فعلا الخروج من البرنامج؟"),
                              QStringLiteral("إغلاق البرنامج")));
        QVERIFY(stayedOpen);
    }

    // Ticks one to three move the bar to 35, 70 and 100 while the splash stays up. The fourth tick
    // hides the splash, shows the main menu and stops the timer.
    void splashHandsOverOnTheFourthTick() {
        QStringList seen;
        for (int tick = 1; tick <= 3; ++tick) {
            Form8->Timer1Timer();
            seen.append(QString::number(Form8->ProgressBar1->value()));
            QVERIFY(Form8->isVisible());
            QVERIFY(!Form1->isVisible());
        }
        QCOMPARE(seen, (QStringList{"35", "70", "100"}));
        Form8->Timer1Timer();
        QVERIFY(!Form8->isVisible());
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form8->Timer1->isActive());
    }

    // Clearing shown after destroying the forms makes the single message counted here come from
    // this second start and not from the one in init.
    void startsWithoutADatabase() {
        destroyForms();
        QFile::remove(program->databasePath());
        program->dialogs.shown.clear();
        createForms(program->dir.path());
        QCOMPARE(program->dialogs.texts("message").size(), 1);
        QVERIFY(program->dialogs.texts("message")[0].startsWith("DB file not found:"));
        // Four ticks are what the splash needs to hand over, as splashHandsOverOnTheFourthTick
        // shows.
        for (int i = 0; i < 4; ++i)
            Form8->Timer1Timer();
        QVERIFY(Form1->isVisible());
        QVERIFY(Form5->DBEdit2->text().isEmpty());
        // With no database the categories navigator must not offer Insert.
        QVERIFY(!Form5->DBNavigator2->button(DBNavigator::Insert)->isEnabled());
    }

    // A start-up box is modal, and the splash's timer ticks on inside it: when the splash hands
    // over during the box, the main menu still shows.
    void splashHandsOverWhileAStartupBoxIsOpen() {
        destroyForms();
        QFile::remove(program->databasePath());
        // While the start-up message is on screen, this dialog drives the splash through all four
        // ticks, which reproduces a hand-over that happens during the modal box.
        struct TickingDialogs : ScriptedDialogs {
            void message(const QString& text) override {
                ScriptedDialogs::message(text);
                for (int i = 0; i < 4; ++i)
                    Form8->Timer1Timer();
            }
        } ticking;
        // The ticking dialogs are installed only for createForms and then swapped back, because
        // ticking is a local that ends with this slot while the forms live on until cleanup.
        setDialogs(&ticking);
        createForms(program->dir.path());
        setDialogs(&program->dialogs);
        QVERIFY(ticking.texts("message").value(0).startsWith("DB file not found:"));
        QVERIFY(!Form8->isVisible());
        QVERIFY(Form1->isVisible());
    }

    void exitQuestion() {
        // Answers are queued before the click that asks. False must leave the program running; the
        // second, true answer ends it.
        program->dialogs.answers.enqueue(false);
        Form1->SpeedButton2Click();
        QCOMPARE(program->dialogs.shown.last().text,
                 QStringLiteral("هل تود فعلا الخروج من البرنامج؟"));
        QCOMPARE(program->dialogs.shown.last().caption, QStringLiteral("إغلاق البرنامج"));
        QVERIFY(!applicationTerminated());
        program->dialogs.answers.enqueue(true);
        Form1->SpeedButton2Click();
        QVERIFY(applicationTerminated());
    }

    void navigation() {
        showWindow(Form1);
        Form1->SpeedButton5Click(); // settings
        QVERIFY(Form6->isVisible() && !Form1->isVisible());
        // These three settings buttons each open their window alongside Form6 without hiding it,
        // as the check after them requires.
        Form6->SpeedButton1Click();
        Form6->SpeedButton3Click();
        Form6->SpeedButton4Click();
        QVERIFY(Form7->isVisible() && Form5->isVisible() && Form9->isVisible() &&
                Form6->isVisible());
        Form5->close(); // the title bar only hides
        QVERIFY(!Form5->isVisible() && !applicationTerminated());
        Form6->close(); // closing by the title bar brings the main menu back
        QVERIFY(!Form6->isVisible() && Form1->isVisible());
        Form1->SpeedButton5Click();
        // Leaving settings by this button returns to the main menu, like closing Form6 by its
        // title bar.
        Form6->BitBtn7Click();
        QVERIFY(!Form6->isVisible() && Form1->isVisible());
        Form1->SpeedButton3Click();
        // Two clicks in a row must still end with Form10 shown and the main menu left visible
        // behind it.
        Form1->SpeedButton3Click();
        QVERIFY(Form10->isVisible() && Form1->isVisible());
        Form10->close();
        QVERIFY(!applicationTerminated());
        Form1->SpeedButton1Click();
        QVERIFY(Form3->isVisible() && !Form1->isVisible());
        Form3->N18->trigger(); // the register's menu entry opens the digitization window
        QVERIFY(Form11->isVisible());
        Form11->close();
        Form3->close();
        QVERIFY(Form1->isVisible());
        Form1->SpeedButton4Click();
        Form10->Label2Click();
        // Together the last two calls must have asked the shell first for the Docs folder and then
        // for the web page, nothing more.
        QCOMPARE(opened, (QStringList{"folder:./Docs", "url:" + TForm10::webPage()}));
    }

    // The beep hook counts beeps in a local, so it is cleared again at the end of the slot before
    // that local is gone.
    void categoriesWindow() {
        int beeps = 0;
        setBeepHook([&] { ++beeps; });
        activate(Form5);
        // Empty table: typing a number starts a row; Enter moves on without a beep.
        type(Form5->DBEdit1, "7");
        QCOMPARE(dm->CategorieTable->state(), DataSet::State::Insert);
        QTest::keyClick(Form5->DBEdit1, Qt::Key_Return);
        QTRY_VERIFY(Form5->DBEdit2->hasFocus());
        QCOMPARE(beeps, 0);
        // Both characters are refused by the number field, one beep each: two in all.
        type(Form5->DBEdit1, "x٣");
        QCOMPARE(beeps, 2);
        // Thirty characters are typed but the field keeps 25, and the stored value confirms that
        // length: 7:25.
        type(Form5->DBEdit2, QString(30, QChar(0x0628)));
        QCOMPARE(Form5->DBEdit2->text().size(), 25);
        Form5->DBNavigator2->click(DBNavigator::Post);
        QCOMPARE(program->scalar("SELECT Num_C || ':' || length(Categ) FROM Categorie"),
                 QStringLiteral("7:25"));
        // Cancel to "Delete record?" keeps the row.
        program->dialogs.answers.enqueue(false);
        Form5->DBNavigator2->click(DBNavigator::Delete);
        QCOMPARE(program->scalar("SELECT count(*) FROM Categorie"), QStringLiteral("1"));
        // Closing during an edit keeps the unsaved values.
        Form5->DBEdit2->setFocus();
        Form5->DBEdit2->selectAll();
        type(Form5->DBEdit2, "z");
        Form5->DBEdit1->setFocus();
        Form5->close();
        showWindow(Form5);
        QCOMPARE(Form5->DBEdit2->text(), QStringLiteral("z"));
        QCOMPARE(dm->CategorieTable->state(), DataSet::State::Edit);
        // Clears the hook whose lambda holds a reference to beeps, a local of this slot.
        setBeepHook({});
    }

    void categoriesNavigatorBrowsesRowsAddedToAnEmptyTable() {
        activate(Form5);
        auto enabled = [](DBNavigator::Button b) {
            return Form5->DBNavigator2->button(b)->isEnabled();
        };
        for (const char* n : {"1", "2"}) {
            if (QString(n) == "2")
                Form5->DBNavigator2->click(DBNavigator::Insert);
            type(Form5->DBEdit1, n);
            type(Form5->DBEdit2, QStringLiteral("فئة"));
            Form5->DBNavigator2->click(DBNavigator::Post);
        }
        QCOMPARE(program->scalar("SELECT count(*) FROM Categorie"), QStringLiteral("2"));
        // Without a refresh the clerk can go back to the first row and forward again.
        QVERIFY(enabled(DBNavigator::First) && enabled(DBNavigator::Prior));
        Form5->DBNavigator2->click(DBNavigator::First);
        QCOMPARE(Form5->DBEdit1->text(), QStringLiteral("1"));
        QVERIFY(enabled(DBNavigator::Next) && enabled(DBNavigator::Last));
        Form5->DBNavigator2->click(DBNavigator::Last);
        QCOMPARE(Form5->DBEdit1->text(), QStringLiteral("2"));
    }

    void establishmentWindowKeepsEntriesToOneLineAndEnterMovesOn() {
        activate(Form7);
        // Enter with the list closed moves from the wilaya to the school year.
        Form7->DBComboBox1->setFocus();
        QTRY_VERIFY(Form7->DBComboBox1->hasFocus());
        QTest::keyClick(Form7->DBComboBox1, Qt::Key_Return);
        QTRY_VERIFY(Form7->DBEdit4->hasFocus());
        // A pasted name keeps its first line; a pasted wilaya is held to its field's size.
        Form7->DBEdit3->setFocus();
        QApplication::clipboard()->setText(QString::fromUtf8("سطر أول\nسطر\tثاني"));
        QTest::keyClick(Form7->DBEdit3, Qt::Key_V, Qt::ControlModifier);
        Form7->DBComboBox1->setFocus();
        // Thirty-one characters are pasted into the wilaya, and the stored value keeps the first
        // 20.
        QApplication::clipboard()->setText(QString(31, QChar(0x0648)));
        QTest::keyClick(Form7->DBComboBox1, Qt::Key_V, Qt::ControlModifier);
        Form7->DBEdit4->setFocus();
        // The save button writes the row; the query joins both columns with '|' so that one
        // comparison covers both.
        Form7->BitBtn1Click();
        QCOMPARE(program->scalar("SELECT NomEtab || '|' || Wilaya FROM INFO"),
                 QString::fromUtf8("سطر أول|") + QString(20, QChar(0x0648)));
    }

    void accessKeysAreUnderlinedOnlyWhileAltIsHeld() {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QVERIFY(applyVisualStyle(*app));
        QWidget window;
        auto* withKey = new QPushButton(QString::fromUtf8("&نعم"), &window);
        auto* plain = new QPushButton(QString::fromUtf8("نعم"), &window);
        for (QPushButton* b : {withKey, plain}) {
            b->setFixedSize(120, 40);
            b->setFocusPolicy(Qt::NoFocus); // the focus frame would tell the two apart
        }
        plain->move(0, 50);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Compares the pixels of the two buttons, which differ in their text only by the access
        // key, so the images differ only when the underline is drawn.
        auto looksAlike = [&] { return withKey->grab().toImage() == plain->grab().toImage(); };
        QVERIFY(!withKey->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, withKey));
        QVERIFY(looksAlike()); // no underline over the letters' dots
        QTest::keyPress(withKey, Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(withKey->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, withKey));
        QVERIFY(!looksAlike()); // Alt held: the access key shows
        QTest::keyRelease(withKey, Qt::Key_Alt);
        QVERIFY(looksAlike());
        app->setStyleSheet(QString());
        app->setPalette(QPalette());
    }

    // Shows that the wilaya is stored with its trailing blank, and that deleting the row asks no
    // question.
    void establishmentWindow() {
        activate(Form7);
        type(Form7->DBEdit3, "مدرسة");
        Form7->DBComboBox1->setFocus();
        Form7->DBComboBox1->setCurrentIndex(1); // "الشلف " with its blank
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as if
        // the clerk had picked the entry.
        emit Form7->DBComboBox1->activated(1);
        Form7->BitBtn1Click();
        QVERIFY(!Form7->isVisible());
        QCOMPARE(program->scalar("SELECT count(*) FROM INFO"), QStringLiteral("1"));
        // The trailing '|' in the query makes the wilaya's final blank visible to the comparison.
        QCOMPARE(program->scalar("SELECT NomEtab || '|' || Wilaya || '|' FROM INFO"),
                 QStringLiteral("مدرسة|الشلف |"));
        QCOMPARE(TForm7::wilayas().size(), 69);
        QCOMPARE(TForm7::wilayas().at(57), QStringLiteral("المنيعة"));
        // Delete asks nothing; deleting with no row reports the empty-data-set error.
        Form7->BitBtn3Click();
        QCOMPARE(program->scalar("SELECT count(*) FROM INFO"), QStringLiteral("0"));
        // The second delete finds no row. It runs inside guarded, and the last error box must
        // mention an empty dataset.
        guarded([] { Form7->BitBtn3Click(); });
        QVERIFY(program->dialogs.texts("error").last().contains("empty dataset"));
    }

    void digitizationWindowImports() {
        const QString file = program->dir.filePath("eleve.xlsx");
        {
            WorkbookWriter w(file);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve"), QString("nom")});
            // The first id is given as a number and the second as text. Both rows must be stored,
            // with a single warning before the success box.
            w.row(ws, 1, {1881274061661234.0, QString("a")});
            w.row(ws, 2, {QString("123"), QString("b")});
        }
        showWindow(Form11);
        QVERIFY(Form11->ProgressBar1->isVisible());
        program->dialogs.fileNames.enqueue(file);
        Form11->BitBtn1Click();
        // The open dialog starts on the workbooks the import reads, the others still listed.
        QCOMPARE(program->dialogs.shown.first().kind, QStringLiteral("open"));
        QCOMPARE(program->dialogs.shown.first().text, dm->OpenDialog1.filter);
        QCOMPARE(program->dialogs.shown.first().caption, QStringLiteral("*.xlsx"));
        QCOMPARE(program->dialogs.texts("message"),
                 (QStringList{QStringLiteral("تحذير: رقم التعريف أقل من 16 خانة في السجل رقم 1"),
                              QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 2")}));
        QVERIFY(!Form11->ProgressBar1->isVisible() && !Form11->lblProgress->isVisible());
        QCOMPARE(Form11->DBGrid1->model()->rowCount(), 2);
        QCOMPARE(Form11->DBGrid1->dataSource(), Form11->DataSource1);
        // A workbook without the sheet: the error box, nothing written.
        const QString other = program->dir.filePath("other.xlsx");
        {
            WorkbookWriter w(other);
            w.row(w.sheet("Sheet1"), 0, {QString("x")});
        }
        program->dialogs.fileNames.enqueue(other);
        Form11->BitBtn1Click();
        QVERIFY(program->dialogs.texts("error").last().startsWith(
            QStringLiteral("حدث خطأ أثناء الاستيراد: ")));
        // The failed import of the second workbook leaves the two rows of the first in place.
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("2"));
        QVERIFY(!Form11->busy());
    }

    // The import through the window: the grid hears of the new rows a few times, not once for
    // every row (which made a large file slow), while the bar and its percentage still move.
    void digitizationWindowProgressAndGridNotices() {
        const QString file = program->dir.filePath("many.xlsx");
        const int rows = 40;
        {
            WorkbookWriter w(file);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve"), QString("nom")});
            for (int r = 1; r <= rows; ++r)
                w.row(ws, r, {QString::number(1000000000000000LL + r), QString("n%1").arg(r)});
        }
        showWindow(Form11);
        QObject scope; // the counters below are heard only while this test runs
        int resets = 0;
        connect(Form11->DBGrid1->model(), &QAbstractItemModel::modelReset, &scope,
                [&] { ++resets; });
        QList<int> values;
        QStringList labels;
        connect(Form11->ProgressBar1, &QProgressBar::valueChanged, &scope, [&](int v) {
            values.append(v);
            labels.append(Form11->lblProgress->text());
        });
        program->dialogs.fileNames.enqueue(file);
        Form11->BitBtn1Click();
        QCOMPARE(program->dialogs.texts("message").last(),
                 QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 40"));
        QCOMPARE(Form11->DBGrid1->model()->rowCount(), rows);
        // A model reset is what tells the grid of new rows; with 40 rows, fewer than ten resets
        // shows the grid is not told once per row.
        QVERIFY2(resets < 10, qPrintable(QString::number(resets)));
        // Every percentage of the pass is shown (40 rows: each row moves it), in order, with
        // the label beside the bar.
        QCOMPARE(values.size(), rows);
        QCOMPARE(values.last(), 100);
        QVERIFY(std::is_sorted(values.begin(), values.end()));
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(labels[i], QStringLiteral("%1%").arg(values[i]));
    }

    // Through the window, a row that was not stored is named in the end-of-import box, with
    // where the whole list lies; the grid shows the rows that were stored.
    void digitizationWindowNamesRefusedRows() {
        const QString file = program->dir.filePath("refused.xlsx");
        {
            WorkbookWriter w(file);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve"), QString("nom")});
            w.row(ws, 1, {QString("1881274061661234"), QString("a")});
            // A 21-digit id is one over the 20-digit limit. It is the sheet's third row, counting
            // the header, so the box must name row 3.
            w.row(ws, 2, {QString("123456789012345678901"), QString("b")});
        }
        showWindow(Form11);
        program->dialogs.fileNames.enqueue(file);
        Form11->BitBtn1Click();
        QCOMPARE(program->dialogs.texts("message").last(),
                 QStringLiteral("تم استيراد البيانات. عدد السجلات: 1\nلم تحفظ 1 من صفوف "
                                "المصنف:\nالصف 3: رقم التعريف من 21 رقما، وأقصاه 20 "
                                "رقما\nالقائمة الكاملة في الملف:\n") +
                     QDir::toNativeSeparators(program->dir.filePath("import-errors.txt")));
        QCOMPARE(Form11->DBGrid1->model()->rowCount(), 1);
        QVERIFY(QFile::exists(program->dir.filePath("import-errors.txt")));
        QVERIFY(!Form11->busy());
    }

    void digitizationWindowEmptiesAfterItsQuestion() {
        program->sql("INSERT INTO rakmana (ideleve) VALUES ('1234567890123456')");
        showWindow(Form11);
        QVERIFY(!Form11->StatusPanel0->text().isEmpty());
        // Answering No leaves the one row in place, yet the window still closes.
        program->dialogs.answers.enqueue(false);
        Form11->BitBtn2Click();
        QVERIFY(!Form11->isVisible());
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("1"));
        program->dialogs.answers.enqueue(true);
        Form11->BitBtn2Click();
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        QCOMPARE(program->dialogs.texts("confirm").last(),
                 QStringLiteral("هل تريد فعلا تفريغ الجدول\nتفريغ الجدول "));
        // After emptying, the table behind the grid must still be open.
        QVERIFY(dm->FDTable1->active());
        // Cancelling the file dialog does nothing and says nothing.
        const int shown = int(program->dialogs.shown.size());
        Form11->BitBtn1Click();
        // No file name is queued, so the open dialog must be the only box this click records.
        QCOMPARE(program->dialogs.shown.size(), shown + 1); // only the file dialog
        // This button leaves the digitization window for the settings window.
        Form11->BitBtn7Click();
        QVERIFY(Form6->isVisible() && !Form11->isVisible());
    }
};

// Creates the QApplication the slots share and runs each private slot, with init and cleanup
// around it.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
