/*
 * Builds the shell windows: a splash with an animated activity bar over a progress bar, the main
 * menu, the settings hub and the about window. Each window places fixed-size labels and picture
 * buttons at absolute positions, and the splash timer and every button click go through guarded.
 * The windows do not open one another. Instead they emit signals such as handedOver,
 * registerRequested, settingsRequested and homeRequested for whoever wires them together, and some
 * windows hide themselves as they do so. The splash's one-second timer drives the hand-over to the
 * main menu.
 */
#include "shell/ShellWindows.h"

#include "controls/Pictures.h"
#include "controls/WindowKit.h"
#include "data/Dialogs.h"
#include "fonts/Fonts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

namespace zarvik {

namespace {
const QString kVersion = QStringLiteral("النسخة 1.0.40.10");
const QString kProduct = QStringLiteral("برنامج تسيير منحة 5000 دج");
const QString kRights = QStringLiteral("جميع الحقوق محفوظة © 2026 Zarvik");

} // namespace

// ---------------------------------------------------------------- activity bar

ActivityBar::ActivityBar(QWidget* parent) : QWidget(parent) {
    // Translucent and transparent to the mouse, so the progress bar underneath stays visible and
    // receives any clicks.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // At 60 ms per step and 100 phases, one full pass takes 6 seconds.
    m_timer.setInterval(60);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 100;
        update();
    });
}

void ActivityBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 248, 220)); // cream
    // Each point's diameter is 55% of the height, and the points sit two diameters apart. span is
    // the width plus twenty diameters, so the ten points enter from beyond the left edge and leave
    // beyond the right edge, out of sight. Example: at 425 by 17, d is 9.35, span is 612, and each
    // phase moves the points about 6.1 pixels.
    const double d = height() * 0.55;
    const double span = width() + 10 * d * 2;
    for (int i = 0; i < 10; ++i) {
        // fmod wraps a point that passes the end of span back to its start; subtracting 10 d
        // shifts the cycle so it begins off the left edge.
        const double x = std::fmod(m_phase / 100.0 * span + i * d * 2, span) - 10 * d;
        p.drawEllipse(QRectF(x, (height() - d) / 2, d, d));
    }
}

// ---------------------------------------------------------------- splash

TForm8::TForm8(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form8"));
    setLayoutDirection(Qt::LeftToRight);
    setFixedSize(482, 319);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(240, 240, 240)));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 40, 137, 137);
    Image1->setPixmap(picture(QStringLiteral("logo"), 137));
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("ZARVIK"),
                       windowsFont(QStringLiteral("Times New Roman"), 40, true),
                       QRect(165, 40, 300, 70));
    Label1 = makeLabel(this, QStringLiteral("Label1"), kProduct,
                       windowsFont(QStringLiteral("Times New Roman"), 16, true),
                       QRect(165, 115, 300, 50));
    // Range 0 to 100; Timer1Timer advances it by 35 per tick through setPosition, which clamps the
    // value to that range.
    ProgressBar1 = new HoldingProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(28, 215, 425, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    scGPActivityBar1 = new ActivityBar(this);
    scGPActivityBar1->setObjectName(QStringLiteral("scGPActivityBar1"));
    // Same rectangle as the progress bar, so the points run inside it.
    scGPActivityBar1->setGeometry(ProgressBar1->geometry());
    scGPActivityBar1->setActive(true);
    // A widget's own sheet: the application's style sheet would paint over a palette colour.
    const QString highlight = QStringLiteral("color: palette(highlight);");
    Label3 = makeLabel(this, QStringLiteral("Label3"), kVersion,
                       windowsFont(QStringLiteral("Times New Roman"), 12, true),
                       QRect(262, 280, 210, 30), Qt::AlignRight | Qt::AlignVCenter);
    Label3->setStyleSheet(highlight);
    Label4 = makeLabel(this, QStringLiteral("Label4"), kRights,
                       windowsFont(QStringLiteral("Times New Roman"), 10, true),
                       QRect(10, 284, 250, 24), Qt::AlignLeft | Qt::AlignVCenter);
    Label4->setStyleSheet(highlight);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    Timer1->start();
    centreOnScreen(this);
}

// Values go 0, 35, 70, then 105 clamped to 100. The fourth tick sees 100, stops both timers, hides
// the splash and emits handedOver, about four seconds after construction. Checking before
// advancing keeps the full bar on screen for one tick.
void TForm8::Timer1Timer() {
    if (ProgressBar1->value() == 100) {
        Timer1->stop();
        scGPActivityBar1->setActive(false);
        hide();
        emit handedOver();
        return;
    }
    ProgressBar1->setPosition(ProgressBar1->value() + 35);
}

// ---------------------------------------------------------------- main menu

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(applicationTitle());
    setLayoutDirection(Qt::LeftToRight);
    setFixedSize(551, 499);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(227, 227, 227))); // the light 3-D colour
    const QFont font = windowsFont(QStringLiteral("Times New Roman"), 20, true);
    // Centred buttons take x as (551 - width) / 2, e.g. (551 - 298) / 2 = 126. The right-hand
    // button sits 12 pixels from the right edge, at 551 - 12 - 167 = 372.
    SpeedButton1 =
        pictureButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("واجهة إدخال البيانات"),
                      QStringLiteral("إدخال البيانات"), QStringLiteral("register"), font,
                      QRect((551 - 298) / 2, 10, 298, 165), 100);
    SpeedButton4 = pictureButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("مطبوعات"),
                                 QStringLiteral("مطبوعات"), QStringLiteral("print"), font,
                                 QRect(12, 185, 177, 162), 96);
    SpeedButton5 =
        pictureButton(this, QStringLiteral("SpeedButton5"), QStringLiteral("إعدادات البرنامج"),
                      QStringLiteral("إعدادات"), QStringLiteral("settings"), font,
                      QRect((551 - 153) / 2, 185, 153, 162), 96);
    SpeedButton3 =
        pictureButton(this, QStringLiteral("SpeedButton3"), QStringLiteral("حول البرنامج"),
                      QStringLiteral("حول البرنامج"), QStringLiteral("about"), font,
                      QRect(551 - 12 - 167, 185, 167, 162), 96);
    // The exit button is the only one given an empty first text.
    SpeedButton2 =
        pictureButton(this, QStringLiteral("SpeedButton2"), QString(), QStringLiteral("خروج"),
                      QStringLiteral("exit"), font, QRect((551 - 137) / 2, 352, 137, 144), 110);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton3Click(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(SpeedButton5, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton5Click(); }); });
    centreOnScreen(this);
}

// The signal is emitted first, and the menu hides after it.
void TForm1::SpeedButton1Click() {
    emit registerRequested();
    hide();
}

// Ends the program only when the question is answered yes; otherwise nothing changes.
void TForm1::SpeedButton2Click() {
    if (dialogs().question(QStringLiteral("هل تود فعلا الخروج من البرنامج؟"),
                           QStringLiteral("إغلاق البرنامج")))
        terminateApplication();
}

void TForm1::SpeedButton3Click() {
    emit aboutRequested();
}

// Opens the Docs folder relative to the working directory, not the program folder.
void TForm1::SpeedButton4Click() {
    shellOpen(QStringLiteral("./Docs"), false);
}

void TForm1::SpeedButton5Click() {
    emit settingsRequested();
    hide();
}

// ---------------------------------------------------------------- settings

TForm6::TForm6(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("إعدادات"));
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(649, 465);
    const QFont font = windowsFont(QStringLiteral("Times New Roman"), 20, true);
    // Two buttons sit side by side 30 pixels from each edge, and the third is centred below them
    // at (649 - 273) / 2 = 188.
    SpeedButton1 =
        pictureButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("بيانات المؤسسة"),
                      QStringLiteral("معلومات حول المؤسسة"), QStringLiteral("info"), font,
                      QRect(649 - 30 - 273, 60, 273, 185));
    SpeedButton3 = pictureButton(this, QStringLiteral("SpeedButton3"), QStringLiteral("الفئات"),
                                 QStringLiteral("الفئات"), QStringLiteral("categories"), font,
                                 QRect(30, 60, 273, 185));
    SpeedButton4 =
        pictureButton(this, QStringLiteral("SpeedButton4"), QStringLiteral("المؤسسة المستقبلة"),
                      QStringLiteral("المؤسسة المستقبلة"), QStringLiteral("receiving"), font,
                      QRect((649 - 273) / 2, 262, 273, 185));
    BitBtn7 = bitButton(
        this, QStringLiteral("BitBtn7"), QStringLiteral("الرئيسية"), QStringLiteral("home"),
        windowsFont(QStringLiteral("Times New Roman"), 14, true), QRect(8, 8, 177, 41));
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton1Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton3Click(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { guarded([this] { SpeedButton4Click(); }); });
    connect(BitBtn7, &QToolButton::clicked, this, [this] { guarded([this] { BitBtn7Click(); }); });
    centreOnScreen(this);
}

// These three handlers only emit; the settings window stays open.
void TForm6::SpeedButton1Click() {
    emit establishmentRequested();
}
void TForm6::SpeedButton3Click() {
    emit categoriesRequested();
}
void TForm6::SpeedButton4Click() {
    emit receivingRequested();
}

void TForm6::BitBtn7Click() {
    close();
    emit homeRequested();
}

void TForm6::FormClose() {
    emit homeRequested();
}

// Any close, including the frame's close button, emits homeRequested through FormClose; the event
// is then accepted so the window closes.
void TForm6::closeEvent(QCloseEvent* e) {
    guarded([this] { FormClose(); });
    e->accept();
}

// ---------------------------------------------------------------- about

QString TForm10::webPage() {
    // Static, so the same address serves both as the label's text and as the page Label2Click
    // opens.
    return QStringLiteral("https://zarvik.example.org");
}

TForm10::TForm10(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("حول البرنامج"));
    setLayoutDirection(Qt::LeftToRight);
    setFixedSize(475, 391);
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setGeometry(0, 0, 475, 177);
    top->setFrameShape(QFrame::StyledPanel);
    auto* logo = new QLabel(top);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(12, 16, 129, 129);
    logo->setPixmap(picture(QStringLiteral("logo"), 129));
    makeLabel(top, QStringLiteral("Label1"), QStringLiteral("ZARVIK"),
              windowsFont(QStringLiteral("Times New Roman"), 40, true), QRect(150, 10, 315, 70));
    makeLabel(top, QStringLiteral("Label3"), kProduct,
              windowsFont(QStringLiteral("Times New Roman"), 14, true), QRect(150, 82, 315, 40));
    makeLabel(top, QStringLiteral("Label4"), kVersion + QStringLiteral("  "),
              windowsFont(QStringLiteral("Times New Roman"), 12, true), QRect(12, 148, 250, 26),
              Qt::AlignLeft | Qt::AlignVCenter);
    const QFont contact = windowsFont(QStringLiteral("Times New Roman"), 14, true);
    makeLabel(this, QStringLiteral("Label5"), QStringLiteral("Zarvik — فريق التطوير"), contact,
              QRect(0, 188, 475, 28));
    makeLabel(this, QStringLiteral("Label6"), QStringLiteral("contact@zarvik.example.org"), contact,
              QRect(0, 218, 475, 28));
    makeLabel(this, QStringLiteral("Label7"), QStringLiteral("+213 (0) 00 00 00 00"), contact,
              QRect(0, 248, 475, 28));
    Label2 =
        makeLabel(this, QStringLiteral("Label2"), webPage(),
                  windowsFont(QStringLiteral("Times New Roman"), 18, true), QRect(0, 288, 475, 36));
    Label2->setLayoutDirection(Qt::LeftToRight);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setStyleSheet(QStringLiteral("color: rgb(0, 0, 200);")); // reads as a link
    // The form filters the label's events, so a mouse release on the label acts as a click.
    Label2->installEventFilter(this);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // Placed along the bottom edge: 391 - 22 = 369.
    StatusBar1->setGeometry(0, 391 - 22, 475, 22);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->addWidget(new QLabel(kRights), 1);
    centreOnScreen(this);
}

// Returns true for the release so the label does not handle it further; every other event goes to
// the base filter.
bool TForm10::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        guarded([this] { Label2Click(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm10::Label2Click() {
    shellOpen(webPage(), true);
}

} // namespace zarvik
