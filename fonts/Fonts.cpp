#include "fonts/Fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvik {

QStringList fontFamilies(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), QStringLiteral("Noto Sans Arabic")};
    if (n == QLatin1String("traditional arabic"))
        return {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Liberation Serif")};
    if (n == QLatin1String("simplified arabic"))
        return {QStringLiteral("Noto Sans Arabic"), QStringLiteral("Liberation Sans")};
    if (n == QLatin1String("arial"))
        return {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans Arabic")};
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

qreal lineSpacingFactor(const QString& windowsName) {
    // Lines 1.23 em apart (0.58 of Noto Sans Arabic's 2.11 em line), so that a paragraph sized
    // for three lines of the original, the declaration of model 01, takes three lines. Its
    // letters reach about 0.85 em up and 0.45 em down, so only a deep tail standing over a tall
    // letter can meet the line below; a label in a one-line box is placed by its ink, not by
    // this line.
    if (windowsName.compare(QLatin1String("Simplified Arabic"), Qt::CaseInsensitive) == 0 ||
        windowsName.compare(QLatin1String("Traditional Arabic"), Qt::CaseInsensitive) == 0)
        return 0.58;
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
