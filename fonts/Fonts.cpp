#include "fonts/Fonts.h"

#include "fonts/FontsPlatform.h"

#include <QFontDatabase>
#include <QStringList>

namespace zarvik {

namespace {
// The documents' Naskh face, derived at build time from Scheherazade and carried in the
// resources (see CMakeLists.txt).
const QString kNaskh = QStringLiteral("Zarvik Naskh");

// On paper every Arabic letter is set in the Naskh face. Boxes named for a Latin face take its
// metric clone for Latin letters and digits, as the original faces carry both; the Arabic faces
// take the Naskh face's own Latin letters and digits, drawn to match its letters.
QStringList printFamilies(const QString& n) {
    if (n == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), kNaskh};
    if (n == QLatin1String("traditional arabic") || n == QLatin1String("simplified arabic"))
        return {kNaskh, QStringLiteral("Liberation Serif")};
    if (n == QLatin1String("arial"))
        return {QStringLiteral("Liberation Sans"), kNaskh};
    return {};
}

void registerPrintFaces() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file : {":/fonts/ZarvikNaskh-Regular.ttf", ":/fonts/ZarvikNaskh-Bold.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

QStringList standIns(const QString& name, FontUse use) {
    const QString n = name.toLower();
    if (use == FontUse::Print) {
        const QStringList families = printFamilies(n);
        if (!families.isEmpty())
            return families;
    }
    // In the windows the narrower Kacst faces keep captions sized for the Windows fonts within
    // their buttons and labels.
    const QString bookArabic = QStringLiteral("KacstBook");
    const QString officeArabic = QStringLiteral("KacstOffice");
    if (n == QLatin1String("times new roman"))
        return {QStringLiteral("Liberation Serif"), bookArabic};
    if (n == QLatin1String("traditional arabic"))
        return {bookArabic, QStringLiteral("Liberation Serif")};
    if (n == QLatin1String("simplified arabic"))
        return {officeArabic, QStringLiteral("Liberation Sans")};
    if (n == QLatin1String("arial"))
        return {QStringLiteral("Liberation Sans"), officeArabic};
    if (n == QLatin1String("tahoma"))
        return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
    return {name, QStringLiteral("DejaVu Sans")};
}

} // namespace

QStringList fontFamilies(const QString& name, FontUse use) {
    // Where the system has the face itself (Windows), it comes first and the stand-ins only
    // fill in letters it lacks.
    if (!systemHasFace(name))
        return standIns(name, use);
    QStringList families = QStringList{name} + standIns(name, use);
    families.removeDuplicates();
    return families;
}

QFont windowsFont(const QString& windowsName, qreal pointSize, bool bold) {
    QFont f;
    f.setFamilies(fontFamilies(windowsName, FontUse::Window));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    // Traditional Arabic is a narrow face; its stand-in is drawn a little condensed so that
    // labels keep to their boxes as they do with the original.
    if (windowsName.compare(QLatin1String("Traditional Arabic"), Qt::CaseInsensitive) == 0 &&
        !systemHasFace(windowsName))
        f.setStretch(90);
    return f;
}

QFont printFont(const QString& windowsName, qreal pointSize, bool bold) {
    registerPrintFaces();
    QFont f;
    f.setFamilies(fontFamilies(windowsName, FontUse::Print));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

qreal lineSpacingFactor(const QString& windowsName) {
    // Lines 1.23 em apart (0.73 of the Naskh face's 1.69 em line), so that a paragraph sized
    // for three lines of the original, the declaration of model 01, takes three lines. Its
    // letters reach about 0.9 em up and 0.5 em down, so only a deep tail standing over a tall
    // letter can meet the line below; a label in a one-line box is placed by its ink, not by
    // this line.
    if ((windowsName.compare(QLatin1String("Simplified Arabic"), Qt::CaseInsensitive) == 0 ||
         windowsName.compare(QLatin1String("Traditional Arabic"), Qt::CaseInsensitive) == 0) &&
        !systemHasFace(windowsName))
        return 0.73;
    return 1.0;
}

void registerFonts() {
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPlatformFonts();
}

} // namespace zarvik
