// Lays the program's empty database. Usage: zarvik-mkdb [--if-absent] PATH
// With --if-absent an existing file is kept and the tool succeeds; without it, it fails.
#include "data/DatabaseError.h"
#include "data/Password.h"
#include "tools/DatabaseFile.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool ifAbsent = args.removeAll(QStringLiteral("--if-absent")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: zarvik-mkdb [--if-absent] PATH\n");
        return 2;
    }
    if (ifAbsent && QFile::exists(args[0])) {
        std::printf("%s exists; kept as it is\n", qPrintable(args[0]));
        return 0;
    }
    try {
        zarvik::createDatabaseFile(args[0], zarvik::password::configured());
    } catch (const zarvik::DatabaseError& e) {
        std::fprintf(stderr, "zarvik-mkdb: %s\n", e.what());
        return 1;
    }
    std::printf("made %s\n", qPrintable(args[0]));
    return 0;
}
