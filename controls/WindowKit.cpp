#include "controls/WindowKit.h"

#include "controls/Pictures.h"
#include "data/Dialogs.h"
#include "data/Error.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QScreen>
#include <QUrl>

namespace zarvik {

namespace {
bool terminated = false;

std::function<void(const QString&, bool)>& shellHook() {
    static std::function<void(const QString&, bool)> hook;
    return hook;
}
} // namespace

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
    w->raise();
    w->activateWindow();
}

void centreOnScreen(QWidget* w) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  const QRect& geometry, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setGeometry(geometry);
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
        return;
    }
    QDesktopServices::openUrl(
        isUrl ? QUrl(target) : QUrl::fromLocalFile(QDir::current().absoluteFilePath(target)));
}

} // namespace zarvik
