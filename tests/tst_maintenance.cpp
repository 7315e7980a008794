/*
 * Tests the backup, restore and emptying commands of Maintenance against a real program folder
 * whose dialogs are scripted, checking the messages shown, the database file's hash and rows, and
 * which data sets end up open. Each test builds a Program fixture that fills the database through
 * SQLite before the data module starts over it. The same executable also serves as two child
 * processes, chosen in main by a command-line flag: one holds the database lock until killed, the
 * other runs a command and kills itself at a named step. The parent checks what that leaves on
 * disk.
 */
#include "KillSelf.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Schema.h"
#include "maintenance/FileWork.h"
#include "maintenance/Maintenance.h"
#include "program/InstanceLock.h"
#include "program/Program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <cstdio>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Expected message texts, compared exactly against what the scripted dialogs recorded; the tests
// use each one for the outcome its name gives.
const QString kBackupDone = QStringLiteral("تم حفظ النسخة الاحتياطية بنجاح ✅");
const QString kBackupFailed = QStringLiteral("فشل حفظ النسخة الاحتياطية");
const QString kNotABackup = QStringLiteral("اختر ملف قاعدة بيانات صحيح (.bak)");
const QString kInvalidCopy = QStringLiteral("قاعدة غير صالحة أو كلمة السر خاطئة");
const QString kRestoreDone = QStringLiteral("تم الاسترجاع بنجاح ✅");
const QString kEmptyDone = QStringLiteral("تمت عملية الصيانة والتفريغ لقاعدة البيانات");
// QChar(13) is a carriage return, so the confirmation the emptying command shows has two lines
// joined by CR alone.
const QString kEmptyQuestion = QStringLiteral("هل تريد فعلا تفريغ جميع البيانات؟") + QChar(13) +
                               QStringLiteral("العملية غير عكسية");

// Written by the BusyCursor hook set in initTestCase, and checked after every test by cleanup.
bool cursorBusy = false;

// Adds beneficiaries numbered from..from+count-1, every other one in the category يتيم.
QString beneficiaries(int from, int count) {
    // The recursive CTE yields from..from+count-1: beneficiaries(201, 5) inserts rows 201 to 205,
    // with Num_EXNais '00201' to '00205'. Odd numbers get يتيم, so 1..200 gives 100 of each
    // category.
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
               "INSERT INTO Benefis (Num_EXNais, Categ, Nom_B, Prenom_B, Num_Dosier) "
               "SELECT printf('%05d', i), CASE WHEN i % 2 THEN 'يتيم' ELSE 'معوز' END, "
               "'بن علي ' || i, 'محمد', i FROM n;")
        .arg(from)
        .arg(from + count - 1);
}

const QString kReferenceRows = QStringLiteral(
    "INSERT INTO Categorie VALUES (1, 'يتيم'), (2, 'معوز');"
    "INSERT INTO etablis VALUES (1, 'مدرسة ابن باديس');"
    "INSERT INTO INFO (NumMica, NomEtab) VALUES (12345, 'مدرسة النور');"
    "INSERT INTO rakmana (ideleve, nom) VALUES ('1001', 'أ'), ('1002', 'ب'), ('1003', 'ج');");

// Makes a database file at path with the given password and rows, through SQLite alone.
void makeDatabase(const QString& path, const QString& password, const QString& sql) {
    // The file is created with the password first, then filled by a plain sqlite3 connection; a
    // failing script still closes the handle before the comparison fails.
    createDatabaseFile(path, password);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

// Reads one value through a connection as the program makes it: the file must open with the
// program's password.
QString valueIn(const QString& path, const QString& query) {
    // Opens with password::configured(), so a file made with another password cannot be read this
    // way. A query that returns no row yields an empty string.
    Connection c;
    c.params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + path
               << QStringLiteral("Password=") + password::configured();
    c.open();
    Statement st(c.handle(), query);
    return st.step() ? st.column(0).toString() : QString();
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    // An unreadable or missing file hashes to an empty array, so two missing files compare equal.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A program folder with 200 beneficiaries and the reference tables, the data module started
// over it and the maintenance commands on it.
struct Program : TestProgram {
    // Holds a reference to *module, so it has to be destroyed before the module is reset.
    std::unique_ptr<Maintenance> commands;
    Program() {
        // Rows go in before start(), so the data sets open over 200 beneficiaries and the
        // reference rows.
        sql(kReferenceRows + beneficiaries(1, 200));
        start();
        commands = std::make_unique<Maintenance>(*module);
    }
    QString file(const QString& name) const { return path() + name; }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }
    QStringList openSets() const {
        QStringList open;
        // The order here matches kFourSets and kFiveSets, which compare against this list element
        // by element.
        for (DataSet* ds : {module->BenefisTable, module->CategorieTable, module->EtablisTable,
                            module->InfoTable, module->RakmanaTable})
            if (ds->active())
                open.append(ds->objectName());
        return open;
    }
};

// Names in openSets() order; RakmanaTable is last, so the five-set list only appends it.
const QStringList kFourSets{"BenefisTable", "CategorieTable", "EtablisTable", "InfoTable"};
const QStringList kFiveSets = kFourSets + QStringList{"RakmanaTable"};

// The child process of the kill test: runs one command over a program folder and kills itself
// abruptly when the step named in ZARVIK_KILL_AT is reached.
int runKilledChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // argv[2] and argv[3] exist because main only comes here when argc is at least 4.
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString command = QString::fromLocal8Bit(argv[3]);
    const QByteArray killAt = qgetenv("ZARVIK_KILL_AT");
    // Every named step of the command passes through this hook; on the step given by the parent,
    // it prints and flushes before dying, so the parent can read which step was reached.
    filework::setStepHook([killAt](const char* step) {
        if (killAt == step) {
            std::printf("killed at %s\n", step);
            std::fflush(stdout);
            killSelf();
        }
    });
    ScriptedDialogs answers;
    // Any confirmation is answered yes, so the emptying goes ahead without a queued answer.
    answers.defaultAnswer = true;
    // The one queued file name is picked up by the restore's open dialog; the copy itself is made
    // by the parent in the same folder.
    answers.fileNames.enqueue(folder + QStringLiteral("/copie.bak"));
    setDialogs(&answers);
    Tdm module(folder);
    dm = &module;
    Maintenance commands(module);
    if (command == QLatin1String("restore"))
        commands.N17Click();
    else
        commands.N19Click();
    // Reached only when no step matched ZARVIK_KILL_AT; the parent then fails on the missing
    // "killed at" line.
    std::printf("ran to the end: %s\n", qPrintable(answers.texts().join(QLatin1Char('|'))));
    return 0;
}

// The child process of the lock test: a program that holds its database's lock until killed.
int runLockHolder(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InstanceLock lock(Tdm::databasePathIn(QString::fromLocal8Bit(argv[2])));
    // Flushed at once because the parent blocks in waitForReadyRead until this line arrives.
    std::printf("%s\n", lock.acquire() == InstanceLock::Result::Acquired ? "held" : "refused");
    std::fflush(stdout);
    // Keeps the process, and with it the lock, alive long enough for the parent to test against it
    // and then kill it.
    QThread::sleep(120);
    return 0;
}

// A password record in the program's own values whose view runs a query that never ends.
QString slowPasswordView() {
    // The salt is fixed and the hash is derived from the configured password, so the record's
    // values would match. Only the view's never-finishing recursion (up to 10^12 rows before max()
    // returns) sets it apart, and the test expects a refusal that names the password record.
    const QByteArray salt("fedcba9876543210");
    const QByteArray hash = password::derive(password::configured(), salt, password::kRounds);
    return QStringLiteral(
               "DROP VIEW zarvik_auth; CREATE VIEW zarvik_auth AS WITH RECURSIVE n(i) AS "
               "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000000) "
               "SELECT '%1' AS salt, %2 AS rounds, '%3' AS hash FROM (SELECT max(i) FROM n);")
        .arg(QString::fromLatin1(salt.toHex()))
        .arg(password::kRounds)
        .arg(QString::fromLatin1(hash.toHex()));
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The hook records the last state the command requested, so a command that leaves the
        // cursor busy fails in cleanup.
        BusyCursor::setHook([](bool busy) { cursorBusy = busy; });
    }
    void cleanupTestCase() { BusyCursor::setHook({}); }
    // Every command gives the normal cursor back, whatever its outcome.
    void cleanup() { QVERIFY(!cursorBusy); }

    // typed is the name given to the save dialog and written is the file expected; a name without
    // an extension gets .bak, and a name with one is kept.
    void backup_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        QTest::newRow("no extension") << "sauvegarde"
                                      << "sauvegarde.bak" << false << kBackupDone;
        QTest::newRow("typed extension stays") << "copie.db"
                                               << "copie.db" << false << kBackupDone;
        QTest::newRow("existing file replaced") << "ancienne.bak"
                                                << "ancienne.bak" << true << kBackupDone;
        // The folder "absent" does not exist, so the write fails and nothing may appear under the
        // expected name.
        QTest::newRow("folder missing") << "absent/sauvegarde"
                                        << "absent/sauvegarde.bak" << false << kBackupFailed;
    }
    void backup() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        Program p;
        if (existing) {
            QFile old(p.file(written));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file of that name");
        }
        // Moves off the first row, so recNo() == 1 afterwards shows the sets were really reopened.
        p.module->BenefisTable->last();
        const QByteArray before = fileHash(p.databasePath());
        p.dialogs.fileNames.enqueue(p.file(typed));
        p.commands->N16Click();

        QCOMPARE(p.dialogs.texts("message"), QStringList{message});
        QCOMPARE(p.dialogs.shown.first().kind, QStringLiteral("save"));
        QCOMPARE(p.dialogs.shown.first().text, QString()); // no filter
        // The backup must not touch the live database file.
        QCOMPARE(fileHash(p.databasePath()), before);
        if (message == kBackupDone) {
            // A database of its own, with the same rows and the same password record.
            QCOMPARE(valueIn(p.file(written), "SELECT count(*) FROM Benefis"), "200");
            QCOMPARE(valueIn(p.file(written), "SELECT count(*) FROM rakmana"), "3");
            QCOMPARE(valueIn(p.file(written), "SELECT hash FROM zarvik_auth"),
                     p.scalar("SELECT hash FROM zarvik_auth"));
        } else {
            QVERIFY(!QFile::exists(p.file(written)));
        }
        // The four data sets open again on their first row; the digitization set stays closed.
        QCOMPARE(p.openSets(), kFourSets);
        QCOMPARE(p.module->BenefisTable->recNo(), 1);
        QCOMPARE(p.module->BenefisTable->recordCount(), 200);
        // No temporary .part file may stay in the folder, whether the backup succeeded or failed.
        QCOMPARE(QDir(p.path()).entryList({"*.part"}, QDir::Files), QStringList());
    }

    void backupDropsPendingRecord() {
        Program p;
        DataSet* b = p.module->BenefisTable;
        // A record left in insert state and never posted; the backup must drop it rather than
        // write it.
        b->insert();
        b->fieldByName("Num_EXNais")->setAsString("99999");
        b->fieldByName("Categ")->setAsString(QStringLiteral("يتيم"));
        p.dialogs.fileNames.enqueue(p.file("sauvegarde"));
        p.commands->N16Click();
        QCOMPARE(p.dialogs.texts("message"), QStringList{kBackupDone});
        QCOMPARE(valueIn(p.file("sauvegarde.bak"), "SELECT count(*) FROM Benefis"), "200");
        QCOMPARE(p.scalar("SELECT count(*) FROM Benefis"), "200");
        // Browse state with 200 rows shows the pending insert was cancelled, not posted.
        QCOMPARE(b->state(), DataSet::State::Browse);
        QCOMPARE(b->recordCount(), 200);
    }

    void restoreRefused_data() {
        QTest::addColumn<QString>("copy");
        QTest::addColumn<QString>("message");
        // A valid database whose extension is in capitals is refused by name alone, before any
        // content check.
        QTest::newRow("extension in capitals") << "capitals" << kNotABackup;
        QTest::newRow("not a database") << "text" << kInvalidCopy;
        QTest::newRow("another password") << "password" << kInvalidCopy;
        QTest::newRow("damaged copy") << "damaged" << kInvalidCopy;
    }
    void restoreRefused() {
        QFETCH(QString, copy);
        QFETCH(QString, message);
        Program p;
        QTemporaryDir elsewhere;
        QString chosen = elsewhere.path() + "/copie.bak";
        if (copy == "capitals") {
            chosen = elsewhere.path() + "/copie.BAK";
            makeDatabase(chosen, password::configured(), beneficiaries(1, 5));
        } else if (copy == "text") {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text of 500 repeated lines, long enough that the size alone does not reveal it
            // is not a database.
            f.write(QByteArray("Liste des élèves\n").repeated(500));
        } else if (copy == "password") {
            makeDatabase(chosen, QStringLiteral("autre"), beneficiaries(1, 5));
        } else if (copy == "damaged") {
            // 400 rows make the file large enough to hold the overwritten range with pages to
            // spare.
            makeDatabase(chosen, password::configured(), beneficiaries(1, 400));
            // Pages in the middle of the file overwritten; the schema page is intact.
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Bytes 16384 to 24575 are overwritten, which lies inside any file over 32768 bytes,
            // so the damage lands within the data.
            QVERIFY(f.size() > 8 * 4096);
            f.seek(4 * 4096);
            f.write(QByteArray(2 * 4096, char(0x5a)));
        }
        const QByteArray before = fileHash(p.databasePath());
        p.dialogs.fileNames.enqueue(chosen);
        p.commands->N17Click();

        QCOMPARE(p.dialogs.texts("message"), QStringList{message});
        // A refused copy leaves the database file, its hash and its working files as they were,
        // and all five sets stay open with their 200 rows.
        QCOMPARE(fileHash(p.databasePath()), before);
        QVERIFY(!p.exists("temp_restore.db"));
        QVERIFY(!p.exists("DB5000_backup.db"));
        QCOMPARE(p.openSets(), kFiveSets);
        QCOMPARE(p.module->BenefisTable->recordCount(), 200);
    }

    // A database file is outside input: one that holds more than the program's schema, or the
    // program's tables defined otherwise, is refused as a restore's copy and as the database at
    // start, and neither file changes. The slow password view would never end if it ran.
    void hostileFilesAreRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("reason");
        // Reasons are substrings looked for in the message after its first line.
        const QString trigger = QStringLiteral("(trigger)");
        const QString view = QStringLiteral("(view)");
        QTest::newRow("trigger before insert") << "CREATE TRIGGER t BEFORE INSERT ON Benefis "
                                                  "BEGIN SELECT RAISE(IGNORE); END;"
                                               << trigger;
        QTest::newRow("trigger after insert")
            << "CREATE TRIGGER t AFTER INSERT ON Benefis BEGIN DELETE FROM Benefis WHERE Num <> "
               "NEW.Num; END;"
            << trigger;
        QTest::newRow("trigger before update") << "CREATE TRIGGER t BEFORE UPDATE ON Categorie "
                                                  "BEGIN SELECT RAISE(ABORT, 'non'); END;"
                                               << trigger;
        QTest::newRow("trigger after delete on another tool's table")
            << "CREATE TABLE outil (x); CREATE TRIGGER t AFTER DELETE ON outil BEGIN DELETE "
               "FROM Benefis; END;"
            << trigger;
        // Renaming the real table keeps its rows while a view takes the table's name, so only the
        // object type tells them apart.
        QTest::newRow("view in place of a table, with an instead-of trigger")
            << "ALTER TABLE Benefis RENAME TO Benefis_data; CREATE VIEW Benefis AS SELECT * FROM "
               "Benefis_data; CREATE TRIGGER t INSTEAD OF INSERT ON Benefis BEGIN SELECT 1; END;"
            << view;
        QTest::newRow("foreign view") << "CREATE VIEW liste AS SELECT Nom_B FROM Benefis;" << view;
        QTest::newRow("changed column type")
            << "DROP TABLE Categorie; CREATE TABLE Categorie (Num_C TEXT, Categ VARCHAR(25));"
            << "الجدول Categorie";
        QTest::newRow("column added") << "ALTER TABLE etablis ADD COLUMN Note VARCHAR(10);"
                                      << "الجدول etablis";
        QTest::newRow("a table missing") << "DROP TABLE etablis;"
                                         << "الجدول etablis غير موجود";
        QTest::newRow("index on a program table") << "CREATE INDEX parnom ON Benefis (Nom_B);"
                                                  << "(index)";
        QTest::newRow("slow password view") << slowPasswordView() << "سجل كلمة السر";
    }
    void hostileFilesAreRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, reason);
        Program p;
        QTemporaryDir elsewhere;
        const QString hostile = elsewhere.path() + "/copie.bak";
        // The hostile objects are added after ordinary rows, so everything except the extra SQL is
        // a valid copy.
        makeDatabase(hostile, password::configured(), kReferenceRows + beneficiaries(1, 30) + sql);
        const QByteArray hostileBefore = fileHash(hostile);
        const QByteArray before = fileHash(p.databasePath());

        p.dialogs.fileNames.enqueue(hostile);
        p.commands->N17Click();
        const QStringList said = p.dialogs.texts("message");
        QCOMPARE(said.size(), 1);
        // The first line is always the generic refusal; the lines after it must name the reason.
        QCOMPARE(said[0].section(QLatin1Char('\n'), 0, 0), kInvalidCopy);
        QVERIFY2(said[0].section(QLatin1Char('\n'), 1).contains(reason), qPrintable(said[0]));
        QCOMPARE(fileHash(p.databasePath()), before);
        // Checking the copy's hash proves that even the checks did not write to the chosen file.
        QCOMPARE(fileHash(hostile), hostileBefore);
        QVERIFY(!p.exists("temp_restore.db"));
        QCOMPARE(p.openSets(), kFiveSets);
        QCOMPARE(p.module->BenefisTable->recordCount(), 200);

        // The same file as the database at start.
        QTemporaryDir folder;
        const QString database = folder.path() + "/DB5000.db";
        QVERIFY(QFile::copy(hostile, database));
        ScriptedDialogs start;
        setDialogs(&start);
        {
            // In its own scope, so the module and its connection are gone before the dialogs are
            // set back and the file is hashed.
            Tdm module(folder.path());
            QVERIFY(!module.NewconnectionConnection->connected());
            QVERIFY(!module.BenefisTable->active());
        }
        setDialogs(&p.dialogs);
        QCOMPARE(start.shown.size(), 1);
        // At start, the same check reports through the connection error, with CRLF after its
        // prefix.
        QVERIFY2(start.shown[0].text.startsWith("Connection error:\r\n") &&
                     start.shown[0].text.contains(reason),
                 qPrintable(start.shown[0].text));
        // Opening the refused file as the database must not change it either.
        QCOMPARE(fileHash(database), hostileBefore);
    }

    // What is no part of the schema's meaning stays readable: other text widths (earlier and
    // later builds), the index an earlier build made, another tool's table with its index.
    void filesOfOtherBuildsAndToolsAreAccepted_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("other text widths") << "widths";
        QTest::newRow("index of an earlier build") << "index";
        QTest::newRow("another tool's table and index") << "tool";
    }
    void filesOfOtherBuildsAndToolsAreAccepted() {
        QFETCH(QString, kind);
        Program p;
        QTemporaryDir elsewhere;
        const QString copy = elsewhere.path() + "/copie.bak";
        if (kind == "widths") {
            QString wide = Schema::sql();
            // Every VARCHAR width in the program's schema becomes 120, with the password view
            // added by hand, because createDatabaseFile would write the normal schema.
            wide.replace(QRegularExpression(QStringLiteral(R"(VARCHAR\((\d+)\))")),
                         QStringLiteral("VARCHAR(120)"));
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(copy).constData(), &db), SQLITE_OK);
            const QString all = wide + password::authViewSql(password::configured()) +
                                kReferenceRows + beneficiaries(1, 30);
            const int rc = sqlite3_exec(db, all.toUtf8().constData(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
            QCOMPARE(rc, SQLITE_OK);
        } else {
            makeDatabase(copy, password::configured(),
                         kReferenceRows + beneficiaries(1, 30) +
                             (kind == "index"
                                  ? "CREATE INDEX rakmana_ideleve ON rakmana (ideleve);"
                                  : "CREATE TABLE outil (x); CREATE INDEX outil_x ON outil (x);"));
        }
        p.dialogs.fileNames.enqueue(copy);
        p.commands->N17Click();
        QCOMPARE(p.dialogs.texts("message"), QStringList{kRestoreDone});
        QCOMPARE(p.module->BenefisTable->recordCount(), 30);
        // And at start, where a new row is stored as usual.
        p.commands.reset();
        p.module.reset();
        p.dialogs.shown.clear();
        Tdm& m = p.start();
        QVERIFY(p.dialogs.shown.isEmpty());
        m.CategorieTable->insert();
        m.CategorieTable->fieldByName("Categ")->setAsString(QStringLiteral("جديد"));
        m.CategorieTable->post();
        // Two reference categories plus the new one; a post that failed would leave two.
        QCOMPARE(p.scalar("SELECT count(*) FROM Categorie"), "3");
    }

    // What an interrupted command left beside the database goes after the next command, and
    // only that: journals, the lock file and other files stay.
    void leftoversAreRemovedAfterACommand() {
        Program p;
        // Names a command may leave behind: the temporary restore file and suffixed .part or
        // dot-prefixed .tmp names derived from the program's files.
        const QStringList leftovers{"DB5000_backup.db.0123abcd.part", "DB5000.db.bak.89abcdef.part",
                                    "temp_restore.db", "temp_restore.db.Ab12Cd",
                                    ".liste.xlsx.0badf00d.tmp"};
        // Near-miss names that must survive: journals, the lock file, a .part or .tmp name not
        // tied to those patterns, and the .tmp name without its leading dot.
        const QStringList kept{
            "DB5000_backup.db-journal", "temp_restore.db-journal", "notes.part", "rapport.tmp",
            "DB5000.db.lock",           "liste.xlsx.0badf00d.tmp"};
        for (const QString& name : leftovers + kept) {
            QFile f(p.file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        p.dialogs.fileNames.enqueue(p.file("copie.bak"));
        p.commands->N16Click();
        QCOMPARE(p.dialogs.texts("message"), QStringList{kBackupDone});
        for (const QString& name : leftovers)
            QVERIFY2(!p.exists(name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(p.exists(name), qPrintable(name));
        QVERIFY(p.exists("copie.bak"));
        QVERIFY(p.exists("DB5000.db"));
    }

    // One running program per database file: a second start is told so and ends; the lock of a
    // program killed outright is taken over without a word.
    void oneRunningProgramPerDatabase() {
        QTemporaryDir dir;
        createDatabaseFile(Tdm::databasePathIn(dir.path()), password::configured());
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {"--lock-holder", dir.path()});
        QVERIFY(holder.waitForStarted());
        // Waits up to 30 s for the child's "held" or "refused" line.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

        ScriptedDialogs d;
        setDialogs(&d);
        InstanceLock second(Tdm::databasePathIn(dir.path()));
        // The holder keeps the lock, so the claim fails and shows exactly one dialog.
        QVERIFY(!claimDatabase(second));
        QCOMPARE(d.shown.size(), 1);
        QVERIFY2(d.shown[0].text.startsWith(QStringLiteral("البرنامج مفتوح مسبقًا")),
                 qPrintable(d.shown[0].text));
        // Another database file is free.
        QTemporaryDir other;
        InstanceLock elsewhere(Tdm::databasePathIn(other.path()));
        // Locks are per database file; a lock on another folder's file is not affected.
        QCOMPARE(elsewhere.acquire(), InstanceLock::Result::Acquired);

        holder.kill(); // SIGKILL: the holder gets no chance to release its lock
        QVERIFY(holder.waitForFinished(30000));
        // The kill leaves the lock file on disk, so the silent claim below has to take over a
        // stale lock, not create a fresh one.
        QVERIFY(QFile::exists(second.lockPath())); // left behind by the killed program
        d.shown.clear();
        QVERIFY(claimDatabase(second));
        QVERIFY(d.shown.isEmpty());
        // Within one process as well, the file has one holder at a time.
        InstanceLock third(Tdm::databasePathIn(dir.path()));
        // A second InstanceLock on the same file in this process is refused until the first
        // releases it.
        QCOMPARE(third.acquire(), InstanceLock::Result::HeldElsewhere);
        second.release();
        QCOMPARE(third.acquire(), InstanceLock::Result::Acquired);
        setDialogs(nullptr);
    }

    void restoreReplacesDatabase() {
        Program p;
        p.dialogs.fileNames.enqueue(p.file("copie"));
        p.commands->N16Click();
        // Five rows added after the backup, so the database (205) and the copy (200) differ.
        p.sql(beneficiaries(201, 5));
        p.module->BenefisTable->refresh();
        QCOMPARE(p.module->BenefisTable->recordCount(), 205);

        p.dialogs.fileNames.enqueue(p.file("copie.bak"));
        p.commands->N17Click();
        // Both messages are in one list: the backup's from earlier and the restore's.
        QCOMPARE(p.dialogs.texts("message"), (QStringList{kBackupDone, kRestoreDone}));
        // The restore dialog opens on the backup copies.
        QVERIFY(p.dialogs.texts("open").value(0).startsWith("*.bak|*.bak|"));
        QCOMPARE(valueIn(p.databasePath(), "SELECT count(*) FROM Benefis"), "200");
        // The database replaced by the restore is kept as DB5000_backup.db with its 205 rows.
        QCOMPARE(valueIn(p.file("DB5000_backup.db"), "SELECT count(*) FROM Benefis"), "205");
        QVERIFY(!p.exists("temp_restore.db"));
        // After a successful restore four sets reopen, as after a backup; a refused restore leaves
        // all five open.
        QCOMPARE(p.openSets(), kFourSets);
        QCOMPARE(p.module->BenefisTable->recordCount(), 200);
        QCOMPARE(p.module->BenefisTable->recNo(), 1);
        QCOMPARE(p.module->CategorieTable->recordCount(), 2);
    }

    // With the database missing at start-up the connection never got its parameters; a restore
    // still brings a database back.
    void restoreWithoutDatabase() {
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.path() + "/copie.bak";
        makeDatabase(chosen, password::configured(), kReferenceRows + beneficiaries(1, 7));
        TestProgram p(false);
        Tdm& m = p.start();
        Maintenance commands(m);
        // Drops the dialogs from the start-up without a database, so only the restore's remain.
        p.dialogs.shown.clear();
        p.dialogs.fileNames.enqueue(chosen);
        commands.N17Click();
        QCOMPARE(p.dialogs.texts("message"), QStringList{kRestoreDone});
        QCOMPARE(m.BenefisTable->recordCount(), 7);
        // There was no database to keep, so no DB5000_backup.db is made.
        QVERIFY(!QFile::exists(p.path() + "DB5000_backup.db"));
    }

    void empty_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("left");
        QTest::newRow("answered No") << false << QString() << false << 200;
        QTest::newRow("every row, a new one pending") << true << QString() << true << 0;
        // The filter shows the odd-numbered rows, 100 of 200, so emptying under it leaves the 100
        // others.
        QTest::newRow("under a register filter")
            << true << QStringLiteral("Categ = 'يتيم'") << false << 100;
    }
    void empty() {
        QFETCH(bool, answer);
        QFETCH(QString, filter);
        QFETCH(bool, pending);
        QFETCH(int, left);
        Program p;
        DataSet* b = p.module->BenefisTable;
        if (!filter.isEmpty()) {
            b->setFilter(filter);
            b->setFiltered(true);
        }
        if (pending) {
            b->insert();
            b->fieldByName("Num_EXNais")->setAsString("99999");
            b->fieldByName("Categ")->setAsString(QStringLiteral("يتيم"));
        }
        // The file size before the command, compared after an emptying of every row to show that
        // compaction shrank the file.
        const qint64 sizeBefore = QFileInfo(p.databasePath()).size();
        p.dialogs.answers.enqueue(answer);
        p.commands->N19Click();

        QCOMPARE(p.dialogs.texts("confirm"), QStringList{kEmptyQuestion});
        QCOMPARE(p.scalar("SELECT count(*) FROM Benefis").toInt(), left);
        // Only Benefis is emptied; the reference tables and the digitization table keep their rows
        // in every case.
        QCOMPARE(p.scalar("SELECT count(*) FROM Categorie"), "2");
        QCOMPARE(p.scalar("SELECT count(*) FROM etablis"), "1");
        QCOMPARE(p.scalar("SELECT NomEtab FROM INFO"), QStringLiteral("مدرسة النور"));
        QCOMPARE(p.scalar("SELECT count(*) FROM rakmana"), "3");
        QCOMPARE(p.openSets(), kFiveSets);
        if (!answer) {
            QCOMPARE(p.dialogs.texts("message"), QStringList());
            // Answering No makes no safety copy and shows no message.
            QVERIFY(!p.exists("DB5000.db.bak"));
            QCOMPARE(b->recordCount(), 200);
            return;
        }
        QCOMPARE(p.dialogs.texts("message"), QStringList{kEmptyDone});
        QCOMPARE(p.dialogs.texts("error"), QStringList());
        QCOMPARE(b->recordCount(), 0);
        // The filter setting survives the emptying as it was.
        QCOMPARE(b->filtered(), !filter.isEmpty());
        // The safety copy holds the file after the deletions, before compaction.
        QCOMPARE(valueIn(p.file("DB5000.db.bak"), "SELECT count(*) FROM Benefis").toInt(), left);
        QVERIFY(!p.exists("DB5000.db_compact.db"));
        // Only the emptying of every row is sure to free enough pages for the file to shrink.
        if (left == 0)
            QVERIFY(QFileInfo(p.databasePath()).size() < sizeBefore);
        QCOMPARE(valueIn(p.databasePath(), "PRAGMA integrity_check"), "ok");
    }

    // The deletions are one transaction: a row the database refuses to delete leaves every row.
    void emptyRefusedRowKeepsEveryRow() {
        Program p;
        // A trigger that aborts the deletion of one row, so the emptying fails partway through.
        p.sql("CREATE TRIGGER keep BEFORE DELETE ON Benefis WHEN old.Num_Dosier = 150 "
              "BEGIN SELECT RAISE(ABORT, 'row 150 is kept'); END;");
        p.dialogs.answers.enqueue(true);
        p.commands->N19Click();
        // The error shown is the trigger's text with a period added.
        QCOMPARE(p.dialogs.texts("error"), QStringList{"row 150 is kept."});
        QCOMPARE(p.dialogs.texts("message"), QStringList());
        QCOMPARE(p.scalar("SELECT count(*) FROM Benefis"), "200");
        QVERIFY(!p.exists("DB5000.db.bak"));
        // The failed deletion must not leave the connection inside a transaction.
        QVERIFY(!p.module->NewconnectionConnection->inTransaction());
        QCOMPARE(p.openSets(), kFiveSets);
        QCOMPARE(p.module->BenefisTable->recordCount(), 200);
    }

    void compactionFailure_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("database missing") << "missing" << QStringLiteral("فشل إنشاء Backup");
        QTest::newRow("wrong password")
            << "password" << QStringLiteral("Compact Error: Not a valid password");
    }
    void compactionFailure() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Program p;
        // The connection is closed so that CompactAndRepair works on the file with no program
        // handle open on it.
        p.module->NewconnectionConnection->close();
        const QString path = failure == "missing" ? p.file("absent.db") : p.databasePath();
        const QByteArray before = fileHash(p.databasePath());
        // Returns false in both cases, and no _compact.db file may remain beside the path it was
        // given.
        QVERIFY(!p.commands->CompactAndRepair(
            path, failure == "password" ? QStringLiteral("autre") : password::configured()));
        QCOMPARE(p.dialogs.texts("message"), QStringList{message});
        QCOMPARE(fileHash(p.databasePath()), before);
        QVERIFY(!QFile::exists(path + "_compact.db"));
    }

    // A process killed at any step of a restore or of an emptying leaves a database that opens
    // with its committed rows: the old ones before the new file takes the name, the new ones
    // after.
    void killedProcessLeavesDatabase_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("rows");
        // Row counts expected after a kill at each step: the restore keeps the old 200 rows until
        // the step where the copy's 7 take the name.
        const QList<QPair<const char*, int>> restore{
            {"restore:work-copy", 200},     {"restore:tested", 200}, {"restore:safety-copy", 200},
            {"restore:safety-copied", 200}, {"restore:replaced", 7},
        };
        // Once the deletion is committed, every later step, the compaction's included, must leave
        // 0 beneficiaries.
        const QList<QPair<const char*, int>> empty{
            {"empty:deleting", 200},      {"empty:committed", 0}, {"compact:safety-copy", 0},
            {"compact:safety-copied", 0}, {"compact:vacuum", 0},  {"compact:written", 0},
            {"compact:replaced", 0},
        };
        for (const auto& [step, rows] : restore)
            QTest::newRow(step) << "restore" << step << rows;
        for (const auto& [step, rows] : empty)
            QTest::newRow(step) << "empty" << step << rows;
    }
    void killedProcessLeavesDatabase() {
        QFETCH(QString, command);
        QFETCH(QString, step);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString database = dir.path() + "/DB5000.db";
        // Enough digitization rows that the compaction takes a while to copy them.
        const QString digitization = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 997) "
            "INSERT INTO rakmana (ideleve, nom) SELECT 2000 + i, 'تلميذ ' || i FROM n;");
        makeDatabase(database, password::configured(),
                     kReferenceRows + digitization + beneficiaries(1, 200));
        makeDatabase(dir.path() + "/copie.bak", password::configured(),
                     kReferenceRows + digitization + beneficiaries(1, 7));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZARVIK_KILL_AT", step);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--killed-child", dir.path(), command});
        // Allows up to 60 s for the child to run and kill itself.
        QVERIFY(child.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        QVERIFY2(said.contains("killed at " + step), qPrintable(said));
        // CrashExit shows the child died from its own kill and did not return from runKilledChild.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QCOMPARE(valueIn(database, "PRAGMA integrity_check"), "ok");
        QCOMPARE(valueIn(database, "SELECT count(*) FROM Benefis").toInt(), rows);
        QCOMPARE(valueIn(database, "SELECT count(*) FROM rakmana"), "1000");
        QCOMPARE(valueIn(database, "SELECT count(*) FROM Categorie"), "2");
        // The program starts over it as usual.
        ScriptedDialogs quiet;
        setDialogs(&quiet);
        {
            // A module opened over what the kill left must start with no dialog and show the
            // expected rows.
            Tdm module(dir.path());
            QCOMPARE(module.BenefisTable->recordCount(), rows);
        }
        setDialogs(nullptr);
        QCOMPARE(quiet.shown.size(), 0);
    }
};

int main(int argc, char** argv) {
    // The child modes are chosen before any QCoreApplication is made, since each one makes its
    // own; the argc checks ensure the arguments they read exist.
    if (argc >= 4 && qstrcmp(argv[1], "--killed-child") == 0)
        return runKilledChild(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--lock-holder") == 0)
        return runLockHolder(argc, argv);
    QCoreApplication app(argc, argv);
    TestMaintenance test;
    // Records this file's folder as the source path used to find test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_maintenance.moc"
