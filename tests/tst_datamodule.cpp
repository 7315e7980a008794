/*
 * Tests how the data module Tdm starts through TestProgram, which builds a database file, starts
 * the module and records every dialog it shows. On a sound file, every table data set opens on its
 * first row and the file's schema and connection parameters are as declared. Each kind of damaged,
 * locked or unwritable file must produce exactly one message dialog. That message starts with a
 * fixed heading, contains the error and ends with the database path. UnwritableFiles swaps
 * SQLite's default file system layer for the duration of one start, then puts the base layer back
 * before the checks. The last tests check where the database path comes from, and that the
 * password setting is read at each connection and never written into the file.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <optional>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Stands in for a database file that the user may not write (mode 444) or a folder without
// write access, which root, who runs the tests, would write all the same: a file system layer
// over SQLite's own that opens the database read-only, or refuses the journal beside it.
class UnwritableFiles {
public:
    // Selects which refusal open() simulates: a main database that can only be opened read-only,
    // or a journal file that cannot be created.
    enum Mode { ReadOnlyFile, ReadOnlyFolder };
    // Copies the current default VFS, replaces only xOpen, and registers the copy as the new
    // default (second argument 1), so connections opened while the object lives go through open().
    // The base and mode are static because xOpen gets no pointer back to this object, so every
    // instance shares them.
    explicit UnwritableFiles(Mode mode) {
        s_base = sqlite3_vfs_find(nullptr);
        s_mode = mode;
        // Copying the whole struct keeps the base's other methods and its szOsFile, so SQLite
        // allocates each file at the size the base xOpen fills.
        m_vfs = *s_base;
        m_vfs.zName = "zarvik_unwritable";
        m_vfs.pNext = nullptr;
        m_vfs.xOpen = &UnwritableFiles::open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Unregisters the copy and makes the saved base the default again, so later connections in the
    // same test use the normal layer.
    ~UnwritableFiles() {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_base, 1);
    }
    // Copying is refused because SQLite keeps the address of m_vfs while it is registered; a
    // user-declared copy constructor also stops an implicit move.
    UnwritableFiles(const UnwritableFiles&) = delete;
    UnwritableFiles& operator=(const UnwritableFiles&) = delete;

private:
    // In ReadOnlyFile mode, a read-write open of the main database has READWRITE and CREATE
    // cleared and READONLY set, so the connection opens but every write fails. In ReadOnlyFolder
    // mode, any main journal open is refused with SQLITE_READONLY_DIRECTORY, as for a folder that
    // cannot be written. All other opens pass unchanged to the base xOpen.
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        if (s_mode == ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB) &&
            (flags & SQLITE_OPEN_READWRITE))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        if (s_mode == ReadOnlyFolder && (flags & SQLITE_OPEN_MAIN_JOURNAL))
            return SQLITE_READONLY_DIRECTORY;
        return s_base->xOpen(s_base, name, file, flags, outFlags);
    }
    static inline sqlite3_vfs* s_base = nullptr;
    static inline Mode s_mode = ReadOnlyFile;
    sqlite3_vfs m_vfs{};
};

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    // Seeds two categories and one INFO row before the start, so the loop below sees both
    // non-empty sets, expected on row 1, and empty ones, expected on row 0.
    void startsWithEveryDataSetOnItsFirstRow() {
        TestProgram p;
        p.sql(QStringLiteral("INSERT INTO Categorie VALUES (1,'a'),(2,'b'); INSERT INTO INFO "
                             "(NumMica) VALUES (9);"));
        Tdm& m = p.start();
        QVERIFY(p.dialogs.shown.isEmpty());
        // The file holds the five tables, their fields in order with their types and sizes.
        QCOMPARE(p.scalar("SELECT group_concat(name) FROM sqlite_master WHERE type='table' AND "
                          "name NOT LIKE 'sqlite%'"),
                 QStringLiteral("Benefis,Categorie,etablis,INFO,rakmana"));
        QCOMPARE(
            p.scalar(
                "SELECT group_concat(name || ' ' || type, ', ') FROM pragma_table_info('INFO')"),
            QStringLiteral(
                "NumMica INTEGER, DirectionG VARCHAR(50), NomEtab VARCHAR(50), Annee_Sch "
                "VARCHAR(9), "
                "Wilaya VARCHAR(20), Commune VARCHAR(20), Montant INTEGER, Daira VARCHAR(20)"));
        QCOMPARE(p.scalar("SELECT count(*) FROM pragma_table_info('Benefis')"),
                 QStringLiteral("23"));
        QCOMPARE(p.scalar("SELECT count(*) FROM pragma_table_info('rakmana')"),
                 QStringLiteral("15"));
        QVERIFY(m.NewconnectionConnection->connected());
        // The connection must carry exactly these three parameters, in this order, with the path
        // taken from TestProgram.
        QCOMPARE(
            m.NewconnectionConnection->params(),
            (QStringList{"DriverID=SQLite", "Database=" + p.databasePath(), "Password=kro#tiv"}));
        QVERIFY(!m.NewconnectionConnection->loginPrompt);
        for (DataSet* ds :
             {m.BenefisTable, m.CategorieTable, m.EtablisTable, m.InfoTable, m.RakmanaTable})
            QVERIFY2(ds->active() && ds->recNo() == (ds->isEmpty() ? 0 : 1),
                     qPrintable(ds->objectName()));
        QCOMPARE(m.CategorieTable->fieldByName("Categ")->asString(), QStringLiteral("a"));
        // Unlike the five table data sets, FDTable1 and FDQuery1 must stay closed after the start.
        QVERIFY(!m.FDTable1->active());
        QVERIFY(!m.FDQuery1->active());
        // Field objects and sizes as declared.
        QCOMPARE(m.BenefisTableNum_ccp->fieldName(), QStringLiteral("Num_ccp"));
        QCOMPARE(m.BenefisTable->fields().size(), 23);
        QCOMPARE(m.BenefisTable->fieldByName("Categ")->size(), 25);
        QCOMPARE(m.RakmanaTable->fieldByName("ideleve")->size(), 16);
        // The same column ideleve has size 16 in RakmanaTable and 20 in FDTable1, so each size
        // comes from the data set's own field declaration.
        QCOMPARE(m.FDTable1->fieldByName("ideleve")->size(), 20);
        QCOMPARE(m.BenefisTable->fieldByName("DateN_B")->editMask,
                 QStringLiteral("!99/99/0000;1;_"));
    }

    // Each row gives the damage to apply, the heading the message must start with, and text the
    // error must contain, compared case-insensitively. The empty text of the missing-file row is
    // contained in any message. The last column lists the data sets expected open afterwards.
    void startupMessages_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedErrorPart");
        QTest::addColumn<QStringList>("openSets");
        const QStringList none;
        QTest::newRow("file absent") << "absent"
                                     << "DB file not found:\r\n"
                                     << "" << none;
        QTest::newRow("wrong password") << "password"
                                        << "Connection error:\r\n"
                                        << "Not a valid password" << none;
        QTest::newRow("not a database") << "garbage"
                                        << "Connection error:\r\n"
                                        << "not a database" << none;
        QTest::newRow("foreign sqlite file") << "foreign"
                                             << "Connection error:\r\n"
                                             << "not a database of this program" << none;
        QTest::newRow("empty file") << "empty"
                                    << "Connection error:\r\n"
                                    << "not a database of this program" << none;
        QTest::newRow("password view with a cost of its own") << "rounds"
                                                              << "Connection error:\r\n"
                                                              << "Not a valid password" << none;
        QTest::newRow("read-only file") << "readonly-file"
                                        << "Connection error:\r\n"
                                        << "read-only" << none;
        QTest::newRow("folder without write access") << "readonly-folder"
                                                     << "Connection error:\r\n"
                                                     << "cannot be written" << none;
        // A file without one of the program's tables is not its database: nothing opens.
        QTest::newRow("table rakmana missing") << "rakmana"
                                               << "Connection error:\r\n"
                                               << "الجدول rakmana غير موجود" << none;
    }
    void startupMessages() {
        QFETCH(QString, damage);
        QFETCH(QString, expectedStart);
        QFETCH(QString, expectedErrorPart);
        QFETCH(QStringList, openSets);
        TestProgram p;
        if (damage == "absent") {
            QFile::remove(p.databasePath());
        } else if (damage == "password") {
            QFile::remove(p.databasePath());
            // A sound program database, but made with a different password.
            createDatabaseFile(p.databasePath(), QStringLiteral("another"));
        } else if (damage == "garbage") {
            QFile f(p.databasePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 bytes of 'x' leave no SQLite header at the start of the file.
            f.write(QByteArray(4096, 'x'));
        } else if (damage == "foreign") {
            QFile::remove(p.databasePath());
            sqlite3* db = nullptr;
            // A genuine SQLite file that holds only a one-column Benefis table, which the start
            // must still refuse.
            sqlite3_open(QFile::encodeName(p.databasePath()).constData(), &db);
            sqlite3_exec(db, "CREATE TABLE Benefis (x)", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else if (damage == "rakmana") {
            p.sql(QStringLiteral("DROP TABLE rakmana"));
        } else if (damage == "empty") {
            QFile f(p.databasePath());
            // Truncates the file to zero bytes. SQLite would accept such a file as a new, empty
            // database, so the program must reject it itself.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else if (damage == "rounds") {
            // A correct hash, but of a cost the program never chose.
            const QByteArray salt("0123456789abcdef");
            // Rebuilds the view with the same three columns, hex-encoded, so the stored cost is
            // the only thing that differs from what the start expects.
            const QByteArray hash = password::derive(password::configured(), salt, 1000);
            p.sql(QStringLiteral("DROP VIEW %1; CREATE VIEW %1 AS SELECT '%2' AS salt, 1000 AS "
                                 "rounds, '%3' AS hash")
                      .arg(QLatin1String(password::kAuthView), QString::fromLatin1(salt.toHex()),
                           QString::fromLatin1(hash.toHex())));
        }
        // Installed only for the two read-only rows, and reset right after start(), so the
        // substitute layer covers the start alone and not the checks or the insert below.
        std::optional<UnwritableFiles> unwritable;
        if (damage == "readonly-file")
            unwritable.emplace(UnwritableFiles::ReadOnlyFile);
        else if (damage == "readonly-folder")
            unwritable.emplace(UnwritableFiles::ReadOnlyFolder);
        Tdm& m = p.start();
        unwritable.reset();
        QCOMPARE(p.dialogs.shown.size(), 1);
        const auto shown = p.dialogs.shown.first();
        QCOMPARE(shown.kind, QStringLiteral("message"));
        QVERIFY2(shown.text.startsWith(expectedStart), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(expectedErrorPart, Qt::CaseInsensitive),
                 qPrintable(shown.text));
        // A missing file's message ends with CRLF and the path. Every other message has a blank
        // line and "DBPath=" before the path, written with native separators.
        const QString pathLine =
            damage == "absent" ? QStringLiteral("\r\n") : QStringLiteral("\r\n\r\nDBPath=");
        QVERIFY2(shown.text.endsWith(pathLine + QDir::toNativeSeparators(p.databasePath())),
                 qPrintable(shown.text));
        QStringList open;
        for (DataSet* ds :
             {m.BenefisTable, m.CategorieTable, m.EtablisTable, m.InfoTable, m.RakmanaTable})
            if (ds->active())
                open.append(ds->objectName());
        QCOMPARE(open, openSets);
        // When some data set did open, an insert through CategorieTable must reach the file, not
        // just the data set.
        if (!openSets.isEmpty()) {
            // What opened before the failure stays usable.
            m.CategorieTable->insert();
            m.CategorieTable->fieldByName("Categ")->setAsString(QStringLiteral("c"));
            m.CategorieTable->post();
            QCOMPARE(p.scalar("SELECT Categ FROM Categorie"), QStringLiteral("c"));
        }
    }

    // A second connection holds an exclusive transaction during the start, so the module cannot
    // read. A "locked" message is expected instead of a wait. After ROLLBACK, calling
    // DataModuleCreate again on the same module must connect without any dialog.
    void lockedFileIsReportedNotHung() {
        TestProgram p;
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(p.databasePath()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        Tdm& m = p.start();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(p.dialogs.shown.size(), 1);
        QVERIFY2(p.dialogs.shown[0].text.startsWith("Connection error:\r\n") &&
                     p.dialogs.shown[0].text.contains("locked"),
                 qPrintable(p.dialogs.shown[0].text));
        QVERIFY(!m.BenefisTable->active());
        // Once the other program lets go, the data module connects as at a normal start.
        p.dialogs.shown.clear();
        m.DataModuleCreate();
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(m.RakmanaTable->active());
    }

    // The working directory is moved to an empty temporary folder, and dialogs are scripted so any
    // prompt has a handler. The path must still be the application folder plus /DB5000.db. The
    // inner scope destroys Tdm before dialogs and the directory are reset.
    void databaseLiesBesideTheExecutableNotTheWorkingDirectory() {
        QTemporaryDir elsewhere;
        const QString old = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        ScriptedDialogs d;
        setDialogs(&d);
        {
            Tdm m;
            QCOMPARE(m.databasePath(), QCoreApplication::applicationDirPath() + "/DB5000.db");
        }
        setDialogs(nullptr);
        QDir::setCurrent(old);
    }

    // The environment variable is set before TestProgram builds the file. Once it is unset, a
    // second DataModuleCreate must fail with "Not a valid password", so the setting is read at
    // each connection. The raw bytes of the file are then searched for the password text.
    void passwordSettingIsHonoured() {
        qputenv("ZARVIK_DB_PASSWORD", "s3cret");
        TestProgram p; // made with the setting
        p.start();
        QVERIFY(p.dialogs.shown.isEmpty());
        qunsetenv("ZARVIK_DB_PASSWORD");
        p.dialogs.shown.clear();
        p.module->DataModuleCreate();
        QCOMPARE(p.dialogs.shown.size(), 1);
        QVERIFY(p.dialogs.shown[0].text.contains("Not a valid password"));
        // The file never holds the password itself.
        QFile f(p.databasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("s3cret"));
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
