#include "data/Connection.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Password.h"
#include "data/Schema.h"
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

QString sqliteErrorText(int code, const QString& sqliteText) {
    QString cause;
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        cause = QStringLiteral("قاعدة البيانات مشغولة: برنامج آخر يعمل عليها الآن، أعد المحاولة "
                               "بعد قليل");
        break;
    case SQLITE_READONLY:
        cause = QStringLiteral("قاعدة البيانات للقراءة فقط: لا يمكن الكتابة فيها");
        break;
    case SQLITE_FULL:
        cause = QStringLiteral("القرص ممتلئ: لا مكان لحفظ البيانات");
        break;
    case SQLITE_NOTADB:
        cause = QStringLiteral("الملف ليس قاعدة بيانات");
        break;
    case SQLITE_CORRUPT:
        cause = QStringLiteral("ملف قاعدة البيانات تالف");
        break;
    case SQLITE_CANTOPEN:
        cause = QStringLiteral("تعذر فتح ملف قاعدة البيانات");
        break;
    case SQLITE_IOERR:
        cause = QStringLiteral("تعذرت القراءة من القرص أو الكتابة عليه");
        break;
    default:
        return sqliteText;
    }
    return QStringLiteral("%1 (SQLite: %2)").arg(cause, sqliteText);
}

QString sqliteErrorText(sqlite3* db) {
    if (!db)
        return QStringLiteral("out of memory");
    return sqliteErrorText(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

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
        const QString message = sqliteErrorText(db);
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
        throw DatabaseError(sqliteErrorText(m_db));
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw DatabaseError(sqliteErrorText(m_db));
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
    QString text = m_db ? sqliteErrorText(m_db) : QStringLiteral("Connection is not open");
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
        const QString message = sqliteErrorText(db);
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("Cannot open the database file: %1").arg(message));
    }
    sqlite3_busy_timeout(db, m_busyTimeout);
    sqlite3_extended_result_codes(db, 1);
    // The file is outside input: its schema may not change the program's statements' effects.
    // Defensive mode refuses the statements that can damage a file's structure; with
    // trusted_schema off, the schema's views, triggers and defaults may not call functions
    // with side effects. Both stand behind the schema check below, which refuses any trigger
    // and any foreign view outright.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    m_db = db;
    try {
        checkFile(param(QStringLiteral("Password")));
        checkWritable();
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

void Connection::checkFile(const QString& password) {
    // The schema table is read as data: reading it also tells a database from any other file.
    // Nothing of the file's own SQL runs here.
    QList<SchemaObject> objects;
    {
        Statement read(m_db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
        while (read.step())
            objects.append({read.column(0).toString(), read.column(1).toString(),
                            read.column(2).toString(), read.column(3).toString()});
    }
    const SchemaObject* record = nullptr;
    for (const SchemaObject& o : std::as_const(objects))
        if (o.name.compare(QLatin1String(password::kAuthView), Qt::CaseInsensitive) == 0)
            record = &o;
    // An empty file, or any SQLite file without the program's password record, is not this
    // program's database: saying the password is wrong would send the clerk the wrong way.
    if (!record)
        throw DatabaseError(QStringLiteral("The file is not a database of this program: it "
                                           "carries no password record"));
    // The record is taken from the view's definition text in the exact form the program
    // writes, never by running the view: a file cannot make this check slow.
    password::Record stored;
    if (record->type != QLatin1String("view") || !password::parseAuthView(record->sql, &stored))
        throw SchemaError(
            QStringLiteral("سجل كلمة السر في الملف ليس على الشكل الذي يكتبه البرنامج"));
    const QString refused = Schema::refusal(objects);
    if (!refused.isEmpty())
        throw SchemaError(refused);
    // Only the program's own cost is accepted: the file must not choose how long the start
    // takes.
    if (stored.salt.isEmpty() || stored.hash.isEmpty() || stored.rounds != password::kRounds ||
        password::derive(password, stored.salt, stored.rounds) != stored.hash)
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
    const QString reason = sqliteErrorText(m_db);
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
            const QString message = sqliteErrorText(db);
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
            throw DatabaseError(sqliteErrorText(db));
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DatabaseError(sqliteErrorText(db));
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

bool Connection::hasTriggers() {
    sqlite3* db = handle();
    // The schema version changes with every change of the schema, by any program: the look-up
    // is repeated only then.
    if (!m_schemaVersion && sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &m_schemaVersion,
                                               nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_schemaVersion);
        m_schemaVersion = nullptr;
        return true;
    }
    int version = -1;
    if (sqlite3_step(m_schemaVersion) == SQLITE_ROW)
        version = sqlite3_column_int(m_schemaVersion, 0);
    sqlite3_reset(m_schemaVersion);
    if (version < 0)
        return true;
    if (version != m_triggersCheckedAt) {
        Statement look(
            db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' LIMIT 1"));
        m_hasTriggers = look.step();
        m_triggersCheckedAt = version;
    }
    return m_hasTriggers;
}

int Connection::execInsert(const QString& sql, const QVariantList& values) {
    // Outside a transaction another program could add a trigger between the look-up and the
    // insert; inside one (begun IMMEDIATE) this connection holds the write lock and the schema
    // stays as looked up. A single post is cheap either way; an import's apply is the one
    // that repeats.
    if (sqlite3_get_autocommit(handle()) || hasTriggers())
        return execSingleRow(sql, values);
    return execSql(sql, values);
}

void Connection::checkWriteAllowed(const QObject* writer) const {
    if (m_writeHolder && m_writeHolder != writer)
        throw DatabaseError(writesHeldText());
}

QString Connection::writesHeldText() {
    return QStringLiteral("لا يمكن الحفظ الآن: الاستيراد جارٍ، انتظر حتى ينتهي");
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
    sqlite3_finalize(m_schemaVersion);
    m_schemaVersion = nullptr;
    m_triggersCheckedAt = -1;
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
    m_connection->checkWriteAllowed(this);
    BusyCursor busy;
    return m_connection->execSql(commandText, values);
}

} // namespace zarvik
