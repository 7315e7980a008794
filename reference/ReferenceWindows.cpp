/*
 * Builds the program's small reference windows: a list window for a number and name pair, set up
 * once for the categories (TForm5) and once for the receiving establishments (TForm9), and the
 * establishment information window (TForm7). Each window reads and writes its entries through its
 * own DataSource1 over a table of the data module dm. The list window's navigator moves over a
 * second source handed in by its caller. TForm7's three buttons act directly on dm->InfoTable
 * rather than through its entries. Every window is a right-to-left dialog of fixed size, placed
 * with absolute geometry and centred on the screen.
 */
#include "reference/ReferenceWindows.h"

#include "controls/EnterWalk.h"
#include "controls/Pictures.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"

#include <QFrame>
#include <QGroupBox>

namespace zarvik {

namespace {

// The title band shared by every window here: a frame across the full given width at the top,
// holding one bold label as large as the frame.
QFrame* header(QWidget* parent, const QString& text, int width, int height, int points) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 0, width, height);
    panel->setFrameShape(QFrame::StyledPanel);
    makeLabel(panel, QStringLiteral("Label3"), text,
              windowsFont(QStringLiteral("Times New Roman"), points, true),
              QRect(0, 0, width, height));
    return panel;
}

} // namespace

// Built with no owner and dialog flags, so it opens as a separate top-level window; the subclasses
// may attach an owner afterwards.
ReferenceListWindow::ReferenceListWindow(const QString& name, const QString& caption, QSize size,
                                         DataSet* dataSet, DataSource* navigatorSource,
                                         const QString& numberField, const QString& nameField,
                                         const QString& numberLabel, const QString& nameLabel,
                                         const QFont& labelFont, const QFont& boxFont,
                                         const QString& navigatorName)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(name);
    setWindowTitle(caption);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(size);
    const int w = size.width();
    // The header band is 49 pixels high whatever the window size, and its caption repeats the
    // window title at 28 points.
    header(this, caption, w, 49, 28);
    DataSource1 = new DataSource(this, dataSet);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // The right-hand widgets are placed from the width with a 20-pixel margin; for TForm5 (width
    // 401) the label spans x 181 to 381 and the number box x 251 to 381.
    Label1 = makeLabel(this, QStringLiteral("Label1"), numberLabel, labelFont,
                       QRect(w - 20 - 200, 56, 200, 38), Qt::AlignRight | Qt::AlignVCenter);
    DBEdit1 = new DBEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setGeometry(w - 20 - 130, 96, 130, 42);
    Label2 = makeLabel(this, QStringLiteral("Label2"), nameLabel, labelFont,
                       QRect(w - 20 - 200, 142, 200, 38), Qt::AlignRight | Qt::AlignVCenter);
    DBEdit2 = new DBEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    // The name box fills the width minus 20 pixels on each side, 361 pixels for TForm5.
    DBEdit2->setGeometry(20, 182, w - 40, 42);
    for (DBEdit* e : {DBEdit1, DBEdit2}) {
        e->setFont(boxFont);
        e->setLayoutDirection(Qt::RightToLeft);
    }
    DBEdit1->bind(DataSource1, numberField);
    DBEdit2->bind(DataSource1, nameField);
    // Only the number box gets Enter-to-advance, so Enter there moves to the name box, which the
    // tab order makes next.
    enterMovesFocus(DBEdit1);
    setTabOrder(DBEdit1, DBEdit2);
    // The navigator is bound to navigatorSource rather than to DataSource1, so browsing and
    // editing run through that outside source, while the entries show the row through the window's
    // own source over dataSet.
    m_navigator = new DBNavigator(this);
    m_navigator->setObjectName(navigatorName);
    // Anchored to the bottom edge: for TForm5 (height 300) it sits at y 252, 48 pixels high.
    m_navigator->setGeometry(0, size.height() - 48, w, 48);
    m_navigator->bind(navigatorSource);
    centreOnScreen(this);
}

// The categories list: Num_C and Categ of dm->CategorieTable, navigated through dm->dscategorie.
TForm5::TForm5(QWidget* parent)
    : ReferenceListWindow(QStringLiteral("Form5"), QStringLiteral("الفئات"), QSize(401, 300),
                          dm->CategorieTable, dm->dscategorie, QStringLiteral("Num_C"),
                          QStringLiteral("Categ"), QStringLiteral("رقم الفئة"),
                          QStringLiteral("الفئة"),
                          windowsFont(QStringLiteral("Times New Roman"), 22, true),
                          windowsFont(QStringLiteral("Times New Roman"), 20, true),
                          QStringLiteral("DBNavigator2")) {
    // setParent with the current flags keeps the dialog flags; the one-argument form would reset
    // them and turn the window into a plain child of parent.
    if (parent)
        setParent(parent, windowFlags());
    // Gives the shared navigator the name this form exposes; both members point to the same
    // widget.
    DBNavigator2 = m_navigator;
}

// The receiving-establishments list: Code_E and Libelle of dm->EtablisTable, navigated through
// dm->dsetablis, with a lighter entry font than TForm5.
TForm9::TForm9(QWidget* parent)
    : ReferenceListWindow(QStringLiteral("Form9"), QStringLiteral("المؤسسة المستقبلة"),
                          QSize(515, 303), dm->EtablisTable, dm->dsetablis,
                          QStringLiteral("Code_E"), QStringLiteral("Libelle"),
                          QStringLiteral("الرقم"), QStringLiteral("المؤسسة"),
                          windowsFont(QStringLiteral("Times New Roman"), 20, true),
                          windowsFont(QStringLiteral("Times New Roman"), 18, false),
                          QStringLiteral("DBNavigator1")) {
    if (parent)
        setParent(parent, windowFlags());
    DBNavigator1 = m_navigator;
}

// ---------------------------------------------------------------- establishment

const QStringList& TForm7::wilayas() {
    // A function-local static, built on the first call and shared afterwards; its order is the
    // order shown in the Wilaya combo box.
    static const QStringList list{"ادرار",
                                  "الشلف ",
                                  "الاغواط ",
                                  "ام البواقي ",
                                  "باتنة ",
                                  "بجاية ",
                                  "بسكرة ",
                                  "بشار ",
                                  "البليدة ",
                                  "البويرة ",
                                  "تمنراست ",
                                  "تبسة ",
                                  "تلمسان ",
                                  "تيارت ",
                                  "تيزي وزو ",
                                  "الجزائر ",
                                  "الجلفة ",
                                  "جيجل ",
                                  "سطيف ",
                                  "سعيدة",
                                  "سكيكدة ",
                                  "سيدي بلعباس ",
                                  "عنابة ",
                                  "قالمة ",
                                  "قسنطينة ",
                                  "المدية ",
                                  "مستغانم ",
                                  "المسيلة ",
                                  "معسكر ",
                                  "ورقلة ",
                                  "وهران ",
                                  "البيض ",
                                  "اليزي ",
                                  "برج بوعريريج ",
                                  "بومرداس ",
                                  "الطارف ",
                                  "تندوف ",
                                  "تسمسيلت ",
                                  "الوادي ",
                                  "خنشلة ",
                                  "سوق اهراس ",
                                  "تيبازة ",
                                  "ميلة ",
                                  "عين الدفلة ",
                                  "النعامة ",
                                  "عين تيموشنت ",
                                  "غرداية ",
                                  "غيليزان ",
                                  "تيميمون ",
                                  "برج باجي مختار ",
                                  "أولاد جلال ",
                                  "بني عباس ",
                                  "عين صالح ",
                                  "عين قزام ",
                                  "تقرت ",
                                  "جانت ",
                                  "المغير ",
                                  "المنيعة",
                                  "أفلو",
                                  "بريكة",
                                  "القنطرة",
                                  "بير العاتر",
                                  "العريشة",
                                  "قصر الشلالة",
                                  "عين وسارة",
                                  "مسعد",
                                  "قصر البخاري",
                                  "بوسعادة",
                                  "الابيض سيد الشيخ"};
    return list;
}

// Unlike the list windows, this one takes its owner at construction, keeping the dialog flags.
TForm7::TForm7(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("معلومات حول المؤسسة"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(680, 487);
    header(this, QStringLiteral("إدخال بيانات المؤسسة"), 680, 57, 36);
    // Each entry below is bound to a column of dm->InfoTable through this source.
    DataSource1 = new DataSource(this, dm->InfoTable);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setGeometry(6, 62, 668, 345);
    const QFont labelFont = windowsFont(QStringLiteral("Times New Roman"), 22, true);
    const QFont boxFont = windowsFont(QStringLiteral("Times New Roman"), 20, true);
    // Visual coordinates inside the group: right column label | box, left column label | box.
    auto label = [&](const QString& name, const QString& text, int x, int y, int w) {
        makeLabel(group, name, text, labelFont, QRect(x, y, w, 42),
                  Qt::AlignRight | Qt::AlignVCenter);
    };
    // Creates a bound entry inside the group; both lambdas capture the fonts by reference, which
    // stay alive because the lambdas are only called within this constructor.
    auto edit = [&](const QString& name, const QString& field, const QRect& r) {
        auto* e = new DBEdit(group);
        e->setObjectName(name);
        e->setFont(boxFont);
        e->setGeometry(r);
        e->bind(DataSource1, field);
        return e;
    };
    label(QStringLiteral("Label1"), QStringLiteral("رقم الميكانو"), 506, 14, 155);
    DBEdit1 = edit(QStringLiteral("DBEdit1"), QStringLiteral("NumMica"), QRect(330, 14, 170, 42));
    label(QStringLiteral("Label3"), QStringLiteral("إسم المؤسسة"), 506, 78, 155);
    DBEdit3 = edit(QStringLiteral("DBEdit3"), QStringLiteral("NomEtab"), QRect(10, 78, 490, 42));
    label(QStringLiteral("Label5"), QStringLiteral("الدائرة"), 506, 142, 155);
    DBEdit5 = edit(QStringLiteral("DBEdit5"), QStringLiteral("Daira"), QRect(330, 142, 170, 42));
    label(QStringLiteral("Label6"), QStringLiteral("البلدية"), 200, 142, 120);
    DBEdit6 = edit(QStringLiteral("DBEdit6"), QStringLiteral("Commune"), QRect(10, 142, 185, 42));
    label(QStringLiteral("Label2"), QStringLiteral("المديرية"), 506, 206, 155);
    DBEdit2 =
        edit(QStringLiteral("DBEdit2"), QStringLiteral("DirectionG"), QRect(330, 206, 170, 42));
    label(QStringLiteral("Label7"), QStringLiteral("الولاية"), 200, 206, 120);
    DBComboBox1 = new DBComboBox(group);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setFont(boxFont);
    DBComboBox1->setGeometry(10, 206, 185, 42);
    // The items are filled before bind(), so the list exists when the column value is first shown;
    // at most 15 show at once when it opens.
    DBComboBox1->addItems(wilayas());
    DBComboBox1->setMaxVisibleItems(15);
    DBComboBox1->bind(DataSource1, QStringLiteral("Wilaya"));
    label(QStringLiteral("Label4"), QStringLiteral("السنة الدراسية"), 506, 270, 155);
    DBEdit4 =
        edit(QStringLiteral("DBEdit4"), QStringLiteral("Annee_Sch"), QRect(330, 270, 170, 42));

    // Enter moves on from each of these six; DBEdit4, last in the tab order, is left out of the
    // list.
    for (QWidget* w :
         std::initializer_list<QWidget*>{DBEdit1, DBEdit3, DBEdit5, DBEdit6, DBEdit2, DBComboBox1})
        enterMovesFocus(w);
    setTabOrder(DBEdit1, DBEdit3);
    setTabOrder(DBEdit3, DBEdit5);
    setTabOrder(DBEdit5, DBEdit6);
    setTabOrder(DBEdit6, DBEdit2);
    setTabOrder(DBEdit2, DBComboBox1);
    setTabOrder(DBComboBox1, DBEdit4);

    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    // The command band is anchored by hand to the bottom edge: 487 - 72 = 415.
    bottom->setGeometry(0, 487 - 72, 680, 72);
    bottom->setFrameShape(QFrame::StyledPanel);
    const QFont none;
    // The buttons carry no text, only the named pictures, so a default font is passed; their
    // tooltips, set next, hold the captions.
    BitBtn1 = bitButton(bottom, QStringLiteral("BitBtn1"), QString(), QStringLiteral("confirm"),
                        none, QRect(10, 10, 300, 52));
    BitBtn2 = bitButton(bottom, QStringLiteral("BitBtn2"), QString(), QStringLiteral("edit"), none,
                        QRect(320, 10, 170, 52));
    BitBtn3 = bitButton(bottom, QStringLiteral("BitBtn3"), QString(), QStringLiteral("delete"),
                        none, QRect(500, 10, 170, 52));
    BitBtn1->setToolTip(QStringLiteral("تاكيد"));
    BitBtn2->setToolTip(QStringLiteral("تعديل"));
    BitBtn3->setToolTip(QStringLiteral("حذف"));
    for (QToolButton* b : {BitBtn1, BitBtn2, BitBtn3})
        b->setIconSize(QSize(44, 44));
    // Each click calls its handler inside guarded.
    connect(BitBtn1, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn3Click(); }); });
    centreOnScreen(this);
}

// Confirm puts the current row of InfoTable into edit state and posts it, hides the window, then
// refreshes the table after the post.
void TForm7::BitBtn1Click() {
    DataSet* info = dm->InfoTable;
    info->edit();
    info->post();
    hide();
    info->refresh();
}

// Only opens the row for editing; nothing is saved until Confirm posts it.
void TForm7::BitBtn2Click() {
    dm->InfoTable->edit();
}

// Delete opens the table first when it is closed, so deleteRecord always has an open data set to
// act on.
void TForm7::BitBtn3Click() {
    DataSet* info = dm->InfoTable;
    if (!info->active())
        info->open();
    // Deletes at once, unsaved changes included; a row being inserted is only dropped.
    info->deleteRecord();
}

} // namespace zarvik
