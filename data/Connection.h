#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace zarvik {

class DataSet;

// Shows the busy cursor while the data layer works. The window layer installs the hook; the
// data layer itself never touches a widget.
class BusyCursor {
public:
    using Hook = std::function<void(bool busy)>;
    static void setHook(Hook hook);
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// SQLite's error for the clerk: the cause in Arabic where the program knows it (busy, read-only,
// full disk, not a database, damaged file, cannot open, input/output), SQLite's own text after it
// for the record; SQLite's text alone otherwise.
QString sqliteErrorText(int code, const QString& sqliteText);
QString sqliteErrorText(sqlite3* db);

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(int index, const QVariant& value); // 1-based
    bool step();                                 // true while a row is available
    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QVariant column(int i) const;
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The connection to the database file, with a parameter list of "Name=Value" lines
// (DriverID, Database, Password). It opens an existing file only and never creates one.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    QStringList& params() { return m_params; }
    QString param(const QString& name) const;
    bool loginPrompt = true;

    void open();  // throws DatabaseError
    void close(); // closes every data set of this connection first
    bool connected() const { return m_db != nullptr; }
    sqlite3* handle() const;

    void startTransaction();
    // A commit that fails rolls the transaction back and raises: the connection is never left
    // inside a transaction that it believes closed.
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Runs one statement with bound values; returns the number of rows changed.
    int execSql(const QString& sql, const QVariantList& values = {});
    // Runs one statement meant to change exactly one row, inside a savepoint: when it would
    // change any other number of rows, its changes are undone. Returns how many rows it changed
    // or would have changed.
    int execSingleRow(const QString& sql, const QVariantList& values = {});
    // Runs an INSERT of one row as execSingleRow does. Inside a transaction of a file without
    // a trigger, where a single-row insert can store nothing else, the savepoint's cost on
    // every row of an import's apply is spared. Returns the rows it stored.
    int execInsert(const QString& sql, const QVariantList& values = {});
    qint64 lastInsertId() const;

    // Data sets register themselves so that closing the connection closes them.
    void attach(DataSet* ds);
    void detach(DataSet* ds);

    [[noreturn]] void raise(const QString& context = QString()) const;

    // How long a statement waits for another program's lock before it fails (milliseconds).
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeout; }

    // While a pass of one data set runs (the digitization import), every other write through
    // this connection is refused with a short Arabic text, and the maintenance commands do not
    // start. The holder may be any object; nullptr lets every write through again.
    void holdWritesFor(const QObject* holder) { m_writeHolder = holder; }
    bool writesHeld() const { return m_writeHolder != nullptr; }
    // Throws DatabaseError when writes are held for another holder than writer.
    void checkWriteAllowed(const QObject* writer) const;
    static QString writesHeldText();

private:
    void checkFile(const QString& password);
    void checkWritable();
    void clearStatements();
    QHash<QString, sqlite3_stmt*> m_statements;
    QStringList m_params;
    sqlite3* m_db = nullptr;
    bool m_inTransaction = false;
    int m_busyTimeout = 2000;
    QList<DataSet*> m_dataSets;
    const QObject* m_writeHolder = nullptr;
    // Whether the file holds a trigger, as last looked up, and the schema version then.
    bool hasTriggers();
    sqlite3_stmt* m_schemaVersion = nullptr;
    int m_triggersCheckedAt = -1;
    bool m_hasTriggers = true;
};

// A command object: one statement text, executed on demand.
class Command : public QObject {
    Q_OBJECT
public:
    explicit Command(Connection* connection, QObject* parent = nullptr)
        : QObject(parent), m_connection(connection) {}
    QString commandText;
    int execute(const QVariantList& values = {});

private:
    Connection* m_connection;
};

} // namespace zarvik
