#include "fonts/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvik {

QStringList fontFamilies(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("KacstBook")};
    if (n == QLatin1String("traditional arabic"))
        return {QStringLiteral("KacstBook"), QStringLiteral("Liberation Serif")};
    if (n == QLatin1String("simplified arabic"))
        return {QStringLiteral("KacstOffice"), QStringLiteral("Liberation Sans")};
    if (n == QLatin1String("arial"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("KacstOffice")};
    if (n == QLatin1String("tahoma"))
        return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
    return {name, QStringLiteral("DejaVu Sans")};
}

QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold) {
    QFont f;
    f.setFamilies(fontFamilies(windowsName));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    // Traditional Arabic is a narrow face; its stand-in is drawn a little condensed so that
    // labels keep to their boxes as they do with the original.
    if (windowsName.compare(QLatin1String("Traditional Arabic"), Qt::CaseInsensitive) == 0)
        f.setStretch(90);
    return f;
}

qreal lineSpacingFactor(const QString& windowsName) {
    // 0.8 of a Kacst face's line still holds its tallest marks and deepest tails (its letters
    // reach about 0.75 em up and 0.45 em down; the line is 1.51 em).
    if (windowsName.compare(QLatin1String("Simplified Arabic"), Qt::CaseInsensitive) == 0 ||
        windowsName.compare(QLatin1String("Traditional Arabic"), Qt::CaseInsensitive) == 0)
        return 0.8;
    return 1.0;
}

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
