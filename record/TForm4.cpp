#include "record/TForm4.h"

#include "controls/WindowKit.h"
#include "fonts/Fonts.h"

namespace zarvik {

TForm4::TForm4(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("إستمارة المعلومات"));
    setLayoutDirection(Qt::RightToLeft);
    setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    resize(1145, 807);
    centreOnScreen(this);
}

} // namespace zarvik
