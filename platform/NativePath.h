#pragma once

#include <QByteArray>
#include <QString>

namespace zarvik::platform {

// A file name as SQLite, libzip and libxlsxwriter take it. On Windows they read it as UTF-8 and
// open the file through the wide-character API, so any letter survives (a folder named
// "منحة 2026"); the local 8-bit code page would lose what it cannot spell. Elsewhere it is the
// file system's own encoding.
QByteArray libraryPath(const QString& path);

} // namespace zarvik::platform
