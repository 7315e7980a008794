#include "register/TForm3.h"

#include "shell/Fonts.h"
#include "shell/Forms.h"
#include "shell/ShellWindows.h"
#include "shell/WindowKit.h"

#include <QCloseEvent>

namespace zarvik {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("إدخال البيانات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    resize(1269, 715);
    setWindowState(Qt::WindowMaximized);
    centreOnScreen(this);
}

void TForm3::FormClose() {
    showWindow(Form1);
}

void TForm3::closeEvent(QCloseEvent* e) {
    guarded([this] { FormClose(); });
    e->accept();
}

} // namespace zarvik
