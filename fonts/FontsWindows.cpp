#include "fonts/FontsPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHash>

namespace zarvik {

namespace {

// The system's families, taken once, before the program adds its own faces.
const QStringList& systemFamilies() {
    static const QStringList families = QFontDatabase::families();
    return families;
}

} // namespace

void registerPlatformFonts() {
    systemFamilies();
    // The Debian stand-ins travel in the `fonts` folder beside the executable.
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    const QStringList files =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files);
    for (const QString& file : files)
        QFontDatabase::addApplicationFont(folder.filePath(file));
}

bool systemHasFace(const QString& windowsName) {
    static QHash<QString, bool> known;
    const QString key = windowsName.toLower();
    auto it = known.constFind(key);
    if (it == known.constEnd())
        it = known.insert(key, systemFamilies().contains(windowsName, Qt::CaseInsensitive));
    return *it;
}

} // namespace zarvik
