/*
 * Gives a path as the bytes SQLite and the file libraries take.
 */
#include "platform/NativePath.h"

#include <QFile>

namespace zarvik::platform {

QByteArray libraryPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

} // namespace zarvik::platform
