#include "TestSupport.h"
#include "WorkbookWriter.h"
#include "controls/Beep.h"
#include "controls/DBComboBox.h"
#include "controls/DBEdit.h"
#include "controls/Style.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "digitization/DigitizationImport.h"
#include "program/Forms.h"
#include "record/SwitchButton.h"
#include "record/TForm4.h"
#include "reference/ReferenceWindows.h"
#include "register/TForm3.h"
#include "reports/Reports.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <cmath>

using namespace zarvik;
using namespace zarvik::test;

namespace {

struct Captured : PreviewService {
    QList<PreparedDocument> shown;
    void show(PreparedDocument doc, ReportComponents&) override { shown.append(std::move(doc)); }
};

// What the success panel showed while it stood.
struct PanelSeen {
    QRect geometry;
    QString text;
    QColor background;
};

QColor colourOf(QWidget* w, QPalette::ColorRole role) {
    w->ensurePolished();
    return w->palette().color(role);
}

// Contrast ratio of two colours as the accessibility guidelines measure it (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of a control's edge (two pixels deep) that changes, with a contrast of at least
// 3:1, between its picture without the focus and with it.
double focusFrameChange(const QImage& without, const QImage& with) {
    if (without.size() != with.size() || without.isNull())
        return 0;
    int edge = 0, changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (x >= 2 && x < with.width() - 2 && y >= 2 && y < with.height() - 2)
                continue;
            ++edge;
            if (contrast(without.pixelColor(x, y), with.pixelColor(x, y)) >= 3.0)
                ++changed;
        }
    }
    return edge ? double(changed) / edge : 0;
}

// Groups of lines with ink (dark pixels) separated by at least `gap` blank lines.
int inkGroups(const QImage& image, int gap) {
    int groups = 0, blank = gap;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y).lightnessF() < 0.45;
        if (ink) {
            if (blank >= gap)
                ++groups;
            blank = 0;
        } else {
            ++blank;
        }
    }
    return groups;
}

} // namespace

class TestRecord : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    Captured preview;
    QList<PanelSeen> panels;
    int beeps = 0;

    DataSet* table() const { return dm->BenefisTable; }
    QString value(const char* field) const {
        return table()->fieldByName(QLatin1String(field))->asString();
    }

    void activate() {
        showWindow(Form4);
        QApplication::setActiveWindow(Form4);
        QVERIFY(QTest::qWaitForWindowActive(Form4));
    }
    // The register's Add: a new row, the entries emptied, the switch On, the form's Add off.
    void registerAdd() {
        activate();
        Form4->focusFileNumber();
        Form4->emptyEntries();
        table()->insert();
        Form4->setAccountSwitch(true);
        Form4->setAddEnabled(false);
    }
    // Key presses carrying the text, any script.
    static void keys(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    // Types into an entry as the clerk does and leaves it with Tab.
    void typeAndLeave(QWidget* entry, const QString& text) {
        entry->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(entry->hasFocus());
        if (!text.isEmpty())
            keys(entry, text);
        QTest::keyClick(entry, Qt::Key_Tab);
    }
    void digitization(const QStringList& rows) {
        program->sql("INSERT INTO rakmana (ideleve, nom, prenom, dateN, lieuN, niveau, class) "
                     "VALUES " +
                     rows.join(','));
    }

private slots:
    void init() {
        program = std::make_unique<TestProgram>();
        createForms(program->dir.path());
        preview.shown.clear();
        setPreviewService(&preview);
        panels.clear();
        TForm4::setSuccessPauseHook([this](QWidget* panel) {
            auto* label = panel->findChild<QLabel*>();
            panels.append({panel->geometry(), label ? label->text() : QString(),
                           colourOf(panel, QPalette::Window)});
            QVERIFY(panel->isVisible());
        });
        beeps = 0;
        setBeepHook([this] { ++beeps; });
    }
    void cleanup() {
        qApp->setStyleSheet(QString());
        setBeepHook({});
        TForm4::setSuccessPauseHook({});
        setPreviewService(nullptr);
        destroyForms();
        program.reset();
    }

    void windowAtCreation() {
        QVERIFY(Form4->isWindow());
        QVERIFY(!Form4->parentWidget());
        QCOMPARE(Form4->size(), QSize(1145, 807));
        QCOMPARE(Form4->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(Form4->scSwitch1->state(), SwitchButton::Off);
        QVERIFY(Form4->Image1->isHidden() && Form4->Image2->isHidden());
        QVERIFY(dm->BenefisTableNum_ccp->editMask.isEmpty());
        QCOMPARE(colourOf(Form4->DBEdit1, QPalette::Base),
                 QApplication::palette().color(QPalette::Button));
        QCOMPARE(Form4->DBComboBox1->count(), 5);
        QCOMPARE(Form4->DBComboBox1->itemText(0), QStringLiteral("اولى"));
        QCOMPARE(Form4->DBComboBox1->itemText(4), QStringLiteral("خامسة"));
    }

    // Every entry but the notes passes Enter on to the next control in the tab order.
    void enterWalk() {
        registerAdd();
        const QList<QWidget*> order{
            Form4->DBEdit1,           Form4->DBEdit2,           Form4->DBEdit3,  Form4->DBEdit4,
            Form4->DBEdit5,           Form4->DBEdit6,           Form4->DBEdit8,  Form4->DBEdit15,
            Form4->DBComboBox1,       Form4->DBEdit26,          Form4->DBEdit7,  Form4->DBEdit20,
            Form4->DBEdit21,          Form4->DBEdit16,          Form4->DBEdit10, Form4->DBEdit22,
            Form4->DBLookupComboBox1, Form4->DBLookupComboBox2, Form4->DBEdit11};
        order.first()->setFocus();
        QTRY_VERIFY(order.first()->hasFocus());
        for (int i = 0; i + 1 < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY2(order[i + 1]->hasFocus(), qPrintable(order[i]->objectName()));
        }
        QTest::keyClick(Form4->DBEdit11, Qt::Key_Return);
        QApplication::processEvents();
        QVERIFY(Form4->DBEdit11->hasFocus());
        QCOMPARE(beeps, 0);
    }

    void entryRules() {
        registerAdd();
        // The file number takes digits and signs; a letter beeps and is refused, typed or pasted.
        typeAndLeave(Form4->DBEdit1, "12a");
        QCOMPARE(beeps, 1);
        QCOMPARE(Form4->DBEdit1->text(), QStringLiteral("12"));
        Form4->DBEdit1->setFocus();
        Form4->DBEdit1->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("7x"));
        QTest::keySequence(Form4->DBEdit1, QKeySequence::Paste);
        QCOMPARE(Form4->DBEdit1->text(), QStringLiteral("12"));
        QCOMPARE(beeps, 2);
        // Over-long text is held to the field's width (Nom_B: 20).
        typeAndLeave(Form4->DBEdit3, QString(25, QChar(0x0628)));
        QCOMPARE(value("Nom_B").size(), 20);
        typeAndLeave(Form4->DBComboBox1, QString(45, QChar(0x0628))); // Class_B: 40
        QCOMPARE(value("Class_B").size(), 40);
        // A masked entry left with required positions unfilled is refused and keeps the focus.
        program->dialogs.shown.clear();
        Form4->setAccountSwitch(false); // eight required digits
        typeAndLeave(Form4->DBEdit10, "1234567");
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QTRY_VERIFY(Form4->DBEdit10->hasFocus());
        Form4->DBEdit10->setCursorPosition(7);
        keys(Form4->DBEdit10, "8");
        QTest::keyClick(Form4->DBEdit10, Qt::Key_Tab);
        QTRY_VERIFY(Form4->DBEdit22->hasFocus());
        QCOMPARE(value("Num_ccp"), QStringLiteral("12345678"));
        QCOMPARE(program->dialogs.texts("error").size(), 1);
    }

    // A workbook of the five levels spelled in full imports every pupil, and the look-up fills
    // the form with each one's level and class whole, in boxes wide enough to show them.
    void lookupFillsLongLevelsWhole() {
        const QStringList levels{
            QStringLiteral("السنة الأولى ابتدائي"), QStringLiteral("السنة الثانية ابتدائي"),
            QStringLiteral("السنة الثالثة ابتدائي"), QStringLiteral("السنة الرابعة ابتدائي"),
            QStringLiteral("السنة الخامسة ابتدائي")};
        const QStringList classes{QStringLiteral("1أ/2"), QStringLiteral("2ب/1"),
                                  QStringLiteral("3ج"), QStringLiteral("4أ/10"),
                                  QStringLiteral("5ب/2")};
        const QString path = program->dir.filePath(QStringLiteral("levels.xlsx"));
        {
            WorkbookWriter w(path);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve")});
            for (int i = 0; i < levels.size(); ++i) {
                // Digits 10 to 14 of the identifier are the birth-act key 0000(i + 1).
                const QString id = QStringLiteral("123456789%1%2")
                                       .arg(i + 1, 5, 10, QLatin1Char('0'))
                                       .arg(QStringLiteral("12"));
                w.row(ws, i + 1,
                      {id, QString("nom%1").arg(i), QString("prenom"), QString("ذكر"),
                       QString("05/03/2016 00:00:00"), QVariant(), QVariant(), QVariant(),
                       QVariant(), QString("الجزائر"), levels[i], classes[i]});
            }
            QVERIFY(w.close());
        }
        DigitizationImport importer(*dm);
        const auto r = importer.run(path);
        QCOMPARE(r.rowCount, levels.size());
        QCOMPARE(r.refusedCount(), 0);
        for (int i = 0; i < levels.size(); ++i) {
            registerAdd();
            typeAndLeave(Form4->DBEdit2, QString::number(i + 1));
            QCOMPARE(value("Nom_B"), QStringLiteral("nom%1").arg(i));
            QCOMPARE(value("Class_B"), levels[i]);
            QCOMPARE(Form4->DBComboBox1->currentText(), levels[i]);
            QCOMPARE(value("numclass_B"), classes[i]);
            QCOMPARE(Form4->DBEdit26->text(), classes[i]);
            QCOMPARE(value("DateN_B"), QStringLiteral("05/03/2016"));
            QVERIFY(QFontMetrics(Form4->DBComboBox1->font()).horizontalAdvance(levels[i]) <
                    Form4->DBComboBox1->lineEdit()->width());
            QVERIFY(QFontMetrics(Form4->DBEdit26->font()).horizontalAdvance(classes[i]) <
                    Form4->DBEdit26->width());
            table()->cancel();
        }
    }

    void birthCertificateLookup_data() {
        QTest::addColumn<bool>("existing"); // an existing row passed through, or a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filledFrom"); // the nom of the row used; empty: none
        QTest::addColumn<bool>("invalid");
        QTest::addColumn<QString>("digitizationTable"); // "rows", "empty" or "missing"
        QTest::newRow("123") << false << "123"
                             << "first" << false << "rows";
        QTest::newRow("00123") << false << "00123"
                               << "first" << false << "rows";
        QTest::newRow("blanks around") << false << " 123 "
                                       << "first" << false << "rows";
        QTest::newRow("six digits") << false << "123456"
                                    << "" << false << "rows";
        QTest::newRow("letters") << false << "12a"
                                 << "" << true << "rows";
        QTest::newRow("beyond 32 bits") << false << "2147483648"
                                        << "" << true << "rows";
        QTest::newRow("negative") << false << "-5"
                                  << "" << false << "rows";
        QTest::newRow("short identifiers") << false << "77777"
                                           << "" << false << "rows";
        QTest::newRow("empty") << false << ""
                               << "" << false << "rows";
        QTest::newRow("existing row") << true << "123"
                                      << "first" << false << "rows";
        QTest::newRow("empty table") << false << "123"
                                     << "" << false << "empty";
        QTest::newRow("missing table") << false << "123"
                                       << "" << false << "missing";
    }
    void birthCertificateLookup() {
        QFETCH(bool, existing);
        QFETCH(QString, typed);
        QFETCH(QString, filledFrom);
        QFETCH(bool, invalid);
        QFETCH(QString, digitizationTable);
        const QString longName(30, QChar(0x0646));                        // wider than Nom_B (20)
        digitization({"('12345678900123', 'x', 'x', 'x', 'x', 'x', 'x')", // key 89001
                      QStringLiteral("(' 1234567890012312 ', 'first%1', 'p1', '01/02/2015', "
                                     "'l1', 'ثانية', '2')")
                          .arg(longName),
                      // the same key, later in the table's order
                      "('9999999990012399', 'second', 'p2', '03/04/2016', 'l2', 'اولى', '1')",
                      "('777771', 'short6', 's', 's', 's', 's', 's')",
                      "('77777', 'short5', 's', 's', 's', 's', 's')"});
        if (digitizationTable == "empty")
            program->sql("DELETE FROM rakmana");
        else if (digitizationTable == "missing")
            program->sql("DROP TABLE rakmana");
        // The typed number never reaches the SQL: one fixed statement reads the table.
        SqlTrace trace(dm->NewconnectionConnection->handle());
        if (existing) {
            program->sql("INSERT INTO Benefis (Num_Dosier, Num_EXNais, Nom_B, Prenom_B) "
                         "VALUES (1, '123', 'old', 'old')");
            table()->refresh();
            activate();
            QCOMPARE(table()->state(), DataSet::State::Browse);
            // Merely passing through the entry.
            Form4->DBEdit2->setFocus();
            QTRY_VERIFY(Form4->DBEdit2->hasFocus());
            QTest::keyClick(Form4->DBEdit2, Qt::Key_Tab);
        } else {
            registerAdd();
            Form4->DBEdit3->setFocus();
            keys(Form4->DBEdit3, "kept");
            typeAndLeave(Form4->DBEdit2, typed);
        }
        QTRY_VERIFY(Form4->DBEdit3->hasFocus() || invalid);
        QCOMPARE(program->dialogs.texts("message"),
                 invalid ? QStringList{QStringLiteral("رقم العقد غير صالح.")} : QStringList());
        if (!existing)
            QCOMPARE(Form4->DBEdit2->text(), typed.left(10)); // the entry keeps the text as typed
        QVERIFY(!dm->FDQuery1->active());
        const QStringList reads = trace.matching("SELECT nom");
        QCOMPARE(reads, (!invalid && !typed.trimmed().isEmpty() && digitizationTable != "missing")
                            ? QStringList{"SELECT nom, prenom, dateN, lieuN, niveau, class, "
                                          "ideleve FROM rakmana"}
                            : QStringList());
        if (filledFrom.isEmpty()) {
            QCOMPARE(value("Nom_B"), QStringLiteral("kept"));
            QVERIFY(value("numidscol").isEmpty());
            return;
        }
        QCOMPARE(table()->state(), existing ? DataSet::State::Edit : DataSet::State::Insert);
        QCOMPARE(value("Nom_B"), (filledFrom + longName).left(20));
        QCOMPARE(Form4->DBEdit3->text(), value("Nom_B"));
        QCOMPARE(value("Prenom_B"), QStringLiteral("p1"));
        QCOMPARE(value("DateN_B"), QStringLiteral("01/02/2015"));
        QCOMPARE(value("LieuN_B"), QStringLiteral("l1"));
        QCOMPARE(value("Class_B"), QStringLiteral("ثانية"));
        QCOMPARE(value("numclass_B"), QStringLiteral("2"));
        QCOMPARE(value("numidscol"), QStringLiteral("1234567890012312"));
    }

    void identityChecks_data() {
        QTest::addColumn<bool>("guardian");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("school 16") << false << "1234567890123456" << true;
        QTest::newRow("school 15") << false << "123456789012345" << false;
        QTest::newRow("school empty") << false << "" << false;
        QTest::newRow("guardian 18") << true << "123456789012345678" << true;
        QTest::newRow("guardian 16") << true << "1234567890123456" << false;
    }
    void identityChecks() {
        QFETCH(bool, guardian);
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        registerAdd();
        DBEdit* entry = guardian ? Form4->DBEdit21 : Form4->DBEdit16;
        QWidget* next = guardian ? static_cast<QWidget*>(Form4->DBEdit16) : Form4->DBEdit10;
        typeAndLeave(entry, typed);
        QTRY_VERIFY(next->hasFocus()); // the focus moves on either way
        const QString warning =
            QString::fromUtf8("⚠ الرقم التعريفي يجب أن يكون %1 رقمًا ويتكوّن من أرقام فقط.")
                .arg(guardian ? 18 : 16);
        QCOMPARE(program->dialogs.texts("warning"), passes ? QStringList() : QStringList{warning});
        QCOMPARE(colourOf(entry, QPalette::Base),
                 passes ? QColor(230, 255, 230) : QColor(230, 230, 255));
        QCOMPARE(colourOf(entry, QPalette::Text), passes ? QColor(Qt::black) : QColor(Qt::red));
        QCOMPARE(entry->text().remove('_'), typed); // the value stays
    }

    void accountSwitch() {
        QLineEdit* entry = Form4->DBEdit10;
        const QColor window = colourOf(entry, QPalette::Base);
        // Off while Off: nothing runs.
        Form4->setAccountSwitch(false);
        QVERIFY(dm->BenefisTableNum_ccp->editMask.isEmpty());
        QVERIFY(Form4->Image1->isHidden() && Form4->Image2->isHidden());
        QCOMPARE(colourOf(entry, QPalette::Base), window);
        // On: ten digits, the cheque.
        Form4->setAccountSwitch(true);
        QCOMPARE(dm->BenefisTableNum_ccp->editMask, QStringLiteral("!0000000000"));
        QVERIFY(!Form4->Image2->isHidden() && Form4->Image1->isHidden());
        QCOMPARE(colourOf(entry, QPalette::Base), QColor(245, 245, 196));
        QCOMPARE(Form4->DBEdit10->mask().length(), 10);
        QCOMPARE(entry->text().size(), 10);
        // On while On: nothing runs.
        dm->BenefisTableNum_ccp->editMask = QStringLiteral("!0");
        Form4->setAccountSwitch(true);
        QCOMPARE(dm->BenefisTableNum_ccp->editMask, QStringLiteral("!0"));
        // Off: eight digits, the card; On again: the cheque over the card.
        Form4->scSwitch1->click();
        QCOMPARE(dm->BenefisTableNum_ccp->editMask, QStringLiteral("!00000000"));
        QVERIFY(Form4->Image2->isHidden() && !Form4->Image1->isHidden());
        QCOMPARE(colourOf(entry, QPalette::Base), QColor(240, 165, 146));
        QCOMPARE(Form4->DBEdit10->mask().length(), 8);
        Form4->scSwitch1->click();
        QVERIFY(!Form4->Image2->isHidden() && !Form4->Image1->isHidden());
        QCOMPARE(Form4->Image2->geometry(), Form4->Image1->geometry());
        QVERIFY(Form4->children().indexOf(Form4->Image2) >
                Form4->children().indexOf(Form4->Image1));
    }

    void confirmAndExit() {
        QSignalSpy closed(Form4, &TForm4::closed);
        registerAdd();
        // A file number of blanks: the error box, nothing stored, the row still pending.
        typeAndLeave(Form4->DBEdit3, "name");
        Form4->DBEdit1->setText("   ");
        Form4->BitBtn3->click();
        QCOMPARE(program->dialogs.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(program->dialogs.shown.last().text, QStringLiteral("لا يمكن ترك الخانة فارغة"));
        QCOMPARE(program->dialogs.shown.last().caption, QStringLiteral("خطأ"));
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QVERIFY(panels.isEmpty());
        // Confirm: stored, Add back, money green, the panel; twice in a row the same.
        typeAndLeave(Form4->DBEdit1, "5");
        for (int i = 1; i <= 2; ++i) {
            Form4->BitBtn3->click();
            QCOMPARE(panels.size(), i);
            QCOMPARE(table()->state(), DataSet::State::Browse);
            QVERIFY(Form4->BitBtn2->isEnabled());
        }
        QCOMPARE(program->scalar("SELECT count(*) || ':' || Num_Dosier || Nom_B FROM Benefis"),
                 QStringLiteral("1:5name"));
        QCOMPARE(panels.last().text, QString::fromUtf8("✔ تم الحفظ بنجاح!"));
        QCOMPARE(panels.last().background, QColor(192, 220, 192));
        QCOMPARE(colourOf(Form4->DBEdit1, QPalette::Base), QColor(192, 220, 192));
        QVERIFY(!Form4->findChild<QFrame*>("SuccessPanel")); // it never outlives the call
        // Exit right after a confirm: nothing to cancel; the window closes.
        Form4->BitBtn4->click();
        QVERIFY(!Form4->isVisible());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("1"));
        // Exit on a new row: the row disappears.
        registerAdd();
        typeAndLeave(Form4->DBEdit1, "6");
        Form4->BitBtn4->click();
        QCOMPARE(table()->state(), DataSet::State::Browse);
        QCOMPARE(table()->recordCount(), 1);
        QCOMPARE(closed.size(), 2);
        // The close box: the new row stays pending.
        registerAdd();
        typeAndLeave(Form4->DBEdit1, "7");
        Form4->close();
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QCOMPARE(value("Num_Dosier"), QStringLiteral("7"));
        QCOMPARE(closed.size(), 3);
    }

    // A trigger that another tool adds while the form is open refuses the row, or swallows it
    // and stores nothing: either way an error, and no success panel.
    void refusedPost_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << "SELECT RAISE(ABORT, 'refused');"
                                 << "refused";
        QTest::newRow("swallowed") << "SELECT RAISE(IGNORE);"
                                   << "inserted [0] instead of [1]";
    }
    void refusedPost() {
        QFETCH(QString, action);
        QFETCH(QString, error);
        program->sql("CREATE TRIGGER refuse BEFORE INSERT ON Benefis WHEN NEW.Num_Dosier = 666 "
                     "BEGIN " +
                     action + " END");
        registerAdd();
        typeAndLeave(Form4->DBEdit1, "666");
        Form4->BitBtn3->click();
        QCOMPARE(program->dialogs.texts("error").size(), 1);
        QVERIFY2(program->dialogs.texts("error")[0].contains(error),
                 qPrintable(program->dialogs.texts("error")[0]));
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QVERIFY(!Form4->BitBtn2->isEnabled());
        QVERIFY(panels.isEmpty());
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("0"));
    }

    // Add after an unconfirmed correction stores the correction, never the emptied entries.
    void addAfterUnconfirmedCorrection() {
        registerAdd();
        typeAndLeave(Form4->DBEdit1, "1");
        typeAndLeave(Form4->DBEdit3, "first");
        Form4->BitBtn3->click();
        Form4->DBEdit3->setFocus();
        Form4->DBEdit3->selectAll();
        keys(Form4->DBEdit3, "fixed"); // typed, not yet left
        QCOMPARE(table()->state(), DataSet::State::Edit);
        Form4->BitBtn2->click();
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QCOMPARE(
            program->scalar("SELECT count(*) || ':' || Num_Dosier || ':' || Nom_B FROM Benefis"),
            QStringLiteral("1:1:fixed"));
        for (QLineEdit* e : {Form4->DBEdit1, Form4->DBEdit3})
            QVERIFY(e->text().isEmpty());
        QVERIFY(!Form4->BitBtn2->isEnabled());
        QCOMPARE(colourOf(Form4->DBEdit1, QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(Form4->scSwitch1->state(), SwitchButton::On); // left as it was
    }

    void printShownRow_data() {
        QTest::addColumn<QString>("document");
        QTest::newRow("model 01") << "N1";
        QTest::newRow("model 02") << "N2";
    }
    void printShownRow() {
        QFETCH(QString, document);
        QAction* entry = document == "N1" ? Form4->N1 : Form4->N2;
        program->sql("INSERT INTO Benefis (Num_Dosier, Nom_B) VALUES (1, 'alpha'), (2, 'beta'), "
                     "(3, 'gamma')");
        table()->refresh();
        table()->setRecNo(2);
        activate();
        // A correction being typed: printed as shown, stored nowhere.
        Form4->DBEdit3->setFocus();
        Form4->DBEdit3->selectAll();
        keys(Form4->DBEdit3, "betaX");
        entry->trigger();
        QCOMPARE(preview.shown.size(), 1);
        QCOMPARE(preview.shown[0].pages.size(), 1);
        const QString page = preview.shown[0].texts(0).join('|');
        QVERIFY2(page.contains("betaX"), qPrintable(page));
        QVERIFY(!page.contains("alpha") && !page.contains("gamma"));
        QCOMPARE(table()->recNo(), 2);
        QCOMPARE(table()->state(), DataSet::State::Edit);
        QCOMPARE(program->scalar("SELECT Nom_B FROM Benefis WHERE Num_Dosier = 2"),
                 QStringLiteral("beta"));
        // A new row not yet stored: its values, and nothing stored.
        registerAdd();
        typeAndLeave(Form4->DBEdit3, "delta");
        entry->trigger();
        QCOMPARE(preview.shown.size(), 2);
        QCOMPARE(preview.shown[1].pages.size(), 1);
        QVERIFY(preview.shown[1].texts(0).join('|').contains("delta"));
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QCOMPARE(program->scalar("SELECT count(*) FROM Benefis"), QStringLiteral("3"));
    }

    void printMenu() {
        activate();
        // Left click: the menu at the pointer; right click: the same menu as context menu.
        Form4->BitBtn5->click();
        QVERIFY(Form4->PopupMenu1->isVisible());
        Form4->PopupMenu1->hide();
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5),
                                Form4->BitBtn5->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(Form4->BitBtn5, &right);
        QVERIFY(Form4->PopupMenu1->isVisible());
        Form4->PopupMenu1->hide();
        QCOMPARE(Form4->PopupMenu1->actions(), (QList<QAction*>{Form4->N1, Form4->N2}));
        for (QAction* a : Form4->PopupMenu1->actions())
            QVERIFY(!a->icon().isNull() && !a->toolTip().isEmpty());
    }

    // The print menu hangs centred below the point where it opens, by a left click at the
    // pointer as by a right click.
    void printMenuCentredOnThePoint() {
        activate();
        const QPoint point = Form4->screen()->availableGeometry().center();
        emit Form4->BitBtn5->customContextMenuRequested(Form4->BitBtn5->mapFromGlobal(point));
        QMenu* menu = Form4->PopupMenu1;
        QVERIFY(menu->isVisible());
        const QRect r = menu->geometry();
        menu->hide();
        QVERIFY2(qAbs(r.center().x() - point.x()) <= 1,
                 qPrintable(QStringLiteral("menu %1..%2, point %3")
                                .arg(r.left())
                                .arg(r.right())
                                .arg(point.x())));
        QCOMPARE(r.top(), point.y());
    }

    // After the register's Add the masked entries show their guides, not an empty box.
    void maskGuidesAfterTheRegistersAdd() {
        activate();
        Form3->BitBtn1Click();
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QCOMPARE(Form4->DBEdit5->text(), QStringLiteral("__/__/____"));
        QCOMPARE(Form4->DBEdit16->text(), QString(16, QLatin1Char('_')));
        QCOMPARE(Form4->DBEdit10->text(), QString(10, QLatin1Char('_'))); // switch On: ten
        QVERIFY(Form4->DBEdit1->text().isEmpty());
        // Nothing is written by showing the guides: typing the date writes the date alone.
        Form4->DBEdit5->setFocus();
        QTRY_VERIFY(Form4->DBEdit5->hasFocus());
        Form4->DBEdit5->setCursorPosition(0);
        keys(Form4->DBEdit5, "05032016");
        QCOMPARE(Form4->DBEdit5->text(), QStringLiteral("05/03/2016"));
        QVERIFY(!Form4->DBEdit16->isModified() && !Form4->DBEdit10->isModified());
    }

    // Every control that takes the focus shows it, on the form's own colours: the entries, the
    // lists, the pick lists, the "+" buttons and the command buttons.
    void focusVisibleOnEveryControl() {
        QVERIFY(applyVisualStyle(*qApp));
        registerAdd();
        Form4->setAddEnabled(true);
        QList<QWidget*> controls;
        for (QWidget* w : Form4->findChildren<QWidget*>()) {
            if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(Form4) || !w->isEnabled())
                continue;
            if (qobject_cast<QComboBox*>(w->parentWidget()) || w->window() != Form4)
                continue; // a combo box's own line shows the focus through its box
            controls.append(w);
        }
        QVERIFY(controls.contains(Form4->DBLookupComboBox1));
        QVERIFY(controls.contains(Form4->DBLookupComboBox2));
        QVERIFY(controls.contains(Form4->BitBtn1) && controls.contains(Form4->BitBtn6));
        QVERIFY(controls.contains(Form4->BitBtn3) && controls.contains(Form4->BitBtn5));
        for (QWidget* w : controls) {
            QWidget* elsewhere = w == Form4->DBEdit11 ? Form4->DBEdit3 : Form4->DBEdit11;
            elsewhere->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(elsewhere->hasFocus());
            const QImage without = w->grab().toImage();
            w->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(w->hasFocus());
            const QImage with = w->grab().toImage();
            const double share = focusFrameChange(without, with);
            QVERIFY2(
                share >= 0.9,
                qPrintable(
                    QStringLiteral("%1: %2 of the edge changes").arg(w->objectName()).arg(share)));
        }
        qApp->setStyleSheet(QString());
    }

    // The level list's rows leave room above and below their letters, so that one row's tails
    // never touch the next row's dots: the open list shows every row apart from its neighbours.
    void levelListRowsStandApart() {
        QVERIFY(applyVisualStyle(*qApp));
        activate();
        QComboBox* box = Form4->DBComboBox1;
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(QModelIndex()); // no highlighted row
        const QImage rows = view->viewport()->grab().toImage();
        const QFontMetrics fm(view->font());
        for (int i = 0; i < box->count(); ++i) {
            const int pitch = view->visualRect(view->model()->index(i, 0)).height();
            const int ink = fm.tightBoundingRect(box->itemText(i)).height();
            QVERIFY2(pitch >= ink + 8, qPrintable(QStringLiteral("%1: row %2 px, letters %3 px")
                                                      .arg(box->itemText(i))
                                                      .arg(pitch)
                                                      .arg(ink)));
        }
        box->hidePopup();
        QCOMPARE(inkGroups(rows, 3), box->count());
        qApp->setStyleSheet(QString());
    }

    // The "+" buttons show the reference windows without blocking; the pick lists show what
    // those windows store.
    void plusButtons() {
        activate();
        QCOMPARE(Form4->BitBtn1->toolTip(), QStringLiteral("إضافة فئة جديدة"));
        QCOMPARE(Form4->BitBtn6->toolTip(), QStringLiteral("إضافة مؤسسة مستقبلة جديدة"));
        Form4->BitBtn1->click();
        Form4->BitBtn6->click();
        QVERIFY(Form5->isVisible() && Form9->isVisible() && Form4->isVisible());
        QCOMPARE(Form4->DBLookupComboBox1->count(), 0);
        DataSet* categories = dm->CategorieTable;
        categories->insert();
        categories->fieldByName("Categ")->setAsString(QStringLiteral("يتيم"));
        categories->post();
        QCOMPARE(Form4->DBLookupComboBox1->count(), 1);
        QCOMPARE(Form4->DBLookupComboBox1->itemText(0), QStringLiteral("يتيم"));
    }

    // The register's commands open the form: Add on a new row with the switch On and the focus
    // in the file number, Edit on the current row; Add waits for a confirm; closing the form
    // gives the register its buttons back.
    void openedByTheRegister() {
        program->sql("INSERT INTO Benefis (Num_Dosier, Nom_B) VALUES (1, 'alpha')");
        table()->refresh();
        showWindow(Form3);
        Form3->BitBtn1->click();
        QVERIFY(Form4->isVisible());
        QCOMPARE(table()->state(), DataSet::State::Insert);
        QCOMPARE(Form4->scSwitch1->state(), SwitchButton::On);
        QVERIFY(!Form4->BitBtn2->isEnabled());
        QVERIFY(!Form3->BitBtn2->isEnabled());
        QApplication::setActiveWindow(Form4);
        QTRY_VERIFY(Form4->DBEdit1->hasFocus());
        Form4->close();
        QVERIFY(Form3->BitBtn2->isEnabled() && Form3->BitBtn3->isEnabled() &&
                Form3->BitBtn6->isEnabled());
        QCOMPARE(table()->state(), DataSet::State::Insert); // the close box cancels nothing
        Form3->BitBtn6->click();
        Form4->setAddEnabled(true);
        Form4->setAccountSwitch(false);
        Form3->BitBtn2->click(); // Edit: the switch stays as it was
        QVERIFY(Form4->isVisible() && !Form4->BitBtn2->isEnabled());
        QCOMPARE(table()->state(), DataSet::State::Edit);
        QCOMPARE(Form4->DBEdit3->text(), QStringLiteral("alpha"));
        QCOMPARE(Form4->scSwitch1->state(), SwitchButton::Off);
    }

    void successPanelPlace_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size") << QSize(1145, 807);
        QTest::newRow("resized") << QSize(1600, 1000);
    }
    void successPanelPlace() {
        QFETCH(QSize, size);
        activate();
        Form4->resize(size);
        QTRY_COMPARE(Form4->size(), size);
        Form4->ShowCustomSuccessMsg("x");
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels[0].geometry, QRect(10, size.height() - 60, 300, 50));
        // The controls and their fonts follow the design in proportion.
        const qreal sx = size.width() / 1145.0, sy = size.height() / 807.0;
        QCOMPARE(Form4->BitBtn3->x(), qRound(968 * sx));
        QCOMPARE(Form4->BitBtn3->height(), qRound((178 + 140) * sy) - qRound(178 * sy));
        QCOMPARE(Form4->BitBtn3->font().pointSizeF(), 20 * std::min(sx, sy));
    }

    // On each of the usual screens the form opens whole: its frame inside the available area,
    // scaled in the design's proportions where the design does not fit, every control and the
    // success panel inside the window.
    void fitsTheScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QMargins>("frame");
        for (const QSize s :
             {QSize(1024, 768), QSize(1280, 720), QSize(1366, 768), QSize(1920, 1080)}) {
            const QByteArray name =
                QByteArray::number(s.width()) + 'x' + QByteArray::number(s.height());
            QTest::newRow(name + " framed") << s << QMargins(4, 32, 4, 4);
            QTest::newRow(name + " bare") << s << QMargins();
        }
    }
    void fitsTheScreen() {
        QFETCH(QSize, screen);
        QFETCH(QMargins, frame);
        const QRect area(QPoint(0, 0), screen);
        const QSize design(1145, 807);
        const QRect g = fittedGeometry(design, area, frame);
        QVERIFY2(area.contains(g.marginsAdded(frame)), "the frame lies outside the screen");
        if (design.width() + frame.left() + frame.right() <= screen.width() &&
            design.height() + frame.top() + frame.bottom() <= screen.height()) {
            QCOMPARE(g.size(), design);
        } else {
            // Scaled down to the room, in proportion (within a pixel of rounding).
            QVERIFY(g.width() == screen.width() - frame.left() - frame.right() ||
                    g.height() == screen.height() - frame.top() - frame.bottom());
            QVERIFY(std::abs(g.width() * 807.0 / 1145.0 - g.height()) <= 1.5);
        }
        activate();
        Form4->resize(g.size());
        QTRY_COMPARE(Form4->size(), g.size());
        const QRect inside = Form4->rect();
        for (QWidget* w : Form4->findChildren<QWidget*>()) {
            if (w->isWindow() || !w->isVisibleTo(Form4))
                continue;
            const QRect r(w->mapTo(Form4, QPoint(0, 0)), w->size());
            QVERIFY2(inside.contains(r), qPrintable(w->objectName()));
        }
        Form4->ShowCustomSuccessMsg(QString::fromUtf8("✔ تم الحفظ بنجاح!"));
        QCOMPARE(panels.size(), 1);
        QVERIFY(inside.contains(panels[0].geometry));
    }

    // The form is placed by the fit when it opens on a screen smaller than its design.
    void opensFitted() {
        const QRect area = Form4->screen()->availableGeometry();
        Form4->resize(1145, 807);
        activate();
        QVERIFY(area.contains(Form4->frameGeometry()));
        if (area.width() < 1145 || area.height() < 807)
            QVERIFY(Form4->width() < 1145);
    }
};

QTEST_MAIN(TestRecord)
#include "tst_record.moc"
