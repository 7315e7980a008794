#pragma once

#include <QString>

namespace zarvik {

// Keeps one running program per database file: an operating-system lock on a small file beside
// the database ("DB5000.db.lock"). The system frees the lock when the process ends in any way,
// a crash or a kill included, so a lock file that a dead program left behind is simply taken
// over; the file itself is never a sign of a running program.
class InstanceLock {
public:
    enum class Result {
        Acquired,      // this process now holds the lock
        HeldElsewhere, // another running program holds it
        Unavailable,   // no lock file can be made there (a folder without writing)
    };
    explicit InstanceLock(const QString& databasePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result acquire();
    void release();
    bool held() const;
    QString lockPath() const { return m_path; }
    // The system's reason when acquire() gave Unavailable.
    QString errorText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};

} // namespace zarvik
