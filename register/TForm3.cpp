#include "register/TForm3.h"

#include "controls/WindowKit.h"
#include "fonts/Fonts.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QVBoxLayout>

namespace zarvik {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("إدخال البيانات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    resize(1269, 715);
    setWindowState(Qt::WindowMaximized);
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    N18 = MainMenu1->addAction(QStringLiteral("&ملف الرقمنة"));
    N18->setObjectName(QStringLiteral("N18"));
    connect(N18, &QAction::triggered, this, [this] { guarded([this] { N18Click(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(MainMenu1);
    layout->addStretch();
    centreOnScreen(this);
}

void TForm3::N18Click() {
    emit digitizationRequested();
}

void TForm3::FormClose() {
    emit homeRequested();
}

void TForm3::closeEvent(QCloseEvent* e) {
    guarded([this] { FormClose(); });
    e->accept();
}

} // namespace zarvik
