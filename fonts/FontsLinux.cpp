#include "fonts/FontsPlatform.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvik {

void registerPlatformFonts() {
    // Wine's Tahoma, which fontconfig does not list.
    for (const char* file :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFile::exists(QString::fromLatin1(file)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}

bool systemHasFace(const QString&) {
    // Debian has none of the Windows faces; Wine's Tahoma is registered as a stand-in.
    return false;
}

} // namespace zarvik
