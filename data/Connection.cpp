#include "data/Connection.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Password.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace zarvik {

namespace {
BusyCursor::Hook& busyHook() {
    static BusyCursor::Hook hook;
    return hook;
}
int busyDepth = 0;
} // namespace

void BusyCursor::setHook(Hook hook) {
    busyHook() = std::move(hook);
}

BusyCursor::BusyCursor() {
    if (busyDepth++ == 0 && busyHook())
        busyHook()(true);
}

BusyCursor::~BusyCursor() {
    if (--busyDepth == 0 && busyHook())
        busyHook()(false);
}

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db) {
    if (!db)
        throw DatabaseError(QStringLiteral("Connection is not open"));
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(message);
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant& value) {
    int rc;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
    } else {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString Statement::columnDeclType(int i) const {
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, i));
}

QVariant Statement::column(int i) const {
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, i)));
    }
    }
}

Connection::Connection(QObject* parent) : QObject(parent) {}

Connection::~Connection() {
    close();
}

QString Connection::param(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : m_params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

sqlite3* Connection::handle() const {
    if (!m_db)
        throw DatabaseError(QStringLiteral("Connection is not open"));
    return m_db;
}

void Connection::raise(const QString& context) const {
    QString text =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("Connection is not open");
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    throw DatabaseError(text);
}

void Connection::open() {
    if (m_db)
        return;
    BusyCursor busy;
    const QString driver = param(QStringLiteral("DriverID"));
    if (driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("Driver not found: [%1]").arg(driver));
    const QString path = param(QStringLiteral("Database"));
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("No database file is named in the connection"));

    sqlite3* db = nullptr;
    // Read-write only: the program never creates the file.
    const int rc = sqlite3_open_v2(platform::libraryPath(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open the database file: %1").arg(message));
    }
    sqlite3_busy_timeout(db, m_busyTimeout);
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    try {
        checkPassword(param(QStringLiteral("Password")));
        checkWritable();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void Connection::checkPassword(const QString& password) {
    // Reading the schema also tells a database from any other file.
    QByteArray salt, hash;
    int rounds = 0;
    bool stamped = false;
    try {
        Statement check(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"));
        check.bind(1, QString::fromLatin1(password::kAuthView));
        stamped = check.step() && check.column(0).toInt() > 0;
        if (stamped) {
            Statement auth(m_db, QStringLiteral("SELECT salt, rounds, hash FROM %1")
                                     .arg(QLatin1String(password::kAuthView)));
            if (auth.step()) {
                salt = QByteArray::fromHex(auth.column(0).toString().toLatin1());
                rounds = auth.column(1).toInt();
                hash = QByteArray::fromHex(auth.column(2).toString().toLatin1());
            }
        }
    } catch (const DatabaseError& e) {
        if (e.message().contains(QLatin1String("no such table")))
            stamped = false;
        else
            throw;
    }
    // An empty file, or any SQLite file without the program's password record, is not this
    // program's database: saying the password is wrong would send the clerk the wrong way.
    if (!stamped)
        throw DatabaseError(QStringLiteral("The file is not a database of this program: it "
                                           "carries no password record"));
    // Only the program's own cost is accepted: the file must not choose how long the start
    // takes.
    if (salt.isEmpty() || hash.isEmpty() || rounds != password::kRounds ||
        password::derive(password, salt, rounds) != hash)
        throw DatabaseError(QStringLiteral("Not a valid password"));
}

void Connection::checkWritable() {
    // SQLite opens a file it may not write read-only without a word, and a folder that takes
    // no journal fails only at the first write. Both are found here, at the start, by a write
    // that is rolled back at once.
    if (sqlite3_db_readonly(m_db, "main") == 1)
        throw DatabaseError(
            QStringLiteral("The database file is read-only: the program cannot store anything "
                           "in it"));
    int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return; // another program is writing: its lock, not the file, stops us now
    if (rc == SQLITE_OK) {
        // Rewriting the header's user version with its own value touches the file's first
        // page, which needs the journal beside the file.
        int version = 0;
        {
            Statement read(m_db, QStringLiteral("PRAGMA user_version"));
            if (read.step())
                version = read.column(0).toInt();
        }
        const QByteArray write =
            QByteArrayLiteral("PRAGMA user_version = ") + QByteArray::number(version);
        rc = sqlite3_exec(m_db, write.constData(), nullptr, nullptr, nullptr);
    }
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
        throw DatabaseError(
            QStringLiteral("The database cannot be written: %1 (the file or its folder "
                           "allows no writing)")
                .arg(reason));
}

void Connection::close() {
    for (DataSet* ds : QList<DataSet*>(m_dataSets))
        ds->close();
    clearStatements();
    if (m_db) {
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTransaction = false;
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

void Connection::startTransaction() {
    execSql(QStringLiteral("BEGIN IMMEDIATE"));
    m_inTransaction = true;
}

void Connection::commit() {
    try {
        execSql(QStringLiteral("COMMIT"));
    } catch (const DatabaseError& e) {
        // SQLite keeps a transaction whose COMMIT failed (another program's lock) open; every
        // later statement would run inside it and be lost at exit. The busy timeout has
        // already retried, so the transaction is rolled back and the failure reported.
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_inTransaction = false;
        throw DatabaseError(QStringLiteral("The changes were not stored: %1").arg(e.message()));
    }
    m_inTransaction = false;
}

void Connection::rollback() {
    if (m_db && m_inTransaction)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
}

int Connection::execSql(const QString& sql, const QVariantList& values) {
    sqlite3* db = handle();
    // Statements are kept prepared by their text: posts and applies repeat the same few.
    sqlite3_stmt* stmt = m_statements.value(sql);
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) !=
            SQLITE_OK) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw DatabaseError(message);
        }
        if (m_statements.size() >= 64)
            clearStatements();
        m_statements.insert(sql, stmt);
    }
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray bytes = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return sqlite3_changes(db);
}

int Connection::execSingleRow(const QString& sql, const QVariantList& values) {
    sqlite3* db = handle();
    // Outside a transaction the savepoint opens one, and releasing it commits.
    const bool outermost = sqlite3_get_autocommit(db) != 0;
    execSql(QStringLiteral("SAVEPOINT zarvik_single_row"));
    auto undo = [&] {
        if (outermost) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(db, "ROLLBACK TO zarvik_single_row", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "RELEASE zarvik_single_row", nullptr, nullptr, nullptr);
        }
    };
    int changed = 0;
    try {
        changed = execSql(sql, values);
    } catch (...) {
        undo();
        throw;
    }
    if (changed != 1) {
        undo();
        return changed;
    }
    try {
        execSql(QStringLiteral("RELEASE zarvik_single_row"));
    } catch (const DatabaseError& e) {
        // Only an outermost release commits, and only a commit can fail here.
        undo();
        throw DatabaseError(QStringLiteral("The change was not stored: %1").arg(e.message()));
    }
    return changed;
}

void Connection::setBusyTimeout(int ms) {
    m_busyTimeout = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

void Connection::clearStatements() {
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
}

qint64 Connection::lastInsertId() const {
    return sqlite3_last_insert_rowid(handle());
}

void Connection::attach(DataSet* ds) {
    if (!m_dataSets.contains(ds))
        m_dataSets.append(ds);
}

void Connection::detach(DataSet* ds) {
    m_dataSets.removeAll(ds);
}

int Command::execute(const QVariantList& values) {
    BusyCursor busy;
    return m_connection->execSql(commandText, values);
}

} // namespace zarvik
