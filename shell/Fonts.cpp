/*
 * Maps Windows font names to lists of Linux families, builds fonts from those lists, and registers
 * extra font files once at start.
 */
#include "shell/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvik {

// Matching ignores case; an unknown name yields itself followed by DejaVu Sans, so "Courier New"
// becomes {"Courier New", "DejaVu Sans"}.
QStringList fontFamilies(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("KacstBook")};
    if (n == QLatin1String("traditional arabic"))
        return {QStringLiteral("KacstNaskh"), QStringLiteral("Liberation Serif")};
    if (n == QLatin1String("simplified arabic"))
        return {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Liberation Sans")};
    if (n == QLatin1String("arial"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    if (n == QLatin1String("tahoma"))
        return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
    return {name, QStringLiteral("DejaVu Sans")};
}

QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold) {
    QFont f;
    f.setFamilies(fontFamilies(windowsName));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

// The static flag makes every later call do nothing; a missing file is skipped silently, and the
// result of addApplicationFont is not checked.
void registerFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

} // namespace zarvik
