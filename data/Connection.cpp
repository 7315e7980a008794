#include "data/Connection.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Password.h"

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
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open the database file: %1").arg(message));
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    try {
        checkPassword(param(QStringLiteral("Password")));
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
    try {
        Statement check(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        check.step();
        Statement auth(m_db, QStringLiteral("SELECT salt, rounds, hash FROM %1")
                                 .arg(QLatin1String(password::kAuthView)));
        if (auth.step()) {
            salt = QByteArray::fromHex(auth.column(0).toString().toLatin1());
            rounds = auth.column(1).toInt();
            hash = QByteArray::fromHex(auth.column(2).toString().toLatin1());
        }
    } catch (const DatabaseError& e) {
        if (e.message().contains(QLatin1String("no such table")))
            throw DatabaseError(
                QStringLiteral("Not a valid password: the file carries no password record"));
        throw;
    }
    if (salt.isEmpty() || hash.isEmpty() || rounds <= 0 || rounds > 10'000'000 ||
        password::derive(password, salt, rounds) != hash)
        throw DatabaseError(QStringLiteral("Not a valid password"));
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
    execSql(QStringLiteral("COMMIT"));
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
