/*
 * Builds and runs the register window over the beneficiaries data set of dm. The window has a
 * heading, a tool panel with search, print-by and export groups, a column of command buttons with
 * a navigator, the register grid and a five-panel status bar. Every handler is run through
 * guarded. Many commands only emit a signal for other windows to act on, while filtering, sorting,
 * deleting and print setup act on the data set here. The three buttons BitBtn1Click disables stay
 * disabled until recordFormClosed is called.
 */
#include "register/TForm3.h"

#include "controls/DBComboBox.h"
#include "controls/DBGrid.h"
#include "controls/DBNavigator.h"
#include "controls/Pictures.h"
#include "controls/WindowKit.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "register/AsSearchBox.h"
#include "register/ListPrinting.h"
#include "register/SearchFilter.h"
#include "reportengine/ReportEngine.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zarvik {

namespace {

QFont times(qreal size, bool bold) {
    return windowsFont(QStringLiteral("Times New Roman"), size, bold);
}

// A geometry given from the right edge of a parent of the given width, as the window reads.
QRect fromRight(int parentWidth, int right, int top, int width, int height) {
    // Example: in a group 500 wide, right 24 and width 452 give x = 500 - 24 - 452 = 24.
    return QRect(parentWidth - right - width, top, width, height);
}

DataSet* beneficiaries() {
    // Null when the data module dm does not exist; the callers that test for null then do nothing.
    return dm ? dm->BenefisTable : nullptr;
}

} // namespace

QColor TForm3::cream() {
    return QColor(255, 251, 240);
}

QColor TForm3::remarkRed() {
    return QColor(255, 0, 0);
}

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("إدخال البيانات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    resize(1269, 715);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Each builder creates the member widgets that the lines after it add to the layout, so a
    // builder must run before its widget is added.
    buildMenus();
    layout->setMenuBar(MainMenu1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(57);
    Label1 = new QLabel(QStringLiteral("إدخال البيانات"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(times(36, true));
    Label1->setAlignment(Qt::AlignCenter);
    auto* headLayout = new QHBoxLayout(Panel1);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->addWidget(Label1);
    layout->addWidget(Panel1);

    buildToolPanel();
    layout->addWidget(Panel2);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    buildCommandColumn();
    buildGrid();
    // With the window right to left, the first widget added sits at the right, so the command
    // column is right of the grid, which takes the spare width.
    middle->addWidget(Panel3); // first from the right
    middle->addWidget(DBGrid1, 1);
    layout->addLayout(middle, 1);

    buildStatusBar();
    layout->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Ticks every second to refresh the date, the time and the record count in the status bar.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    // Re-armed by every change of the search text; it carries no action.
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    Timer2->setSingleShot(true);

    centreOnScreen(this);
    setWindowState(Qt::WindowMaximized);
}

// ---------------------------------------------------------------- construction

void TForm3::buildMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setFont(windowsFont(QStringLiteral("Tahoma"), 9));
    // A drop-down entry with a 32-pixel picture; a null handler leaves it unconnected, as for N10.
    auto entry = [this](QMenu* menu, QAction*& action, const char* name, const QString& caption,
                        const char* pic, void (TForm3::*handler)()) {
        action = menu->addAction(pictureIcon(QString::fromLatin1(pic), 32), caption);
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this,
                    [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    auto separator = [](QMenu* menu, QAction*& action, const char* name) {
        action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
    };
    // A top-level menu whose menu action takes the given object name, while the menu itself gets
    // the name plus "Menu".
    auto submenu = [this](QAction*& action, const char* name, const QString& caption) {
        QMenu* menu = MainMenu1->addMenu(caption);
        menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        action = menu->menuAction();
        action->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    // A picture on a top-level entry of a menu bar would replace its caption, so the pictures
    // go on the entries of the drop-down menus.
    auto topEntry = [this](QAction*& action, const char* name, const QString& caption,
                           void (TForm3::*handler)()) {
        action = MainMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };

    QMenu* m = submenu(N8, "N8", QStringLiteral("&ادخال البيانات"));
    entry(m, N9, "N9", QStringLiteral("&ادخال بيانات جديدة"), "add", &TForm3::N9Click);
    separator(m, N11, "N11");
    entry(m, N14, "N14", QStringLiteral("&الخروج من البرنامج"), "exit", &TForm3::N14Click);

    m = submenu(N1, "N1", QStringLiteral("&إعدادت"));
    entry(m, N5, "N5", QStringLiteral("&معلومات المؤسسة"), "info", &TForm3::N5Click);
    entry(m, N6, "N6", QStringLiteral("&الفئات"), "categories", &TForm3::N6Click);
    entry(m, N7, "N7", QStringLiteral("&المؤسسات المستقبلة"), "receiving", &TForm3::N7Click);

    m = submenu(N2, "N2", QStringLiteral("&قاعدة البيانات"));
    entry(m, N16, "N16", QStringLiteral("&حفظ قاعدة البيانات"), "save", &TForm3::N16Click);
    entry(m, N17, "N17", QStringLiteral("استرجاع قاعدة البيانات"), "restore", &TForm3::N17Click);
    entry(m, N19, "N19", QStringLiteral("&تفريغ قاعدة البيانات"), "empty", &TForm3::N19Click);

    topEntry(N18, "N18", QStringLiteral("&ملف الرقمنة"), &TForm3::N18Click);
    topEntry(N3, "N3", QStringLiteral("&مطبوعات"), &TForm3::N3Click);

    m = submenu(N15, "N15", QStringLiteral("&الطباعــــــة"));
    // The printing menu opens with a separator line above its first entry; Qt hides a leading
    // separator unless told to keep them all.
    m->setSeparatorsCollapsible(false);
    separator(m, N22, "N22");
    entry(m, N21, "N21", QStringLiteral("طباعة وصلات الاستلام"), "print", &TForm3::N21Click);
    separator(m, N23, "N23");
    entry(m, N24, "N24", QStringLiteral("طباعة الاستمارات الجماعية"), "form", &TForm3::N24Click);

    m = submenu(N4, "N4", QStringLiteral("&حول البرنامج"));
    entry(m, N10, "N10", QStringLiteral("&تحديث"), "reset", nullptr);
    N10->setEnabled(false); // shown, never available
    separator(m, N12, "N12");
    entry(m, N13, "N13", QStringLiteral("&حول البرنامج"), "about", &TForm3::N13Click);

    // PopupMenu1 is a child of the window, not of the menu bar, so this loop does not reach it and
    // it gets its own font below.
    for (QMenu* menu : MainMenu1->findChildren<QMenu*>())
        menu->setFont(windowsFont(QStringLiteral("Tahoma"), 9));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(windowsFont(QStringLiteral("Tahoma"), 9));
    entry(PopupMenu1, MenuItemPrint1, "MenuItemPrint1", QStringLiteral("طباعة الاستمارة"), "form",
          &TForm3::MenuItemPrint1Click);
}

void TForm3::buildToolPanel() {
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(144);
    auto* row = new QHBoxLayout(Panel2);
    row->setContentsMargins(4, 0, 4, 4);
    row->setSpacing(6);
    const QFont caption = times(14, true);
    const QFont labelFont = times(16, true);
    const QFont boxFont = times(14, true);

    // The search group, at the right end.
    GroupBox1 = new QGroupBox(QStringLiteral("بحث ..."), Panel2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(caption);
    GroupBox1->setFixedWidth(500);
    // The filter turns a left-button release on the group into GroupBox1Click, which empties the
    // search box.
    GroupBox1->installEventFilter(this);
    AsSearchBox1 = new AsSearchBox(GroupBox1);
    AsSearchBox1->setObjectName(QStringLiteral("AsSearchBox1"));
    AsSearchBox1->setFont(times(16, true));
    AsSearchBox1->setGeometry(fromRight(500, 24, 58, 452, 44));
    // The box filters this data set on each text change; with no dm it gets null and does nothing
    // when the text changes.
    AsSearchBox1->setDataSet(beneficiaries());
    connect(AsSearchBox1, &AsSearchBox::change, this,
            [this] { guarded([this] { AsSearchBox1Change(); }); });

    // The print-by group, left of it.
    const int w2 = 594;
    GroupBox2 = new QGroupBox(QStringLiteral("طباعة حسب ..."), Panel2);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setFont(caption);
    GroupBox2->setFixedWidth(w2);
    Label2 =
        makeLabel(GroupBox2, QStringLiteral("Label2"), QStringLiteral("الفئــــــــــــــــــــة"),
                  labelFont, fromRight(w2, 8, 30, 150, 32), Qt::AlignRight | Qt::AlignVCenter);
    DBLookupComboBox1 = new DBLookupComboBox(GroupBox2);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setFont(boxFont);
    DBLookupComboBox1->setGeometry(fromRight(w2, 162, 30, 250, 32));
    Label3 = makeLabel(GroupBox2, QStringLiteral("Label3"), QStringLiteral("المؤسسة المستقبلة"),
                       labelFont, fromRight(w2, 8, 66, 150, 32), Qt::AlignRight | Qt::AlignVCenter);
    DBLookupComboBox2 = new DBLookupComboBox(GroupBox2);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setFont(boxFont);
    DBLookupComboBox2->setGeometry(fromRight(w2, 162, 66, 250, 32));
    Label4 =
        makeLabel(GroupBox2, QStringLiteral("Label4"), QStringLiteral("رقم الملف من:"), labelFont,
                  fromRight(w2, 8, 102, 118, 32), Qt::AlignRight | Qt::AlignVCenter);
    EditFrom = new QLineEdit(GroupBox2);
    EditFrom->setObjectName(QStringLiteral("EditFrom"));
    EditFrom->setFont(boxFont);
    EditFrom->setGeometry(fromRight(w2, 130, 102, 90, 32));
    Label5 = makeLabel(GroupBox2, QStringLiteral("Label5"), QStringLiteral("الى:"), labelFont,
                       fromRight(w2, 226, 102, 40, 32), Qt::AlignRight | Qt::AlignVCenter);
    EditTo = new QLineEdit(GroupBox2);
    EditTo->setObjectName(QStringLiteral("EditTo"));
    EditTo->setFont(boxFont);
    EditTo->setGeometry(fromRight(w2, 272, 102, 90, 32));
    BitBtn5 = pictureButton(GroupBox2, QStringLiteral("BitBtn5"), QString(),
                            QStringLiteral("طباعة القوائم"), QStringLiteral("print"), boxFont,
                            fromRight(w2, 422, 20, 75, 118), 64);
    BitBtn5->setCursor(Qt::DragMoveCursor); // the multi-drag pointer
    SpeedButton1 =
        pictureButton(GroupBox2, QStringLiteral("SpeedButton1"), QString(),
                      QStringLiteral("إعادة ضبط خيارات الطباعة"), QStringLiteral("reset"), boxFont,
                      fromRight(w2, 510, 48, 64, 64), 48);
    // Categories are keyed and shown by Categ; establishments are keyed by Code_E and shown by
    // Libelle, the field the register filters compare.
    if (dm) {
        DBLookupComboBox1->setListSource(dm->dscategorie, QStringLiteral("Categ"),
                                         QStringLiteral("Categ"));
        DBLookupComboBox2->setListSource(dm->dsetablis, QStringLiteral("Code_E"),
                                         QStringLiteral("Libelle"));
    }
    // Only the establishment box acts when picked, filtering the register at once; the category
    // choice is read only when the lists are printed.
    connect(DBLookupComboBox2, &DBLookupComboBox::picked, this,
            [this] { guarded([this] { DBLookupComboBox2Click(); }); });
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(BitBtn5, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn5Click(); }); });

    // The export group, at the left end.
    GroupBox3 = new QGroupBox(QStringLiteral("تصدير الجدول الى ..."), Panel2);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setFont(caption);
    GroupBox3->setFixedWidth(155);
    BitBtn7 = pictureButton(GroupBox3, QStringLiteral("BitBtn7"), QString(),
                            QStringLiteral("تصدير الجدول الى ملف إكسل"), QStringLiteral("excel"),
                            boxFont, fromRight(155, 30, 34, 95, 95), 80);
    connect(BitBtn7, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn7Click(); }); });

    // Added right to left: search, then print-by, then a stretch that pushes the export group to
    // the left end.
    row->addWidget(GroupBox1);
    row->addWidget(GroupBox2);
    row->addStretch(1);
    row->addWidget(GroupBox3);
}

void TForm3::buildCommandColumn() {
    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedWidth(185);
    auto* column = new QVBoxLayout(Panel3);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(6);
    const QFont font = times(24, true);
    // Every command button is 169 by 75 with a 40-pixel icon and the hand pointer, and goes into
    // the column in call order, so the calls below set the top-to-bottom order.
    auto button = [&](QToolButton*& b, const char* name, const QString& caption,
                      const QString& tooltip, const char* pic, void (TForm3::*handler)()) {
        b = bitButton(Panel3, QString::fromLatin1(name), caption, QString::fromLatin1(pic), font,
                      QRect(0, 0, 169, 75));
        b->setFixedSize(169, 75);
        b->setIconSize(QSize(40, 40));
        b->setToolTip(tooltip);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        column->addWidget(b);
    };
    button(BitBtn1, "BitBtn1", QStringLiteral("إضافة"), QStringLiteral("إضافة تلميذ جديد"), "add",
           &TForm3::BitBtn1Click);
    button(BitBtn2, "BitBtn2", QStringLiteral("تعديل"), QStringLiteral("تعديل على البيانات"),
           "edit", &TForm3::BitBtn2Click);
    button(BitBtn6, "BitBtn6", QStringLiteral("إلغــــاء"), QStringLiteral("إلغاء"), "cancel",
           &TForm3::BitBtn6Click);
    button(BitBtn3, "BitBtn3", QStringLiteral("حذف"), QStringLiteral("حذف تلميذ"), "delete",
           &TForm3::BitBtn3Click);
    DBNavigator1 = new DBNavigator(Panel3);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                     DBNavigator::Last, DBNavigator::Refresh});
    // Clears the tooltip of every navigator button, the hidden ones included.
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        DBNavigator1->button(DBNavigator::Button(i))->setToolTip(QString());
    DBNavigator1->setFixedSize(169, 44);
    // The grid uses the same data source, so grid and navigator follow one current row.
    if (dm)
        DBNavigator1->bind(dm->dsbenefis);
    column->addWidget(DBNavigator1);
    // The exit button follows the navigator; the stretch keeps the column packed at the top.
    button(BitBtn4, "BitBtn4", QStringLiteral("خروج"), QString(), "exit", &TForm3::BitBtn4Click);
    column->addStretch(1);
}

void TForm3::buildGrid() {
    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const QFont cells = times(14, false);
    DBGrid1->setFont(cells);
    QFont titles = windowsFont(QStringLiteral("Simplified Arabic"), 10, true);
    DBGrid1->horizontalHeader()->setFont(titles);
    // Header and row heights follow the fonts: the title text height plus 8, the cell text height
    // plus 4.
    DBGrid1->horizontalHeader()->setMinimumHeight(QFontMetrics(titles).height() + 8);
    DBGrid1->verticalHeader()->setDefaultSectionSize(QFontMetrics(cells).height() + 4);
    DBGrid1->setColumns(registerGridColumns());
    if (dm)
        DBGrid1->setDataSource(dm->dsbenefis);
    DBGrid1->setShowGrid(true);
    // Columns can be resized by dragging their edges.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Titles light up under the pointer.
    DBGrid1->horizontalHeader()->setAttribute(Qt::WA_Hover);
    DBGrid1->setStyleSheet(QStringLiteral("QHeaderView::section:hover { background-color: "
                                          "#eef4f9; }"));
    // Each cell is painted through DBGrid1DrawColumnCell, which picks the background and then
    // hands back to the grid's default drawing.
    DBGrid1->drawColumnCell = [this](QPainter* p, QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
        DBGrid1DrawColumnCell(p, option, index);
    };
    // Qt's context menu is off; a right-button release on the cells reaches DBGrid1MouseUp through
    // the viewport filter installed below, which opens PopupMenu1.
    DBGrid1->setContextMenuPolicy(Qt::NoContextMenu);
    // The pointer: a hand over the title row, the arrow everywhere else. The grid itself carries
    // the hand, which the title row inherits (keeping its own split pointer over a column edge);
    // the cells, the row indicator and the scroll bars carry the arrow.
    DBGrid1->setCursor(Qt::PointingHandCursor);
    DBGrid1->viewport()->setCursor(Qt::ArrowCursor);
    DBGrid1->verticalHeader()->viewport()->setCursor(Qt::ArrowCursor);
    DBGrid1->horizontalScrollBar()->setCursor(Qt::ArrowCursor);
    DBGrid1->verticalScrollBar()->setCursor(Qt::ArrowCursor);
    DBGrid1->viewport()->installEventFilter(this);
    // A title click re-sorts the register; a double click does what the edit button does.
    connect(DBGrid1, &DBGrid::titleClick, this,
            [this](int column) { guarded([this, column] { DBGrid1TitleClick(column); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { guarded([this] { DBGrid1DblClick(); }); });
}

void TForm3::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(19);
    // Panel 0 shows the date, 1 the time, 2 the program title, 3 the record count and 4 its
    // caption; the last three lay out right to left.
    const int widths[5] = {200, 100, 450, 350, 50};
    const bool rightToLeft[5] = {false, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setAlignment(Qt::AlignCenter);
        panel->setLayoutDirection(rightToLeft[i] ? Qt::RightToLeft : Qt::LeftToRight);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(panel);
        StatusPanels[i] = panel;
    }
    StatusPanels[2]->setText(QStringLiteral("برنامج تسيير منحة 5000 دج -  النسخة 1.0.40.10"));
    StatusPanels[4]->setText(QStringLiteral("عدد المسجلين"));
    // The last panel is 50 pixels wide unless its caption needs more: it is never cut.
    const int captionWidth =
        StatusPanels[4]->fontMetrics().horizontalAdvance(StatusPanels[4]->text()) + 12;
    StatusPanels[4]->setFixedWidth(std::max(50, captionWidth));
}

// ---------------------------------------------------------------- window events

void TForm3::FormCreate() {
    DataSet* b = beneficiaries();
    if (!b)
        return;
    b->refresh(); // a closed data set raises its error here and the rest is skipped
    // Ascending file number, then the last row, which is the highest file number.
    b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
    b->last();
    // The same colours as the box's defaults, applied again.
    AsSearchBox1->setColours(QColor(191, 255, 191), QColor(255, 215, 215));
}

void TForm3::FormClose() {
    emit homeRequested();
}

// The close is accepted in every case, after FormClose has run through guarded.
void TForm3::closeEvent(QCloseEvent* e) {
    guarded([this] { FormClose(); });
    e->accept();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    // Both branches return false, so the group and the viewport still get their own handling of
    // the release.
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        guarded([this] { GroupBox1Click(); });
        return false;
    }
    if (DBGrid1 && watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = me->button();
        // Kept in viewport coordinates, the ones indexAt in DBGrid1MouseUp expects.
        const QPoint pos = me->position().toPoint();
        guarded([this, button, pos] { DBGrid1MouseUp(button, pos); });
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm3::Timer1Timer() {
    // The date in the system locale's short form, the time in its long form; with the data set
    // closed the count panel keeps its last text.
    const QLocale locale = QLocale::system();
    StatusPanels[0]->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    StatusPanels[1]->setText(locale.toString(QTime::currentTime(), QLocale::LongFormat));
    if (DataSet* b = beneficiaries(); b && b->active())
        StatusPanels[3]->setText(QString::number(b->recordCount()));
}

void TForm3::DBGrid1DrawColumnCell(QPainter* p, QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    DataSet* b = beneficiaries();
    const bool current = option.state & QStyle::State_Selected;
    const auto paintOn = [&option](const QColor& c) {
        // The cell's brush, for a plain cell and for the current row alike; the text keeps the
        // colour the grid gave it.
        option.backgroundBrush = c;
        option.palette.setColor(QPalette::Highlight, c);
    };
    // recNoAt gives -1 while inserting and -1 % 2 is -1 in C++, so no row is cream then; otherwise
    // each even record number is cream.
    if (b && b->active()) {
        const int recNo = b->recNoAt(index.row()); // -1 for every row while inserting
        // The current row keeps the selection colour here: its text is drawn in the selection's
        // light text colour, which would vanish on cream.
        if (recNo % 2 == 0 && !current)
            paintOn(cream());
        // A remark turns the row red. The cell is drawn once in its final colour: drawing it
        // first in cream and then over again in red would show the same.
        const Field* remark = b->findField(QStringLiteral("Remarque"));
        // paintOn also sets the highlight colour, so a row with a remark is red even while it is
        // the current row.
        if (remark && !b->valueAt(index.row(), remark->index()).toString().isEmpty())
            paintOn(remarkRed());
    }
    DBGrid1->defaultDrawColumnCell(p, option, index);
}

void TForm3::DBGrid1MouseUp(Qt::MouseButton button, const QPoint& viewportPos) {
    // Only a right-button release over a row acts: it makes that row current, unless it is the
    // insert row or already current, then opens the popup at the pointer.
    if (button != Qt::RightButton)
        return;
    const QModelIndex at = DBGrid1->indexAt(viewportPos);
    if (!at.isValid())
        return; // below the rows: nothing
    DataSet* b = beneficiaries();
    if (!b || !b->active())
        return;
    if (!b->isInsertRow(at.row()) && b->currentIndex() != at.row())
        b->setRecNo(at.row() + 1);
    PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(viewportPos));
}

void TForm3::DBGrid1TitleClick(int column) {
    DataSet* b = beneficiaries();
    // value() gives an empty column for an index out of range, so such a click has no field and
    // only resets the title colour.
    const QString field = DBGrid1->dataModel()->columns().value(column).fieldName;
    if (b && !field.isEmpty()) {
        // Toggles between the plain name and name:D: clicking Nom_B gives "Nom_B", again
        // "Nom_B:D", a third time "Nom_B". From the startup "Num_Dosier:A", a click on the file
        // number sets "Num_Dosier", since the names differ.
        if (b->indexFieldNames() == field)
            b->setIndexFieldNames(field + QStringLiteral(":D"));
        else
            b->setIndexFieldNames(field);
    }
    // The title text is set to black after every click.
    QPalette titles = DBGrid1->horizontalHeader()->palette();
    titles.setColor(QPalette::ButtonText, Qt::black);
    titles.setColor(QPalette::WindowText, Qt::black);
    DBGrid1->horizontalHeader()->setPalette(titles);
}

void TForm3::DBLookupComboBox2Click() {
    DataSet* b = beneficiaries();
    if (!b)
        return;
    // Replaces whatever filter was on, the search box's included; filtering is switched off before
    // the expression changes.
    b->setFiltered(false);
    b->setFilter(QStringLiteral("Libelle = ") + quotedLiteral(DBLookupComboBox2->text()));
    b->setFiltered(true);
}

void TForm3::SpeedButton1Click() {
    // If refresh throws, both choices and the filter stay as they were; the range boxes are never
    // cleared here.
    if (DataSet* b = beneficiaries())
        b->refresh(); // settles a pending record first; a refusal stops here
    DBLookupComboBox1->clearChoice();
    DBLookupComboBox2->clearChoice();
    if (DataSet* b = beneficiaries())
        b->setFiltered(false);
}

void TForm3::GroupBox1Click() {
    AsSearchBox1->clear();
}

void TForm3::AsSearchBox1Change() {
    // The box has already filtered the register by the time change is emitted.
    Timer2->start();
}

// ---------------------------------------------------------------- commands

void TForm3::BitBtn1Click() {
    // The record form is requested before the insert, the reverse of N9Click, and newRecordStarted
    // gets true here and false there. Edit, delete and cancel stay disabled until recordFormClosed
    // enables them again.
    emit recordFormRequested();
    beneficiaries()->insert(); // settles a pending record first
    emit newRecordStarted(true);
    BitBtn2->setEnabled(false);
    BitBtn3->setEnabled(false);
    BitBtn6->setEnabled(false);
}

void TForm3::N9Click() {
    // Inserts first and only then asks for the form; the command buttons stay enabled.
    beneficiaries()->insert();
    emit recordFormRequested();
    emit newRecordStarted(false);
}

void TForm3::BitBtn2Click() {
    beneficiaries()->edit(); // a new record on an empty register; nothing while one is pending
    emit recordFormRequested();
}

void TForm3::DBGrid1DblClick() {
    BitBtn2Click();
}

void TForm3::BitBtn6Click() {
    beneficiaries()->cancel();
}

void TForm3::BitBtn3Click() {
    DataSet* b = beneficiaries();
    // No dm, a closed data set or an empty register means nothing happens; otherwise the deletion
    // waits for the user's confirmation.
    if (!b || !b->active() || b->isEmpty())
        return;
    if (!dialogs().confirm(QStringLiteral("هل تريد فعلا حذف هذا التسجيل؟")))
        return;
    b->deleteRecord();
}

void TForm3::BitBtn4Click() {
    // Settle a pending record by re-reading; a refused record stops here and the window stays.
    // With the data set closed there is nothing to settle and the window closes.
    if (DataSet* b = beneficiaries(); b && b->active())
        b->refresh();
    close();
}

void TForm3::N14Click() {
    if (dialogs().question(QStringLiteral("هل تريد فعلا الخروج من البرنامج؟"),
                           QStringLiteral("الخروج من البرنامج")))
        terminateApplication();
}

void TForm3::N5Click() {
    emit establishmentRequested();
}

void TForm3::N6Click() {
    emit categoriesRequested();
}

void TForm3::N7Click() {
    emit receivingRequested();
}

void TForm3::N13Click() {
    emit aboutRequested();
}

void TForm3::N18Click() {
    emit digitizationRequested();
}

void TForm3::N3Click() {
    shellOpen(QStringLiteral("./Docs"), false);
}

void TForm3::N16Click() {
    emit backupRequested();
}

void TForm3::N17Click() {
    emit restoreRequested();
}

void TForm3::N19Click() {
    emit emptyRequested();
}

// The documents the register prints (frxReport1 to frxReport6 are 1 to 6).
namespace {
// The report numbers passed with printRequested. kLeaveRanges, -1, is the binding sent with every
// document not printed with ReportBinding::AllFromFirst or CurrentRow.
constexpr int kReceipts = 4;
constexpr int kModel01 = 5;
constexpr int kLeaveRanges = -1;
} // namespace

void TForm3::BitBtn5Click() {
    // The plan's filter replaces the register's current one, the search box's included, and an
    // empty one switches filtering off for the preview. Afterwards the register is re-read, the
    // four print-by inputs are cleared and the filter goes off; a refusal in refresh skips these
    // and leaves the print filter on.
    const ListPrintPlan plan = planListPrint(DBLookupComboBox1->text(), DBLookupComboBox2->text(),
                                             EditFrom->text(), EditTo->text());
    if (plan.asItStands) {
        // The nominal list over the register as it stands; nothing follows the preview.
        emit printRequested(int(plan.document), kLeaveRanges);
        return;
    }
    DataSet* b = beneficiaries();
    b->setFilter(plan.filter);
    b->setFiltered(!plan.filter.isEmpty());
    emit printRequested(int(plan.document), kLeaveRanges); // returns when the preview closes
    b->refresh(); // settles a pending record first; a refusal stops here
    DBLookupComboBox1->clearChoice();
    DBLookupComboBox2->clearChoice();
    EditFrom->clear();
    EditTo->clear();
    b->setFiltered(false);
}

void TForm3::BitBtn7Click() {
    // The grid's current columns, not the defaults, decide what is exported; SMExportMonitor1
    // keeps the file name from one export to the next.
    SMExportMonitor1.columns = DBGrid1->dataModel()->columns();
    SMExportMonitor1.execute(*beneficiaries(), dm->SaveDialog2, this);
}

void TForm3::N21Click() {
    // The receipts over the register as it stands: its filter and order are left alone.
    emit printRequested(kReceipts, kLeaveRanges);
}

void TForm3::N24Click() {
    // The rows read afresh (a pending record is dropped; the filter and the order stay), then
    // one form for every row, from the first.
    DataSet* b = beneficiaries();
    b->close();
    b->open();
    emit printRequested(kModel01, int(ReportBinding::AllFromFirst));
}

void TForm3::MenuItemPrint1Click() {
    // The form of the current row: the one the right-click made current.
    emit printRequested(kModel01, int(ReportBinding::CurrentRow));
}

void TForm3::recordFormClosed() {
    // Enables again the three buttons BitBtn1Click disabled.
    BitBtn2->setEnabled(true);
    BitBtn3->setEnabled(true);
    BitBtn6->setEnabled(true);
}

} // namespace zarvik
