#pragma once

#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace zarvik {

// Runs a handler; an error that escapes it is shown in the default error box and the program
// goes on.
void guarded(const std::function<void()>& handler);

// Shows a window without blocking; one already shown is brought to the front.
void showWindow(QWidget* w);
void centreOnScreen(QWidget* w);
// Where a window designed for a client size shows whole inside a screen's available area, given
// the frame the window manager puts around it: the design's size where it fits, otherwise scaled
// down in its proportions; centred, the frame (title bar included) inside the area.
QRect fittedGeometry(QSize design, const QRect& area, const QMargins& frame);
// Places a window on the screen it opens on as fittedGeometry says. Before the window manager has
// framed it, a title bar and borders of usual size are allowed for.
void fitToScreen(QWidget* w, QSize design);

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  const QRect& geometry, Qt::Alignment align = Qt::AlignCenter);
// A flat button with its picture above its caption, a hand cursor and a tooltip.
QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& caption,
                           const QString& tooltip, const QString& picture, const QFont& font,
                           const QRect& geometry, int iconSize = 96);
// An ordinary button with a picture beside its caption.
QToolButton* bitButton(QWidget* parent, const QString& name, const QString& caption,
                       const QString& picture, const QFont& font, const QRect& geometry);

// Opens a folder or a web address in the desktop's own program; the outcome is not looked at.
// Tests replace it to see what was asked.
void shellOpen(const QString& target, bool isUrl);
void setShellOpenHook(std::function<void(const QString&, bool)> hook);

// Ends the program: the message loop stops; the windows and the data module are destroyed after.
void terminateApplication();
bool applicationTerminated();
void resetTerminated();

} // namespace zarvik
