#pragma once

#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "platform/NativePath.h"
#include "tools/DatabaseFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sqlite3.h>

namespace zarvik::test {

#ifdef Q_OS_WIN
// The test programs run headless on Windows too. Wine does not hand the QT_* variables that
// ctest sets on to the program, so the platform is chosen here, before the application starts.
inline const bool kHeadless = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();
#endif

// A program folder of its own with a fresh empty database, the scripted dialogs installed
// and, on request, the data module created over it. The folder is a temporary one, or a
// folder of the given name inside it.
struct TestProgram {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tdm> module;

    QString folder;

    explicit TestProgram(bool withDatabase = true, const QString& folderName = QString()) {
        folder = folderName.isEmpty() ? dir.path() : dir.filePath(folderName);
        QDir().mkpath(folder);
        setDialogs(&dialogs);
        if (withDatabase)
            createDatabaseFile(databasePath(), password::configured());
    }
    ~TestProgram() {
        module.reset();
        setDialogs(nullptr);
    }
    QString path() const { return folder + QLatin1Char('/'); }
    QString databasePath() const { return path() + QLatin1String(kDatabaseFileName); }

    Tdm& start() {
        module = std::make_unique<Tdm>(folder);
        dm = module.get();
        return *module;
    }

    // Runs SQL straight on the file, beside the program's connection.
    void sql(const QString& text) const {
        sqlite3* db = nullptr;
        QCOMPARE_EQ(sqlite3_open(platform::libraryPath(databasePath()).constData(), &db),
                    SQLITE_OK);
        char* err = nullptr;
        const int rc = sqlite3_exec(db, text.toUtf8().constData(), nullptr, nullptr, &err);
        const QString message = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

    QString scalar(const QString& query) const {
        sqlite3* db = nullptr;
        sqlite3_open(platform::libraryPath(databasePath()).constData(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &st, nullptr);
        QString out;
        if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
};

// Records the SQL that a connection runs.
struct SqlTrace {
    QStringList statements;
    sqlite3* db;
    explicit SqlTrace(sqlite3* handle) : db(handle) {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &SqlTrace::callback, this);
    }
    ~SqlTrace() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
    static int callback(unsigned, void* ctx, void* p, void*) {
        auto* self = static_cast<SqlTrace*>(ctx);
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
        self->statements.append(QString::fromUtf8(sql));
        sqlite3_free(sql);
        return 0;
    }
    QStringList matching(const QString& prefix) const {
        QStringList out;
        for (const QString& s : statements)
            if (s.startsWith(prefix))
                out.append(s);
        return out;
    }
};

} // namespace zarvik::test
