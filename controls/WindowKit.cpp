/*
 * Small helpers shared by the windows: they run a handler with its errors reported instead of
 * thrown, show, centre and fit windows on a screen, build labels and picture buttons, open desktop
 * targets and keep an end-of-program flag. Two pieces of state live at file level: the terminated
 * flag, set by terminateApplication and cleared by resetTerminated, and the shell hook, which
 * shellOpen uses instead of QDesktopServices once it is set. fitToScreen measures the window's
 * frame and leaves the placement to fittedGeometry.
 */
#include "controls/WindowKit.h"

#include "controls/Pictures.h"
#include "data/Dialogs.h"
#include "data/Error.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace zarvik {

namespace {
bool terminated = false;

// A function-local static exists from its first use, whatever the order in which static objects
// are built.
std::function<void(const QString&, bool)>& shellHook() {
    static std::function<void(const QString&, bool)> hook;
    return hook;
}
} // namespace

// Only Error and std::exception are caught; any other thrown type still leaves the handler.
void guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Error& e) {
        reportError(e.message());
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    }
}

void showWindow(QWidget* w) {
    if (!w)
        return;
    w->show();
    // raise and activateWindow bring a window that is already shown to the front.
    w->raise();
    w->activateWindow();
}

void centreOnScreen(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the window's current size, so the window must be sized before it is centred.
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

QRect fittedGeometry(QSize design, const QRect& area, const QMargins& frame) {
    const int roomW = area.width() - frame.left() - frame.right();
    const int roomH = area.height() - frame.top() - frame.bottom();
    // With an empty design or no room left by the frame, the design size is placed at the frame's
    // inner corner, unscaled.
    if (design.isEmpty() || roomW <= 0 || roomH <= 0)
        return QRect(area.topLeft() + QPoint(frame.left(), frame.top()), design);
    // k never exceeds 1, so a window is never enlarged. Example: design 1000x800, area 1280x720 at
    // 0,0, frame 4,32,4,4: room 1272x684, k = min(1, 1.272, 0.855) = 0.855, size 855x684, x = 4 +
    // 417/2 = 212, y = 32 + 0 = 32.
    const qreal k = std::min({1.0, qreal(roomW) / design.width(), qreal(roomH) / design.height()});
    // Rounded down, so the scaled window never exceeds the room by a pixel.
    const QSize size(std::min(roomW, int(design.width() * k)),
                     std::min(roomH, int(design.height() * k)));
    const int x = area.left() + frame.left() + (roomW - size.width()) / 2;
    const int y = area.top() + frame.top() + (roomH - size.height()) / 2;
    return QRect(QPoint(x, y), size);
}

void fitToScreen(QWidget* w, QSize design) {
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Each margin is the gap between the client geometry and the frame geometry; all four are zero
    // until the window manager frames the window.
    QMargins frame(w->geometry().left() - w->frameGeometry().left(),
                   w->geometry().top() - w->frameGeometry().top(),
                   w->frameGeometry().right() - w->geometry().right(),
                   w->frameGeometry().bottom() - w->geometry().bottom());
    // Not yet framed: allow for a usual title bar and borders (none on a platform without
    // decorations, such as the headless one).
    const bool decorated = !(w->windowFlags() & Qt::FramelessWindowHint) &&
                           QGuiApplication::platformName() != QLatin1String("offscreen");
    if (frame.isNull() && decorated)
        frame = QMargins(4, 32, 4, 4);
    const QRect area = screen->availableGeometry();
    // A window that already shows whole keeps its place and size.
    if (area.contains(w->geometry().marginsAdded(frame)))
        return;
    w->setGeometry(fittedGeometry(design, area, frame));
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  const QRect& geometry, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setGeometry(geometry);
    // AlignAbsolute keeps left and right meaning the screen's left and right, even in a
    // right-to-left window.
    l->setAlignment(align | Qt::AlignAbsolute);
    // The text reads in its own direction, whatever the window's layout.
    l->setLayoutDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    return l;
}

QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& caption,
                           const QString& tooltip, const QString& pic, const QFont& font,
                           const QRect& geometry, int iconSize) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(tooltip);
    b->setIcon(pictureIcon(pic, iconSize));
    b->setIconSize(QSize(iconSize, iconSize));
    // With no caption the button shows only its picture.
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setProperty("flat", true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(font);
    b->setGeometry(geometry);
    return b;
}

QToolButton* bitButton(QWidget* parent, const QString& name, const QString& caption,
                       const QString& pic, const QFont& font, const QRect& geometry) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(pictureIcon(pic, 48));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(caption.isEmpty() ? Qt::ToolButtonIconOnly
                                            : Qt::ToolButtonTextBesideIcon);
    b->setFont(font);
    b->setGeometry(geometry);
    return b;
}

void terminateApplication() {
    // The flag is set before quit, so code that runs after the message loop returns sees it.
    terminated = true;
    QCoreApplication::quit();
}

bool applicationTerminated() {
    return terminated;
}

void resetTerminated() {
    terminated = false;
}

void setShellOpenHook(std::function<void(const QString&, bool)> hook) {
    shellHook() = std::move(hook);
}

void shellOpen(const QString& target, bool isUrl) {
    if (shellHook()) {
        shellHook()(target, isUrl);
        // Returning here keeps the desktop from opening anything while a hook is set.
        return;
    }
    // A relative path is resolved against the current directory; a URL is passed on as written.
    QDesktopServices::openUrl(
        isUrl ? QUrl(target) : QUrl::fromLocalFile(QDir::current().absoluteFilePath(target)));
}

} // namespace zarvik
