#pragma once

#include "data/Error.h"

#include <QString>
#include <atomic>
#include <functional>

namespace zarvik {

// A file operation of the maintenance commands failed; the text says why.
class FileError : public Error {
public:
    using Error::Error;
};

// Safe file work on the database file and its copies. A file that is written appears under its
// name whole or not at all: it is written beside its place under a temporary name, flushed to
// disk and moved over the name in one rename. Nothing here deletes a journal file of SQLite.
namespace filework {

// Tests stop a process at a named step (to kill it there); without a hook nothing happens.
void setStepHook(std::function<void(const char* step)> hook);
void reachedStep(const char* step);

// Copies the bytes of source to target, replacing an existing target. stepName is reported
// after each block written, before the copy is in place.
void copyFile(const QString& source, const QString& target, const char* stepName);

// Copies an existing SQLite database through SQLite's backup API: a consistent copy even when
// the source was left with an unfinished transaction, which SQLite rolls back first. Replaces an
// existing target. stepName is reported after each block of pages (none when null). A copy
// whose cancel flag is raised stops after its current block, leaves nothing behind and raises.
// pagesPerStep -1 copies in one step under one read lock: writes of other connections wait for
// it instead of making it start again.
void copyDatabase(const QString& source, const QString& target, const char* stepName,
                  const std::atomic_bool* cancel = nullptr, int pagesPerStep = 256);

// Flushes a file's contents to disk.
void syncFile(const QString& path);

// Moves source over target in one rename (an existing target is replaced in the same instant)
// and flushes the folder, so the new name survives a crash.
void replaceFile(const QString& source, const QString& target);

// True while a rollback journal or a write-ahead log with content lies beside the database:
// SQLite would apply it to whatever file stands under the database's name at the next opening.
bool hasPendingJournal(const QString& database);

// Removes the program's own temporary files that an interrupted command left in the database's
// folder: the copies' "*.XXXXXXXX.part", the restore's work copy "temp_restore.db" (and the
// temporary file of its copy), the export's hidden ".NAME.XXXXXXXX.tmp". Only names of exactly
// those forms go, never a journal; call it when no command of the program is running. Returns
// the names removed.
QStringList removeLeftovers(const QString& folder);

// "name.ext" -> ".ext"; "" when the file name has no dot.
QString extension(const QString& path);

} // namespace filework
} // namespace zarvik
