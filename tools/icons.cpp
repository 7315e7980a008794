// Draws the program's icon, its logo, into the folders of the hicolor icon theme.
// Usage: zarvik-icons OUTDIR   (writes OUTDIR/<size>x<size>/apps/zarvik.png)
#include "controls/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zarvik-icons OUTDIR\n");
        return 2;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[0]).arg(size);
        const QString file = folder + QStringLiteral("/zarvik.png");
        if (!QDir().mkpath(folder) || !zarvik::picture(QStringLiteral("logo"), size).save(file)) {
            std::fprintf(stderr, "zarvik-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
