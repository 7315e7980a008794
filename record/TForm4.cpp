#include "record/TForm4.h"

#include "controls/DBComboBox.h"
#include "controls/DBEdit.h"
#include "controls/EnterWalk.h"
#include "controls/MaskEngine.h"
#include "controls/Pictures.h"
#include "controls/WindowKit.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "record/ProportionalScaler.h"
#include "record/SwitchButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QToolButton>

#include <algorithm>

namespace zarvik {

namespace {

const QColor kMoneyGreen(192, 220, 192);
const QColor kPassBackground(230, 255, 230);
const QColor kFailBackground(230, 230, 255);
const QColor kAccountOn(245, 245, 196);
const QColor kAccountOff(240, 165, 146);

const char* const kLookupSql =
    "SELECT nom, prenom, dateN, lieuN, niveau, class, ideleve FROM rakmana";

std::function<void(QWidget*)>& pauseHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

QString rgb(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool digitizationTableExists(Connection* c) {
    Statement st(c->handle(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                             "name = 'rakmana' COLLATE NOCASE"));
    return st.step();
}

} // namespace

QString ExtractContract(const QString& ideleve) {
    const QString id = ideleve.trimmed();
    const qsizetype n = id.size();
    return n >= 7 ? id.mid(n - 7, 5) : QString();
}

QString birthActSearchKey(const QString& typed, bool* ok) {
    *ok = true;
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    qint64 n = 0;
    try {
        n = Field::parseInteger(t).toLongLong();
    } catch (const DatabaseError&) {
        *ok = false;
        return {};
    }
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(5, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// ---------------------------------------------------------------- building the window

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("إستمارة المعلومات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    resize(kDesignWidth, kDesignHeight);
    build();
    bindEntries();
    ResizeKit1 = new ProportionalScaler(this, QSize(kDesignWidth, kDesignHeight));
    ResizeKit1->takeDesign();
    centreOnScreen(this);
}

TForm4::~TForm4() = default;

void TForm4::build() {
    const QFont labelFont = windowsFont(QStringLiteral("Tahoma"), 12, true);
    const QFont entryFont = windowsFont(QStringLiteral("Tahoma"), 12);
    const QFont buttonFont = windowsFont(QStringLiteral("Tahoma"), 16, true);

    // The regions, as the clerk reads them: the title band across the top, the identification
    // band below it, the command column along the right edge, the field area in the rest.
    // Places are given from the left edge; the window reads right to left.
    auto band = [this](const char* name, const QRect& r, const QString& style) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setGeometry(r);
        f->setStyleSheet(QStringLiteral("QFrame#%1 { %2 }").arg(QLatin1String(name), style));
        return f;
    };
    Panel1 = band("Panel1", QRect(0, 0, kDesignWidth, 49),
                  QStringLiteral("background-color: rgb(61, 122, 184); border: none;"));
    Label1 =
        makeLabel(Panel1, QStringLiteral("Label1"), QStringLiteral("استمارة المعلومات"),
                  windowsFont(QStringLiteral("Tahoma"), 20, true), QRect(0, 0, kDesignWidth, 49));
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    Panel2 = band("Panel2", QRect(0, 49, 960, 56),
                  QStringLiteral("background-color: rgb(226, 234, 242); border: none; "
                                 "border-bottom: 1px solid rgb(159, 179, 196);"));
    Panel3 = band("Panel3", QRect(960, 49, 185, kDesignHeight - 49),
                  QStringLiteral("background-color: rgb(214, 225, 234); border: none; "
                                 "border-left: 1px solid rgb(159, 179, 196);"));

    auto label = [&](QWidget* parent, const char* name, const QString& text, const QRect& r) {
        return makeLabel(parent, QLatin1String(name), text, labelFont, r,
                         Qt::AlignRight | Qt::AlignVCenter);
    };
    auto edit = [&](QWidget* parent, const char* name, const QRect& r, bool leftToRight = false) {
        auto* e = new DBEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setFont(entryFont);
        e->setGeometry(r);
        if (leftToRight)
            e->setLayoutDirection(Qt::LeftToRight);
        return e;
    };

    // --- identification band: file number (right), birth-certificate number (left)
    label(Panel2, "Label2", QStringLiteral("رقم الملف"), QRect(800, 12, 150, 32));
    DBEdit1 = edit(Panel2, "DBEdit1", QRect(610, 12, 180, 32));
    label(Panel2, "Label3", QStringLiteral("رقم شهادة الميلاد"), QRect(300, 12, 190, 32));
    DBEdit2 = edit(Panel2, "DBEdit2", QRect(90, 12, 200, 32), true);

    // --- the field area: ten lines, each a right-hand and a left-hand pair
    const int top = 105 + 16;
    const int pitch = 67;
    auto lineY = [&](int line) { return top + (line - 1) * pitch; };
    const int h = 32;
    auto rightPair = [&](int line, const char* labelName, const QString& text) {
        label(this, labelName, text, QRect(790, lineY(line), 160, h));
        return QRect(520, lineY(line), 260, h);
    };
    auto leftPair = [&](int line, const char* labelName, const QString& text) {
        label(this, labelName, text, QRect(330, lineY(line), 170, h));
        return QRect(30, lineY(line), 290, h);
    };

    DBEdit3 = edit(this, "DBEdit3", rightPair(1, "Label4", QStringLiteral("لقب التلميذ")));
    DBEdit4 = edit(this, "DBEdit4", leftPair(1, "Label5", QStringLiteral("اسم التلميذ")));
    DBEdit5 = edit(this, "DBEdit5", rightPair(2, "Label6", QStringLiteral("تاريخ الميلاد")), true);
    DBEdit6 = edit(this, "DBEdit6", leftPair(2, "Label7", QStringLiteral("مكان الميلاد")));
    DBEdit8 = edit(this, "DBEdit8", rightPair(3, "Label8", QStringLiteral("اسم الأب")));
    DBEdit15 = edit(this, "DBEdit15", leftPair(3, "Label9", QStringLiteral("لقب واسم الأم")));

    DBComboBox1 = new DBComboBox(this);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setFont(entryFont);
    DBComboBox1->setGeometry(rightPair(4, "Label10", QStringLiteral("المستوى")));
    DBComboBox1->addItems({QStringLiteral("اولى"), QStringLiteral("ثانية"), QStringLiteral("ثالثة"),
                           QStringLiteral("رابعة"), QStringLiteral("خامسة")});
    DBEdit26 = edit(this, "DBEdit26", leftPair(4, "Label11", QStringLiteral("القسم")));
    DBEdit7 = edit(this, "DBEdit7", rightPair(5, "Label12", QStringLiteral("لقب الوصي")));
    DBEdit20 = edit(this, "DBEdit20", leftPair(5, "Label13", QStringLiteral("اسم الوصي")));

    // Lines 6 and 7 hold one long label and one entry each.
    label(this, "Label14", QStringLiteral("رقم التعريف الوطني للولي / الوصي"),
          QRect(600, lineY(6), 350, h));
    DBEdit21 = edit(this, "DBEdit21", QRect(300, lineY(6), 290, h), true);
    label(this, "Label15", QStringLiteral("رقم التعريف المدرسي للتلميذ"),
          QRect(600, lineY(7), 350, h));
    DBEdit16 = edit(this, "DBEdit16", QRect(300, lineY(7), 290, h), true);

    // Line 8, right to left: the label, the switch, the key, "/", the account number; further
    // left the two guide pictures in one place, the cheque on top of the card.
    const int y8 = lineY(8);
    label(this, "Label16", QStringLiteral("رقم الحساب البريدي"), QRect(790, y8, 160, h));
    scSwitch1 = new SwitchButton(this);
    scSwitch1->setObjectName(QStringLiteral("scSwitch1"));
    scSwitch1->setGeometry(722, y8 + 3, 58, 26);
    DBEdit22 = edit(this, "DBEdit22", QRect(660, y8, 50, h), true);
    makeLabel(this, QStringLiteral("Label17"), QStringLiteral("/"), labelFont,
              QRect(640, y8, 20, h));
    DBEdit10 = edit(this, "DBEdit10", QRect(460, y8, 180, h), true);
    auto picture = [&](const char* name, const QString& which) {
        auto* img = new QLabel(this);
        img->setObjectName(QLatin1String(name));
        img->setGeometry(250, y8 - 10, 153, 51);
        img->setPixmap(guidePicture(which, QSize(306, 102)));
        img->setScaledContents(true);
        img->hide();
        return img;
    };
    Image1 = picture("Image1", QStringLiteral("card"));
    Image2 = picture("Image2", QStringLiteral("cheque"));
    Image2->raise();

    // Line 9: the two pick lists, each followed (to its left) by its "+" button.
    auto plus = [&](const char* name, const QString& hint, const QRect& r) {
        QToolButton* b =
            bitButton(this, QLatin1String(name), QString(), QStringLiteral("add"), labelFont, r);
        b->setIconSize(QSize(22, 22));
        b->setToolTip(hint);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    auto lookup = [&](const char* name, const QRect& r) {
        auto* c = new DBLookupComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setFont(entryFont);
        c->setGeometry(r);
        return c;
    };
    const int y9 = lineY(9);
    label(this, "Label18", QString::fromUtf8("الفئـــــة"), QRect(790, y9, 160, h));
    DBLookupComboBox1 = lookup("DBLookupComboBox1", QRect(560, y9, 220, h));
    BitBtn1 = plus("BitBtn1", QStringLiteral("إضافة فئة جديدة"), QRect(520, y9, 34, h));
    label(this, "Label19", QStringLiteral("المؤسسة المستقبلة"), QRect(330, y9, 170, h));
    DBLookupComboBox2 = lookup("DBLookupComboBox2", QRect(70, y9, 250, h));
    BitBtn6 = plus("BitBtn6", QStringLiteral("إضافة مؤسسة مستقبلة جديدة"), QRect(30, y9, 34, h));

    label(this, "Label20", QStringLiteral("ملاحظات"), QRect(790, lineY(10), 160, h));
    DBEdit11 = edit(this, "DBEdit11", QRect(330, lineY(10), 450, h));

    // --- the command column
    auto command = [&](const char* name, const QString& caption, const QString& pic,
                       const QFont& font, const QRect& r) {
        QToolButton* b = bitButton(this, QLatin1String(name), caption, pic, font, r);
        b->setFocusPolicy(Qt::StrongFocus); // a click leaves the entry first, writing it
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    const int x = 960 + 8;
    BitBtn2 = command("BitBtn2", QStringLiteral("إضافة"), QStringLiteral("add"), buttonFont,
                      QRect(x, 70, 169, 93));
    BitBtn3 = command("BitBtn3", QStringLiteral("تأكيد"), QStringLiteral("confirm"),
                      windowsFont(QStringLiteral("Tahoma"), 20, true), QRect(x, 178, 169, 140));
    BitBtn5 =
        command("BitBtn5", QStringLiteral("الاستمارة"), QStringLiteral("print"),
                windowsFont(QStringLiteral("Times New Roman"), 16, true), QRect(x, 333, 169, 88));
    BitBtn5->setCursor(Qt::ArrowCursor);
    BitBtn4 = command("BitBtn4", QStringLiteral("خروج"), QStringLiteral("exit"), buttonFont,
                      QRect(x, kDesignHeight - 69 - 16, 169, 69));
    for (QToolButton* b : {BitBtn2, BitBtn3, BitBtn5, BitBtn4})
        b->setIconSize(QSize(40, 40));

    // --- the print menu
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setToolTipsVisible(true);
    PopupMenu1->setFont(windowsFont(QStringLiteral("Tahoma"), 10));
    N1 = PopupMenu1->addAction(pictureIcon(QStringLiteral("print"), 32),
                               QStringLiteral("&طباعة (النموذج رقم 01)"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setToolTip(QStringLiteral("طباعة الاستمارة كاملة بشكل عادي كما جاء في النموذج الرسمي"));
    N2 = PopupMenu1->addAction(pictureIcon(QStringLiteral("form"), 32),
                               QStringLiteral("&طباعة مخصصة (نموذج 02)"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setToolTip(
        QStringLiteral("طباعة الجزء العلوي المخصص لمعلومات التلميذ في مطبوع استمارة مسلمة من قبل"));
    for (QAction* a : {N1, N2})
        a->setStatusTip(a->toolTip());
    BitBtn5->setContextMenuPolicy(Qt::CustomContextMenu);

    // --- the tab order
    QWidget* order[] = {DBEdit1,  DBEdit2,           DBEdit3,           DBEdit4,     DBEdit5,
                        DBEdit6,  DBEdit8,           DBEdit15,          DBComboBox1, DBEdit26,
                        DBEdit7,  DBEdit20,          DBEdit21,          DBEdit16,    DBEdit10,
                        DBEdit22, DBLookupComboBox1, DBLookupComboBox2, DBEdit11,    BitBtn1,
                        BitBtn6,  BitBtn2,           BitBtn3,           BitBtn4,     BitBtn5};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    // Enter walks as Tab does, in every entry but the notes.
    for (QWidget* w : order) {
        if (w == DBEdit11)
            break; // the notes take Enter as nothing; the buttons after it are not entries
        enterMovesFocus(w);
    }

    // --- the file number starts in the button face; the account number in the window colour
    setColours(DBEdit1, QApplication::palette().color(QPalette::Active, QPalette::Button));

    // --- events
    connect(DBEdit2, &DBEdit::exited, this, [this] { guarded([this] { DBEdit2Exit(); }); });
    connect(DBEdit16, &DBEdit::exited, this, [this] { guarded([this] { DBEdit16Exit(); }); });
    connect(DBEdit21, &DBEdit::exited, this, [this] { guarded([this] { DBEdit21Exit(); }); });
    connect(scSwitch1, &SwitchButton::changeState, this,
            [this] { guarded([this] { scSwitch1ChangeState(); }); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn4Click(); }); });
    connect(BitBtn5, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn5Click(); }); });
    connect(BitBtn5, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { openPrintMenu(BitBtn5->mapToGlobal(p)); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn6, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn6Click(); }); });
    connect(N1, &QAction::triggered, this, [this] { guarded([this] { N1Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { guarded([this] { N2Click(); }); });
}

void TForm4::bindEntries() {
    if (!dm)
        return;
    dsbenefis = new DataSource(this, dm->BenefisTable);
    dsbenefis->setObjectName(QStringLiteral("DataSource1"));
    const std::pair<DBEdit*, const char*> edits[] = {
        {DBEdit1, "Num_Dosier"}, {DBEdit2, "Num_EXNais"},   {DBEdit3, "Nom_B"},
        {DBEdit4, "Prenom_B"},   {DBEdit5, "DateN_B"},      {DBEdit6, "LieuN_B"},
        {DBEdit8, "NomPer_B"},   {DBEdit15, "Nommer_B"},    {DBEdit26, "numclass_B"},
        {DBEdit7, "Nomwassi"},   {DBEdit20, "Prenomwassi"}, {DBEdit21, "Numidwassi"},
        {DBEdit16, "numidscol"}, {DBEdit22, "cleccp"},      {DBEdit10, "Num_ccp"},
        {DBEdit11, "Remarque"}};
    for (const auto& [e, field] : edits)
        e->bind(dsbenefis, QLatin1String(field));
    DBComboBox1->bind(dsbenefis, QStringLiteral("Class_B"));
    DBLookupComboBox1->setListSource(dm->dscategorie, QStringLiteral("Categ"),
                                     QStringLiteral("Categ"));
    DBLookupComboBox1->bind(dsbenefis, QStringLiteral("Categ"));
    DBLookupComboBox2->setListSource(dm->dsetablis, QStringLiteral("Libelle"),
                                     QStringLiteral("Libelle"));
    DBLookupComboBox2->bind(dsbenefis, QStringLiteral("Libelle"));
}

void TForm4::setColours(QWidget* entry, const QColor& background, const QColor& text) {
    // A style sheet of the entry's own paints over the program's visual style.
    QString style = QStringLiteral("background-color: %1;").arg(rgb(background));
    if (text.isValid())
        style += QStringLiteral(" color: %1;").arg(rgb(text));
    entry->setStyleSheet(
        QStringLiteral("%1 { %2 }")
            .arg(QLatin1String(entry->metaObject()->superClass()->className()), style));
}

// ---------------------------------------------------------------- checks of the entries

void TForm4::DBEdit2Exit() {
    bool ok = false;
    const QString key = birthActSearchKey(DBEdit2->text(), &ok);
    if (!ok) {
        dialogs().message(QStringLiteral("رقم العقد غير صالح."));
        return;
    }
    if (key.isEmpty() || !dm)
        return;
    dm->FDQuery1->close();
    Connection* connection = dm->NewconnectionConnection;
    // No digitization table yet: there is nothing to look up.
    if (!digitizationTableExists(connection))
        return;
    // A fixed statement, no condition and no order: the typed number never reaches the SQL and
    // the keys are compared here, in the order the database returns the rows. The rows are read
    // forward once, and only the matching one is kept, so a school's whole digitization file is
    // scanned without being held in memory.
    QStringList found;
    Statement st(connection->handle(), QLatin1String(kLookupSql));
    while (st.step()) {
        if (ExtractContract(st.column(6).toString()) != key)
            continue;
        for (int i = 0; i < 7; ++i)
            found.append(st.column(i).toString());
        found[6] = found[6].trimmed();
        break;
    }
    if (found.isEmpty())
        return;
    DataSet* b = dm->BenefisTable;
    if (b->state() == DataSet::State::Browse)
        b->edit();
    const char* const targets[] = {"Nom_B",   "Prenom_B",   "DateN_B",  "LieuN_B",
                                   "Class_B", "numclass_B", "numidscol"};
    for (int i = 0; i < 7; ++i) {
        Field* f = b->fieldByName(QLatin1String(targets[i]));
        // A digitization value wider than the beneficiary's field is cut to the field's width.
        // Class_B (40) and numclass_B (10) take the levels and classes as the ministry's
        // workbooks spell them ("السنة الثالثة ابتدائي", "1أ/2"), so these come whole.
        QString v = found[i];
        if (f->dataType() == FieldType::Text && f->size() > 0 && v.size() > f->size())
            v.truncate(f->size());
        f->setAsString(v);
    }
}

void TForm4::identityCheck(DBEdit* entry, int digits, const QString& warning) {
    QString t = entry->text();
    // Unfilled positions of the mask count as blanks.
    if (Field* f = entry->field(); f && !f->editMask.isEmpty()) {
        const MaskEngine mask(f->editMask);
        t.replace(mask.blank(), QLatin1Char(' '));
    }
    t = t.trimmed();
    bool pass = t.size() == digits;
    for (QChar c : t)
        pass = pass && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (pass) {
        setColours(entry, kPassBackground, Qt::black);
        return;
    }
    setColours(entry, kFailBackground, Qt::red);
    dialogs().warning(warning);
}

void TForm4::DBEdit16Exit() {
    identityCheck(DBEdit16, 16,
                  QString::fromUtf8("⚠ الرقم التعريفي يجب أن يكون 16 رقمًا ويتكوّن من أرقام فقط."));
}

void TForm4::DBEdit21Exit() {
    identityCheck(DBEdit21, 18,
                  QString::fromUtf8("⚠ الرقم التعريفي يجب أن يكون 18 رقمًا ويتكوّن من أرقام فقط."));
}

void TForm4::scSwitch1ChangeState() {
    const bool on = scSwitch1->state() == SwitchButton::On;
    if (dm)
        dm->BenefisTableNum_ccp->editMask =
            on ? QStringLiteral("!0000000000") : QStringLiteral("!00000000");
    if (on) {
        Image2->show();
    } else {
        Image2->hide();
        Image1->show();
    }
    setColours(DBEdit10, on ? kAccountOn : kAccountOff);
    // The entry takes the field's new mask.
    DBEdit10->reset();
}

// ---------------------------------------------------------------- commands

void TForm4::emptyEntries() {
    for (DBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBEdit8, DBEdit10,
                      DBEdit11, DBEdit15, DBEdit16, DBEdit26}) {
        // Shown empty only: the text is not marked as typed, so nothing empty is written into
        // the row that the entry shows. A masked entry keeps its guide ("__/__/____").
        if (!e->isModified())
            e->showEmpty();
    }
}

void TForm4::focusFileNumber() {
    DBEdit1->setFocus(Qt::OtherFocusReason);
}

void TForm4::setAccountSwitch(bool on) {
    scSwitch1->setState(on ? SwitchButton::On : SwitchButton::Off);
}

void TForm4::setAddEnabled(bool enabled) {
    BitBtn2->setEnabled(enabled);
}

void TForm4::BitBtn2Click() {
    focusFileNumber();
    if (!dm)
        return;
    DataSet* b = dm->BenefisTable;
    // An unconfirmed correction is stored with the values it holds before the entries are
    // emptied, so the emptied entries never reach it.
    b->checkBrowseMode();
    emptyEntries();
    b->insert();
    setColours(DBEdit1, QApplication::palette().color(QPalette::Active, QPalette::Base));
    BitBtn2->setEnabled(false);
}

void TForm4::BitBtn3Click() {
    if (DBEdit1->text().trimmed().isEmpty()) {
        dialogs().error(QStringLiteral("لا يمكن ترك الخانة فارغة"), QStringLiteral("خطأ"));
        return;
    }
    if (!dm)
        return;
    DataSet* b = dm->BenefisTable;
    if (b->state() == DataSet::State::Browse)
        b->edit();
    b->post();
    b->refresh();
    BitBtn2->setEnabled(true);
    setColours(DBEdit1, kMoneyGreen);
    ShowCustomSuccessMsg(QString::fromUtf8("✔ تم الحفظ بنجاح!"));
}

void TForm4::BitBtn4Click() {
    if (dm && dm->BenefisTable->active())
        dm->BenefisTable->cancel();
    close();
}

void TForm4::FormClose() {
    emit closed();
}

void TForm4::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept(); // the window hides; it is never destroyed while the program runs
}

void TForm4::showEvent(QShowEvent* e) {
    // Opened on a screen smaller than the design, the form is scaled down whole, title bar and
    // success panel on screen; the scaler lays the controls out in proportion.
    if (!e->spontaneous())
        fitToScreen(this, QSize(kDesignWidth, kDesignHeight));
    QWidget::showEvent(e);
}

void TForm4::BitBtn1Click() {
    emit categoriesRequested();
}

void TForm4::BitBtn6Click() {
    emit receivingRequested();
}

void TForm4::setSuccessPauseHook(std::function<void(QWidget*)> hook) {
    pauseHook() = std::move(hook);
}

void TForm4::ShowCustomSuccessMsg(const QString& text) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SuccessPanel"));
    panel->setGeometry(10, height() - 50 - 10, 300, 50);
    panel->setStyleSheet(QStringLiteral("QFrame#SuccessPanel { background-color: %1; "
                                        "border: 1px solid black; }")
                             .arg(rgb(kMoneyGreen)));
    auto* label = new QLabel(text, panel);
    label->setObjectName(QStringLiteral("SuccessLabel"));
    label->setGeometry(panel->rect());
    label->setAlignment(Qt::AlignCenter);
    QFont font = windowsFont(QStringLiteral("Tahoma"), 11, true);
    label->setFont(font);
    // White on money green reads poorly (contrast 1.5:1): the text is the dark green of the
    // same hue (about 7.6:1), in bold.
    label->setStyleSheet(QStringLiteral("color: rgb(0, 70, 0); background: transparent; "
                                        "border: none;"));
    panel->raise();
    panel->show();
    panel->repaint();
    if (pauseHook())
        pauseHook()(panel);
    else
        QThread::msleep(1000); // the clerk reads it; the windows take no input meanwhile
    delete panel;
}

// ---------------------------------------------------------------- printing

void TForm4::openPrintMenu(const QPoint& globalPos) {
    // The menu hangs below the point, centred on it, and stays on the screen that holds the
    // point. Qt would hang it from the point by one of its edges, whichever its reading of the
    // menu's direction picks, so the place is set here and the menu goes exactly there.
    PopupMenu1->ensurePolished();
    const QSize size = PopupMenu1->sizeHint();
    QPoint topLeft(globalPos.x() - size.width() / 2, globalPos.y());
    if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - size.width())));
        if (topLeft.y() + size.height() > area.bottom() + 1)
            topLeft.setY(std::max(area.top(), globalPos.y() - size.height()));
    }
    PopupMenu1->popup(topLeft);
    if (PopupMenu1->pos() != topLeft)
        PopupMenu1->move(topLeft);
}

void TForm4::BitBtn5Click() {
    openPrintMenu(QCursor::pos());
}

void TForm4::print(int document) {
    // The document shows what the form shows: typing not yet written goes into the row first
    // (nothing is stored). The row stays current; the binding prints that row only.
    if (dm && dm->BenefisTable->editing())
        dm->BenefisTable->updateRecord();
    emit printRequested(document, 1);
}

void TForm4::N1Click() {
    print(5);
}

void TForm4::N2Click() {
    print(6);
}

} // namespace zarvik
