#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace zarvik {

// The automatic safety copies of the database, in the folder "copies" beside it. A copy is taken
// only when the database changed since the last one; it is a consistent copy through SQLite's
// backup API, named with the date and time it was taken ("DB5000_2026-12-13_081502.bak", so the
// restore command takes it as it is). Kept: every copy of today, the newest copy of each of the
// last 7 days that have copies and the newest of each of the last 4 months; the rotation
// removes the others, and never a file it did not name itself.
class SafetyCopies {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int kDailyCopies = 7;
    static constexpr int kMonthlyCopies = 4;
    static constexpr const char* kFolderName = "copies";
    // In the copies folder: what the database was like when the last copy was taken.
    static constexpr const char* kStampFileName = "last-copy.txt";

    // now: the clock that names the copies and tells today (tests give a made-up calendar).
    explicit SafetyCopies(const QString& databasePath, Clock now = {});

    QString folder() const; // ends with '/'

    // Takes a copy when the database changed since the last copy, then applies the rotation.
    // Returns the new copy's path; empty when the database is missing or unchanged. Raises
    // FileError when the copy fails (nothing is left half written). cancel stops a running
    // copy (the program ends). Copies of one process are taken one at a time.
    QString take(const std::atomic_bool* cancel = nullptr);

    // True when the database differs from what the last copy was taken from.
    bool changedSinceLastCopy() const;
    // The copies in the folder, oldest first (file paths).
    QStringList copies() const;

    // The copy's file name for a moment, and the moment a file name stands for (invalid when
    // the name is not one of the copies' names).
    static QString fileName(const QDateTime& taken);
    static QDateTime takenAt(const QString& fileName);
    // Of copies taken at these moments, those the rotation keeps on the day today.
    static QList<QDateTime> kept(QList<QDateTime> taken, const QDate& today);

private:
    QString stamp() const;
    void prune();
    QString m_database;
    Clock m_now;
};

} // namespace zarvik
