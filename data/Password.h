#pragma once

#include <QByteArray>
#include <QString>

namespace zarvik {

// The database password guards against opening a foreign or mismatched file; the file keeps
// only a salted PBKDF2 hash of it, in the view zarvik_auth. It does not encrypt the file.
namespace password {

inline constexpr const char* kEnvironmentVariable = "ZARVIK_DB_PASSWORD";
inline constexpr const char* kAuthView = "zarvik_auth";
inline constexpr int kRounds = 20000;

// The configured password: the environment setting, or the program's default.
QString configured();

QByteArray derive(const QString& password, const QByteArray& salt, int rounds);

// The SQL that records a freshly salted hash of the password in a database.
QString authViewSql(const QString& password);

// The salt, cost and hash that a password record holds.
struct Record {
    QByteArray salt;
    int rounds = 0;
    QByteArray hash;
};

// Reads a password record from the definition text that SQLite keeps for the view (as
// sqlite_master holds it), without running it. Only the exact form that authViewSql writes is
// read; any other text gives no record, so no file can make the check run SQL of its own.
bool parseAuthView(const QString& storedSql, Record* record);

} // namespace password
} // namespace zarvik
