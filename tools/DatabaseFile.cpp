/*
 * Creates a new SQLite database at a path that must not exist yet, runs the schema script and the
 * password-derived SQL in one transaction, and deletes the file again if that script fails, so a
 * failure leaves no half-built file behind.
 */
#include "tools/DatabaseFile.h"

#include "data/DatabaseError.h"
#include "data/Password.h"
#include "data/Schema.h"
#include "platform/NativePath.h"

#include <QFile>
#include <sqlite3.h>

namespace zarvik {

void createDatabaseFile(const QString& path, const QString& password) {
    // The check must come first: with SQLITE_OPEN_CREATE, opening an existing file would succeed
    // and the schema would then run over it.
    if (QFile::exists(path))
        throw DatabaseError(QStringLiteral("%1 exists already; it is left as it is").arg(path));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(platform::libraryPath(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // The message is read before sqlite3_close, because the text belongs to the handle that
        // close releases.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    const QByteArray sql = (QStringLiteral("BEGIN;") + Schema::sql() +
                            password::authViewSql(password) + QStringLiteral("COMMIT;"))
                               .toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err);
    // The error text is copied into a QString before sqlite3_free releases it; when err stays
    // null, the message is empty.
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        // Removing the failed file lets a later call pass the existence check again.
        QFile::remove(path);
        throw DatabaseError(message);
    }
}

} // namespace zarvik
