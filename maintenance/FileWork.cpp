/*
 * Copies and replaces the database and its files so that a name shows either the old or the new
 * contents whole. copyFile streams bytes through a QSaveFile that is renamed over the target once
 * flushed. copyDatabase copies through SQLite's backup API into a randomly named part file beside
 * the target, then syncFile flushes it and replaceFile renames it over the target. Both report
 * named steps through one process-wide hook that tests set, and every failure is raised as
 * FileError. hasPendingJournal and removeLeftovers look at the other files that lie beside the
 * database.
 */
#include "maintenance/FileWork.h"

#include "data/Connection.h"
#include "platform/DurableFile.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <sqlite3.h>

namespace zarvik::filework {

namespace {

// A function-local static: one hook for the whole process, empty until setStepHook is called.
std::function<void(const char*)>& stepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

// Closes the connection on every way out of the scope, throws included; closing a null handle does
// nothing. sqlite3_open_v2 hands back a handle even when it fails, so error() can read its message
// and the destructor still closes it.
struct SqliteHandle {
    sqlite3* db = nullptr;
    ~SqliteHandle() { sqlite3_close(db); }
    QString error() const { return sqliteErrorText(db); }
};

} // namespace

void setStepHook(std::function<void(const char*)> hook) {
    stepHook() = std::move(hook);
}

// A null step name is ignored, so copyDatabase reports no steps when given no name.
void reachedStep(const char* step) {
    if (step && stepHook())
        stepHook()(step);
}

void copyFile(const QString& source, const QString& target, const char* stepName) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
    // The copy is written under a temporary name and takes the target's name only when whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw FileError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
    // A 1 MiB block: a 3.5 MiB file is read in four blocks and reports stepName four times.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0)
            throw FileError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
        if (n == 0)
            break;
        if (out.write(block.constData(), n) != n)
            throw FileError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
        reachedStep(stepName);
    }
    QString error;
    // flush hands Qt's buffer to the system; flushToDisk then puts it on disk. Both errors end in
    // one message.
    if (!out.flush())
        error = out.errorString();
    else
        platform::flushToDisk(out, &error);
    if (!error.isEmpty())
        throw FileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), error));
    // commit gives the temporary file the target's name. A throw before it leaves the QSaveFile
    // uncommitted, and it discards its temporary file when destroyed.
    if (!out.commit())
        throw FileError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
    // The folder is flushed so that the new name survives a crash.
    platform::flushFolderOf(target);
}

void copyDatabase(const QString& source, const QString& target, const char* stepName,
                  const std::atomic_bool* cancel, int pagesPerStep) {
    if (!QFileInfo(source).isFile())
        throw FileError(
            QStringLiteral("No database file at %1").arg(QDir::toNativeSeparators(source)));
    // A fresh name beside the target; SQLite creates the file with the usual permissions.
    QString partName;
    // A random 32-bit number as eight hex digits, for example "school.bak.00a3f91c.part", the form
    // removeLeftovers recognises. A name that is already taken is drawn again.
    do {
        partName =
            target + QStringLiteral(".%1.part")
                         .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    } while (QFileInfo::exists(partName));
    try {
        {
            SqliteHandle src;
            // Read-write without create: SQLite may have to roll back an unfinished transaction
            // of the source before it can be read.
            if (sqlite3_open_v2(platform::libraryPath(source).constData(), &src.db,
                                SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                throw FileError(src.error());
            // Waits up to 2000 ms for locks that other connections hold on the source.
            sqlite3_busy_timeout(src.db, 2000);
            SqliteHandle dst;
            if (sqlite3_open_v2(platform::libraryPath(partName).constData(), &dst.db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
                throw FileError(dst.error());
            // A file nobody sees until it is whole needs no journal; it is flushed below.
            sqlite3_exec(dst.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr,
                         nullptr, nullptr);
            sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
            if (!backup)
                throw FileError(dst.error());
            int rc;
            // sqlite3_backup_step returns SQLITE_OK while pages remain and SQLITE_DONE at the end;
            // any other code ends the loop as a failure. The cancel flag is checked only between
            // steps.
            do {
                rc = sqlite3_backup_step(backup, pagesPerStep);
                reachedStep(stepName);
            } while (rc == SQLITE_OK && !(cancel && cancel->load()));
            // SQLITE_OK after the loop means only cancellation stopped it. The copy is released,
            // and the throw lets the catch below remove the part file.
            if (rc == SQLITE_OK) {
                sqlite3_backup_finish(backup);
                throw FileError(QStringLiteral("The copy was cancelled"));
            }
            const int finished = sqlite3_backup_finish(backup);
            // When the steps finished but sqlite3_backup_finish did not, the message comes from
            // the destination; otherwise it comes from the step's code.
            if (rc != SQLITE_DONE || finished != SQLITE_OK)
                throw FileError(rc == SQLITE_DONE
                                    ? dst.error()
                                    : sqliteErrorText(rc, QString::fromUtf8(sqlite3_errstr(rc))));
            // The destination is closed before its file is flushed and renamed. Nulling the handle
            // keeps the destructor from closing it a second time.
            if (sqlite3_close(dst.db) != SQLITE_OK)
                throw FileError(dst.error());
            dst.db = nullptr;
        }
        syncFile(partName);
        replaceFile(partName, target);
    } catch (...) {
        QFile::remove(partName);
        throw;
    }
}

void syncFile(const QString& path) {
    QString error;
    if (!platform::flushToDisk(path, &error))
        throw FileError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
}

void replaceFile(const QString& source, const QString& target) {
    QString error;
    if (!platform::replaceFile(source, target, &error))
        throw FileError(
            QStringLiteral("%1 -> %2: %3")
                .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target), error));
}

bool hasPendingJournal(const QString& database) {
    for (const char* suffix : {"-journal", "-wal"}) {
        const QFileInfo journal(database + QLatin1String(suffix));
        // A journal or log file of size zero counts as nothing pending.
        if (journal.exists() && journal.size() > 0)
            return true;
    }
    return false;
}

QStringList removeLeftovers(const QString& folder) {
    // The forms the program itself writes: copyDatabase's part files, the restore's work copy
    // and QSaveFile's temporary name for it, the export's hidden temporary workbook.
    static const QRegularExpression own(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(.+\.[0-9a-f]{8}\.part|temp_restore\.db(?:\.[A-Za-z0-9]{6})?|\..+\.[0-9a-f]{8}\.tmp)")));
    QStringList removed;
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Names with SQLite's own suffixes are always kept. The anchored pattern takes whole names
        // only, such as "school.bak.1f2e3d4c.part", "temp_restore.db", "temp_restore.db.Ab12Cd" or
        // ".export.xlsx.0a1b2c3d.tmp".
        if (name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String("-wal")) ||
            name.endsWith(QLatin1String("-shm")) || !own.match(name).hasMatch())
            continue;
        // Only files that were actually removed are reported.
        if (QFile::remove(entry.absoluteFilePath()))
            removed.append(name);
    }
    return removed;
}

QString extension(const QString& path) {
    // Only the file name is searched, so a dot in a folder name never counts. "a.tar.gz" gives
    // ".gz", the hidden name ".bak" gives ".bak", and "name." gives ".".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace zarvik::filework
