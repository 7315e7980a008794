#include "maintenance/Maintenance.h"

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Schema.h"
#include "data/Tdm.h"
#include "maintenance/FileWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <sqlite3.h>

namespace zarvik {

Maintenance* maintenance = nullptr;

namespace {

const QString kBackupFailed = QStringLiteral("فشل حفظ النسخة الاحتياطية");
const QString kBackupDone = QStringLiteral("تم حفظ النسخة الاحتياطية بنجاح ✅");
const QString kErrorPrefix = QStringLiteral("خطأ: ");
const QString kNotABackup = QStringLiteral("اختر ملف قاعدة بيانات صحيح (.bak)");
const QString kCopyFailed = QStringLiteral("فشل نسخ الملف");
const QString kInvalidCopy = QStringLiteral("قاعدة غير صالحة أو كلمة السر خاطئة");
const QString kReplaceFailed = QStringLiteral("فشل استبدال القاعدة");
const QString kNotConnected = QStringLiteral("فشل الاتصال بعد الاسترجاع");
const QString kRestoreDone = QStringLiteral("تم الاسترجاع بنجاح ✅");
const QString kSafetyCopyFailed = QStringLiteral("فشل إنشاء Backup");
const QString kCompactError = QStringLiteral("Compact Error: ");
const QString kEmptyDone = QStringLiteral("تمت عملية الصيانة والتفريغ لقاعدة البيانات");
const QString kAutomaticCopyFailed =
    QStringLiteral("تعذر أخذ النسخة الاحتياطية التلقائية لقاعدة البيانات في المجلد:");
const QString kImportRunning =
    QStringLiteral("لا يمكن تنفيذ هذا الأمر الآن: الاستيراد جارٍ، انتظر حتى ينتهي");

QString emptyQuestion() {
    return QStringLiteral("هل تريد فعلا تفريغ جميع البيانات؟") + QChar(13) +
           QStringLiteral("العملية غير عكسية");
}

// The restore dialog opens on the backup copies: the shared filter lists only workbooks.
const QString kBackupFilter = QStringLiteral("*.bak|*.bak|");

const char* const kRestoreWorkCopy = "temp_restore.db";
const char* const kRestoreSafetyCopy = "DB5000_backup.db";

QString errorText(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

void setParam(QStringList& params, const QString& name, const QString& value) {
    const QString prefix = name + QLatin1Char('=');
    for (QString& line : params) {
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + value;
            return;
        }
    }
    params.append(prefix + value);
}

QString paramValue(const QStringList& params, const QString& name) {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : params)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Once a command has ended nothing of the program is writing beside the database: what an
// interrupted command left there goes.
auto leftoversRemovedAfter(const QString& folder) {
    return qScopeGuard([folder] { filework::removeLeftovers(folder); });
}

int reportVacuumProgress(void*) {
    filework::reachedStep("compact:vacuum");
    return 0;
}

} // namespace

Maintenance::Maintenance(Tdm& module, QObject* parent) : QObject(parent), m_dm(module) {
    setObjectName(QStringLiteral("maintenance"));
}

Maintenance::~Maintenance() {
    m_cancelCopy = true;
    if (m_copyThread) {
        m_copyThread->wait();
        delete m_copyThread;
    }
}

// ---------------------------------------------------------------- automatic safety copies

void Maintenance::startSafetyCopy() {
    if (m_copyThread)
        return;
    const QString database = m_dm.databasePath();
    const SafetyCopies::Clock clock = safetyClock;
    m_cancelCopy = false;
    m_copyThread = QThread::create([this, database, clock] {
        QString copy, error;
        try {
            copy = SafetyCopies(database, clock).take(&m_cancelCopy);
        } catch (const std::exception& e) {
            error = errorText(e);
        }
        if (!m_cancelCopy)
            QMetaObject::invokeMethod(
                this, [this, copy, error] { safetyCopyEnded(copy, error); }, Qt::QueuedConnection);
    });
    m_copyThread->start(QThread::LowPriority);
}

void Maintenance::waitForSafetyCopy() {
    if (!m_copyThread)
        return;
    m_copyThread->wait();
    // The outcome was posted to this thread: tell it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool Maintenance::safetyCopyRunning() const {
    return m_copyThread && !m_copyThread->isFinished();
}

void Maintenance::safetyCopyEnded(const QString& copy, const QString& error) {
    if (!copy.isEmpty())
        m_lastSafetyCopy = copy;
    if (error.isEmpty() || m_copyFailureShown)
        return;
    m_copyFailureShown = true;
    dialogs().message(kAutomaticCopyFailed + QStringLiteral("\r\n") +
                      QDir::toNativeSeparators(SafetyCopies(m_dm.databasePath()).folder()) +
                      QStringLiteral("\r\n") + error);
}

bool Maintenance::takeSafetyCopy() {
    QString copy, error;
    try {
        copy = SafetyCopies(m_dm.databasePath(), safetyClock).take();
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    safetyCopyEnded(copy, error);
    return error.isEmpty();
}

QString Maintenance::restoreFolder() const {
    QStringList own;
    for (const QString& chosen : {m_dm.OpenDialog1.fileName, m_dm.SaveDialog1.fileName})
        if (!chosen.isEmpty())
            own.append(QFileInfo(chosen).absolutePath());
    own.append(QDir::currentPath());
    for (const QString& folder : std::as_const(own))
        if (!QDir(folder).entryList({QStringLiteral("*.bak")}, QDir::Files).isEmpty())
            return folder;
    const SafetyCopies copies(m_dm.databasePath());
    return copies.copies().isEmpty() ? QString() : copies.folder();
}

// The main connection's parameters; when the database was missing at start-up they were never
// set, and the data module's own are taken so that a restore can still bring a database back.
QStringList Maintenance::connectionParams() const {
    QStringList params = m_dm.NewconnectionConnection->params();
    if (m_dm.NewconnectionConnection->param(QStringLiteral("DriverID")).isEmpty()) {
        params = QStringList{QStringLiteral("DriverID=SQLite"),
                             QStringLiteral("Database=") + m_dm.databasePath(),
                             QStringLiteral("Password=") + password::configured()};
    }
    return params;
}

void Maintenance::openDataSets(std::initializer_list<DataSet*> sets) {
    for (DataSet* ds : sets)
        ds->open();
}

// ---------------------------------------------------------------- backup

bool Maintenance::refusedDuringImport() const {
    if (!m_dm.NewconnectionConnection->writesHeld())
        return false;
    dialogs().message(kImportRunning);
    return true;
}

void Maintenance::N16Click() {
    if (refusedDuringImport())
        return;
    const auto cleanup = leftoversRemovedAfter(m_dm.databaseFolder());
    if (!m_dm.SaveDialog1.execute() || m_dm.SaveDialog1.fileName.isEmpty())
        return;
    const QString source = m_dm.databasePath();
    QString target = m_dm.SaveDialog1.fileName;
    if (filework::extension(target).isEmpty())
        target += QLatin1String(".bak");

    BusyCursor busy;
    try {
        QList<DataSet*> wereOpen;
        for (DataSet* ds :
             {m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable})
            if (ds->active())
                wereOpen.append(ds);
        // Closing the connection closes every data set and drops a pending record.
        m_dm.NewconnectionConnection->close();
        bool copied = true;
        try {
            filework::copyDatabase(source, target, "backup:copy");
        } catch (const Error&) {
            copied = false;
        }
        if (!copied)
            dialogs().message(kBackupFailed);
        m_dm.NewconnectionConnection->open();
        for (DataSet* ds : std::as_const(wereOpen))
            ds->open();
        if (copied)
            dialogs().message(kBackupDone);
    } catch (const std::exception& e) {
        dialogs().message(kErrorPrefix + errorText(e));
    }
}

// ---------------------------------------------------------------- restore

bool Maintenance::testWorkCopy(const QString& workCopy, QString* reason) const {
    try {
        Connection test;
        test.params() = connectionParams();
        setParam(test.params(), QStringLiteral("Database"), workCopy);
        test.loginPrompt = false;
        test.open(); // checks the password
        {
            Statement check(test.handle(), QStringLiteral("PRAGMA integrity_check"));
            if (!check.step() || check.column(0).toString() != QLatin1String("ok"))
                return false;
        }
        // The five tables, each with every field the data sets read.
        for (const QString& table : Schema::tableNames()) {
            Statement columns(test.handle(),
                              QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(quoted(table)));
            QStringList names;
            for (int i = 0; i < columns.columnCount(); ++i)
                names.append(columns.columnName(i));
            for (const FieldDef& field : Schema::fields(table))
                if (!names.contains(field.name, Qt::CaseInsensitive))
                    return false;
        }
        test.close();
        return true;
    } catch (const SchemaError& e) {
        *reason = e.message();
        return false;
    } catch (const Error&) {
        return false;
    }
}

void Maintenance::N17Click() {
    if (refusedDuringImport())
        return;
    const auto cleanup = leftoversRemovedAfter(m_dm.databaseFolder());
    const QString chosen =
        dialogs().openFileName(kBackupFilter + m_dm.OpenDialog1.filter, QString(), restoreFolder());
    if (chosen.isEmpty())
        return;
    m_dm.OpenDialog1.fileName = chosen;
    // Exactly ".bak": letter case counts.
    if (filework::extension(chosen) != QLatin1String(".bak")) {
        dialogs().message(kNotABackup);
        return;
    }
    const QString database = m_dm.databasePath();
    const QString workCopy = m_dm.location().file(QLatin1String(kRestoreWorkCopy));
    const QString safetyCopy = m_dm.location().file(QLatin1String(kRestoreSafetyCopy));
    Connection* connection = m_dm.NewconnectionConnection;

    BusyCursor busy;
    // The database as it was goes into the safety copies first; a failure is told and the
    // restore goes on.
    takeSafetyCopy();
    // The work copy never outlives a restore that did not put it in place; a journal that a
    // crash left beside an earlier work copy would otherwise be applied to this one.
    bool workCopyPlaced = false;
    const auto dropWorkCopy = qScopeGuard([&] {
        if (!workCopyPlaced)
            QFile::remove(workCopy);
    });
    QFile::remove(workCopy + QLatin1String("-journal"));
    try {
        try {
            filework::copyFile(chosen, workCopy, "restore:work-copy");
        } catch (const Error&) {
            dialogs().message(kCopyFailed);
            return;
        }
        QString reason;
        if (!testWorkCopy(workCopy, &reason)) {
            QFile::remove(workCopy);
            // A file refused for its schema says why on a line of its own.
            dialogs().message(reason.isEmpty() ? kInvalidCopy
                                               : kInvalidCopy + QLatin1Char('\n') + reason);
            return;
        }
        filework::reachedStep("restore:tested");

        for (DataSet* ds :
             {m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable})
            ds->close();
        connection->close();

        if (QFileInfo::exists(database)) {
            // The database as it was, kept aside. Its outcome does not stop the restore: a
            // database SQLite cannot read is kept byte for byte instead.
            try {
                filework::copyDatabase(database, safetyCopy, "restore:safety-copy");
            } catch (const Error&) {
                try {
                    filework::copyFile(database, safetyCopy, "restore:safety-copy");
                } catch (const Error&) {
                }
            }
        }
        filework::reachedStep("restore:safety-copied");

        // The work copy takes the database's name in one rename: a failure or a crash leaves
        // the old database or the new one under the name, never none. A journal left by an
        // unfinished transaction of the old database (one SQLite could not roll back) would be
        // applied to the new file, so the old database then stays.
        bool replaced = !filework::hasPendingJournal(database);
        if (replaced) {
            try {
                filework::syncFile(workCopy);
                filework::replaceFile(workCopy, database);
                workCopyPlaced = true;
            } catch (const Error&) {
                replaced = false;
            }
        }
        if (!replaced) {
            dialogs().message(kReplaceFailed);
            // The old database is still in place: show it again.
            if (QFileInfo::exists(database)) {
                connection->open();
                openDataSets(
                    {m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable});
            }
            return;
        }
        filework::reachedStep("restore:replaced");

        QStringList params = connectionParams();
        setParam(params, QStringLiteral("Database"), database);
        connection->params() = params;
        connection->loginPrompt = false;
        connection->open();
        if (!connection->connected()) {
            dialogs().message(kNotConnected);
            return;
        }
        openDataSets({m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable});
        dialogs().message(kRestoreDone);
    } catch (const std::exception& e) {
        dialogs().message(kErrorPrefix + errorText(e));
    }
}

// ---------------------------------------------------------------- compaction

bool Maintenance::CompactAndRepair(const QString& path, const QString& password) {
    const QString safety = path + QLatin1String(".bak");
    const QString output = path + QLatin1String("_compact.db");
    try {
        try {
            filework::copyDatabase(path, safety, "compact:safety-copy");
        } catch (const Error&) {
            dialogs().message(kSafetyCopyFailed);
            return false;
        }
        filework::reachedStep("compact:safety-copied");
        {
            Connection source;
            source.params() = connectionParams();
            setParam(source.params(), QStringLiteral("Database"), path);
            setParam(source.params(), QStringLiteral("Password"), password);
            source.loginPrompt = false;
            source.open();
            // VACUUM INTO writes only into a new or empty file: an output left by an interrupted
            // compaction goes first.
            if (QFileInfo::exists(output) && !QFile::remove(output))
                throw FileError(QStringLiteral("Cannot remove %1").arg(output));
            sqlite3_progress_handler(source.handle(), 100, reportVacuumProgress, nullptr);
            source.execSql(QStringLiteral("VACUUM INTO ?"), {output});
            sqlite3_progress_handler(source.handle(), 0, nullptr, nullptr);
            source.close();
        }
        if (!QFileInfo::exists(output))
            throw FileError(QStringLiteral("%1 was not written").arg(output));
        // VACUUM INTO does not flush its output; it must be on disk before it takes the name.
        filework::syncFile(output);
        filework::reachedStep("compact:written");
        // A refused replacement says why and leaves no full-size output behind.
        if (filework::hasPendingJournal(path)) {
            QFile::remove(output);
            throw FileError(
                QStringLiteral("%1 has an unfinished transaction; it was left as it is").arg(path));
        }
        try {
            filework::replaceFile(output, path);
        } catch (const FileError&) {
            QFile::remove(output);
            throw;
        }
        filework::reachedStep("compact:replaced");
        return true;
    } catch (const std::exception& e) {
        dialogs().message(kCompactError + errorText(e));
        return false;
    }
}

// ---------------------------------------------------------------- empty

void Maintenance::deleteShownBeneficiaries() {
    DataSet* benefis = m_dm.BenefisTable;
    benefis->disableControls();
    const auto thaw = qScopeGuard([benefis] { benefis->enableControls(); });
    // Moving to the first row settles a pending record, which is then deleted with the others.
    benefis->first();

    // Each row the register shows is found by its key fields, as a data set deletes it. One
    // transaction holds every deletion: all of them are stored, or none.
    QList<int> keys;
    QStringList where;
    for (const Field* field : benefis->fields()) {
        if (field->isKey) {
            keys.append(field->index());
            where.append(quoted(field->fieldName()) + QStringLiteral(" IS ?"));
        }
    }
    if (keys.isEmpty())
        throw DatabaseError(QStringLiteral("%1: no key fields").arg(benefis->objectName()));
    const QString sql =
        QStringLiteral("DELETE FROM %1 WHERE %2")
            .arg(quoted(benefis->updateTable()), where.join(QLatin1String(" AND ")));
    Connection* connection = benefis->connection();
    const int rows = benefis->viewCount();
    connection->startTransaction();
    try {
        for (int row = 0; row < rows; ++row) {
            QVariantList values;
            for (int key : std::as_const(keys))
                values.append(benefis->valueAt(row, key));
            if (connection->execSql(sql, values) == 0)
                throw DatabaseError(
                    QStringLiteral("Delete command deleted [0] instead of [1] record."));
            if (row == rows / 2)
                filework::reachedStep("empty:deleting");
        }
        connection->commit();
    } catch (...) {
        connection->rollback();
        throw;
    }
    filework::reachedStep("empty:committed");
}

void Maintenance::N19Click() {
    if (refusedDuringImport())
        return;
    const auto cleanup = leftoversRemovedAfter(m_dm.databaseFolder());
    if (!dialogs().confirm(emptyQuestion()))
        return;
    BusyCursor busy;
    // A pending record is stored first, so the safety copy holds the register as the clerk
    // left it; a failed copy is told and the emptying goes on.
    try {
        m_dm.BenefisTable->checkBrowseMode();
    } catch (const std::exception&) {
    }
    takeSafetyCopy();
    try {
        deleteShownBeneficiaries();
    } catch (const std::exception& e) {
        reportError(errorText(e));
        return;
    }
    const QString password = paramValue(connectionParams(), QStringLiteral("Password"));
    for (DataSet* ds : {m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable,
                        m_dm.RakmanaTable})
        ds->close();
    m_dm.NewconnectionConnection->close();

    // The folder of the database: the program's own, or the user's data folder when installed.
    monChemain = m_dm.databaseFolder();
    if (CompactAndRepair(monChemain + QLatin1String(kDatabaseFileName), password))
        dialogs().message(kEmptyDone);

    try {
        m_dm.NewconnectionConnection->open();
        openDataSets({m_dm.BenefisTable, m_dm.CategorieTable, m_dm.EtablisTable, m_dm.InfoTable,
                      m_dm.RakmanaTable});
    } catch (const std::exception& e) {
        reportError(errorText(e));
    }
}

} // namespace zarvik
