#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zarvik::platform {

namespace {

bool fail(QString* error, int code) {
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

} // namespace

bool flushToDisk(const QString& path, QString* error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error, errno);
    const int rc = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    return rc == 0 || fail(error, code);
}

bool flushToDisk(QFileDevice& file, QString* error) {
    return ::fsync(file.handle()) == 0 || fail(error, errno);
}

bool replaceFile(const QString& source, const QString& target, QString* error) {
    // rename() replaces an existing target atomically.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(error, errno);
    flushFolderOf(target);
    return true;
}

void flushFolderOf(const QString& path) {
    // Some file systems refuse to sync a folder; the rename itself has then already happened
    // and there is nothing better to do.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace zarvik::platform
