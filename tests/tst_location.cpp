// The rule of the database's place: beside the executable where its folder is writable, in the
// user's data folder (made from the packaged empty database) where it is not. "Writable" comes
// through the rule's seam: as root every folder is writable to access(), so a chmod'ed folder
// proves nothing; the machine's own probe is checked on its own below.
#include "TestSupport.h"
#include "data/DataSet.h"
#include "data/DatabaseLocation.h"
#include "maintenance/Maintenance.h"
#include "maintenance/SafetyCopies.h"

#include <QDir>
#include <QFile>

using namespace zarvik;
using namespace zarvik::test;

class TestLocation : public QObject {
    Q_OBJECT
private slots:
    void rule_data() {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("database"); // where a database lies before the start
        QTest::addColumn<bool>("packaged");    // a packaged empty database exists
        QTest::addColumn<QString>("folder");   // where the rule puts it: "program" or "data"
        QTest::addColumn<int>("rows");         // beneficiaries seen; -1: the file is missing
        QTest::addColumn<QString>("reason");   // the start-up's reason after the path

        QTest::newRow("writable folder, database beside")
            << true << "program" << true << "program" << 3 << QString();
        QTest::newRow("writable folder, database missing")
            << true << "none" << true << "program" << -1 << QString();
        QTest::newRow("writable folder, a database only in the data folder")
            << true << "data" << true << "program" << -1 << QString();
        QTest::newRow("read-only folder, first start")
            << false << "none" << true << "data" << 0 << QString();
        QTest::newRow("read-only folder, database in the data folder kept")
            << false << "data" << true << "data" << 3 << QString();
        QTest::newRow("read-only folder, a database beside the program is not used")
            << false << "program" << true << "data" << 0 << QString();
        QTest::newRow("read-only folder, database missing and nothing packaged")
            << false << "none" << false << "data" << -1
            << QStringLiteral("No packaged empty database was found");
    }
    void rule() {
        QFETCH(bool, writable);
        QFETCH(QString, database);
        QFETCH(bool, packaged);
        QFETCH(QString, folder);
        QFETCH(int, rows);
        QFETCH(QString, reason);

        TestProgram p(false); // p.path(): the program's folder
        QTemporaryDir home;
        const QString dataFolder = home.path() + "/share/Zarvik"; // not made yet
        const QString emptyDatabase = home.path() + "/package/DB5000.db";
        QByteArray packagedBytes;
        if (packaged) {
            QVERIFY(QDir().mkpath(home.path() + "/package"));
            createDatabaseFile(emptyDatabase, password::configured());
            QFile f(emptyDatabase);
            QVERIFY(f.open(QIODevice::ReadOnly));
            packagedBytes = f.readAll();
        }
        const auto packagedUnchanged = [&] {
            QFile f(emptyDatabase);
            return !packaged || (f.open(QIODevice::ReadOnly) && f.readAll() == packagedBytes);
        };
        const QString threeRows = QStringLiteral(
            "INSERT INTO Benefis (Num_EXNais, Categ, Num_Dosier) VALUES ('1','a',1),('2','a',2),"
            "('3','a',3);");
        auto makeWithRows = [&](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            createDatabaseFile(path, password::configured());
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(path).constData(), &db);
            sqlite3_exec(db, threeRows.toUtf8().constData(), nullptr, nullptr, nullptr);
            sqlite3_close(db);
        };
        if (database == "program")
            makeWithRows(p.databasePath());
        else if (database == "data")
            makeWithRows(dataFolder + "/DB5000.db");

        QStringList probed;
        DatabaseLocation::Environment env;
        env.isWritable = [&](const QString& f) {
            probed.append(f);
            return writable;
        };
        env.dataFolder = dataFolder;
        env.emptyDatabase = emptyDatabase;
        const DatabaseLocation location = DatabaseLocation::resolve(p.dir.path(), env);

        QCOMPARE(probed, QStringList{p.path()});
        const QString expected = folder == "program" ? p.path() : dataFolder + "/";
        QCOMPARE(location.folder(), expected);
        QCOMPARE(location.databasePath(), expected + "DB5000.db");
        QCOMPARE(location.portable(), folder == "program");
        QCOMPARE(location.madeFromEmpty(), folder == "data" && database != "data" && packaged);
        QCOMPARE(QFileInfo::exists(location.databasePath()), rows >= 0);
        // A portable start never makes a database in the data folder.
        if (folder == "program" && database != "data")
            QVERIFY(!QFileInfo::exists(dataFolder));

        // The data module opens the database where the rule says, and says the real path when
        // it is missing.
        Tdm module(p.dir.path(), location);
        dm = &module;
        if (rows < 0) {
            const QString text = QStringLiteral("DB file not found:\r\n") +
                                 QDir::toNativeSeparators(expected + "DB5000.db") +
                                 (reason.isEmpty() ? QString() : "\r\n" + reason);
            QCOMPARE(p.dialogs.texts(), QStringList{text});
            QVERIFY(!module.BenefisTable->active());
            return;
        }
        QCOMPARE(p.dialogs.texts(), QStringList());
        QCOMPARE(module.databasePath(), expected + "DB5000.db");
        QCOMPARE(module.BenefisTable->recordCount(), rows);
        // The made database is the clerk's to write.
        module.BenefisTable->insert();
        module.BenefisTable->fieldByName("Num_EXNais")->setValue(QStringLiteral("9"));
        module.BenefisTable->fieldByName("Categ")->setValue(QStringLiteral("b"));
        module.BenefisTable->post();

        // The maintenance commands' files and the safety copies lie beside the database.
        Maintenance commands(module);
        p.dialogs.answers.enqueue(true);
        commands.N19Click();
        QVERIFY(QFileInfo::exists(expected + "DB5000.db.bak"));
        QCOMPARE(SafetyCopies(module.databasePath()).copies().size(), 1);
        QVERIFY(QFileInfo(expected + "copies").isDir());
        if (expected != p.path()) {
            QVERIFY(!QFileInfo::exists(p.path() + "DB5000.db.bak"));
            QVERIFY(!QFileInfo::exists(p.path() + "copies"));
        }
        QVERIFY(packagedUnchanged());
    }

    // The machine's own probe, whoever runs the test: a temporary folder is writable; a folder
    // under /usr is the package manager's, even for root.
    void systemProbe() {
        QTemporaryDir dir;
        QVERIFY(DatabaseLocation::writableFolder(dir.path()));
        QVERIFY(DatabaseLocation::writableFolder(dir.path() + "/"));
        QVERIFY(!DatabaseLocation::writableFolder("/usr/lib"));
        QVERIFY(!DatabaseLocation::writableFolder("/usr"));
        QVERIFY(!DatabaseLocation::writableFolder(dir.path() + "/absent"));
    }

    // The installed layout: the program in lib/zarvik, the empty database in share/zarvik.
    void packagedEmptyDatabaseIsFoundBesideTheInstall() {
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + "/usr/lib/zarvik"));
        QVERIFY(QDir().mkpath(root.path() + "/usr/share/zarvik"));
        createDatabaseFile(root.path() + "/usr/share/zarvik/DB5000.db", password::configured());
        const auto env = DatabaseLocation::systemEnvironment(root.path() + "/usr/lib/zarvik");
        QCOMPARE(env.emptyDatabase, root.path() + "/usr/share/zarvik/DB5000.db");
        QVERIFY(env.dataFolder.endsWith("/Zarvik") || env.dataFolder.endsWith("/tst_location"));
    }
};

QTEST_GUILESS_MAIN(TestLocation)
#include "tst_location.moc"
