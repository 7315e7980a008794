/*
 * Takes and frees an exclusive operating-system lock on the ".lock" file beside a database, with a
 * Windows branch (a file handle locked by LockFileEx) and a branch for other systems (a descriptor
 * locked by flock). acquire() returns Acquired at once while the lock is held. A refusal caused by
 * another holder gives HeldElsewhere; any other failure gives Unavailable and stores the system's
 * text in m_error. release() undoes acquire() and the destructor calls it, so the lock lasts
 * exactly as long as the object.
 */
#include "program/InstanceLock.h"

#include <QCoreApplication>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zarvik {

InstanceLock::InstanceLock(const QString& databasePath)
    : m_path(databasePath + QLatin1String(".lock")) {}

InstanceLock::~InstanceLock() {
    release();
}

#ifdef Q_OS_WIN

InstanceLock::Result InstanceLock::acquire() {
    if (held())
        return Result::Acquired;
    const std::wstring name = m_path.toStdWString();
    // OPEN_ALWAYS creates the file when it is absent. The sharing flags let other processes open
    // it as well, so contention is normally reported by LockFileEx, though a sharing violation is
    // still read as another holder.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_SHARING_VIOLATION)
            return Result::HeldElsewhere;
        m_error = QStringLiteral("Windows error %1").arg(code);
        return Result::Unavailable;
    }
    OVERLAPPED at{};
    // Locks one byte at offset 0, exclusively and without waiting. The handle is closed on every
    // failure, so nothing stays open unless the lock was taken.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return Result::HeldElsewhere;
        m_error = QStringLiteral("Windows error %1").arg(code);
        return Result::Unavailable;
    }
    m_handle = h;
    return Result::Acquired;
}

// Does nothing when nothing is held, so an explicit release followed by the destructor's call is
// harmless.
void InstanceLock::release() {
    if (!m_handle)
        return;
    OVERLAPPED at{};
    UnlockFileEx(static_cast<HANDLE>(m_handle), 0, 1, 0, &at);
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
}

bool InstanceLock::held() const {
    return m_handle != nullptr;
}

#else

InstanceLock::Result InstanceLock::acquire() {
    if (held())
        return Result::Acquired;
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Unavailable;
    }
    // flock belongs to this open file: a second opening, even in the same process, is refused,
    // and SQLite's own record locks on the database file are untouched.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        m_error = QString::fromLocal8Bit(std::strerror(code));
        return Result::Unavailable;
    }
    // For whoever looks at the file: the process that holds it.
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // The process number is written only when truncation succeeded, and a failed write leaves the
    // lock in place.
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // The number is only a note; the lock is what counts.
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::release() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

bool InstanceLock::held() const {
    return m_fd >= 0;
}

#endif

} // namespace zarvik
