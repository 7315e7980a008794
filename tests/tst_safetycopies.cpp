// The automatic safety copies: taken when the database changed, kept by the rotation over a
// made-up calendar, consistent while the program writes, told once when they fail, and the
// folder the restore dialog falls back to.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "maintenance/Maintenance.h"
#include "maintenance/SafetyCopies.h"
#include "program/Forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

using namespace zarvik;
using namespace zarvik::test;

namespace {

const QString kEmptyDone = QStringLiteral("تمت عملية الصيانة والتفريغ لقاعدة البيانات");
const QString kCopyFailed =
    QStringLiteral("تعذر أخذ النسخة الاحتياطية التلقائية لقاعدة البيانات في المجلد:");

// One value of a query on a file through SQLite alone (a copy is opened read-only).
QString valueOf(const QString& path, const char* query) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    sqlite3_stmt* st = nullptr;
    QString out = QStringLiteral("error");
    if (sqlite3_prepare_v2(db, query, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString addRows(int from, int count) {
    return QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
               "INSERT INTO Benefis (Num_EXNais, Categ, Nom_B, Num_Dosier) "
               "SELECT printf('%05d', i), 'يتيم', 'بن علي ' || i, i FROM n;")
        .arg(from)
        .arg(from + count - 1);
}

QStringList dates(const QStringList& copies) {
    QStringList out;
    for (const QString& c : copies)
        out.append(SafetyCopies::takenAt(QFileInfo(c).fileName()).date().toString(Qt::ISODate));
    return out;
}

} // namespace

class TestSafetyCopies : public QObject {
    Q_OBJECT
private slots:
    void names() {
        const QDateTime t(QDate(2026, 12, 13), QTime(8, 15, 2));
        QCOMPARE(SafetyCopies::fileName(t), QStringLiteral("DB5000_2026-12-13_081502.bak"));
        QCOMPARE(SafetyCopies::takenAt(SafetyCopies::fileName(t)), t);
        // Files the rotation did not name are never its own.
        for (const char* other : {"DB5000_2026-12-13.bak", "DB5000_2026-12-13_081502.bak.part",
                                  "copie.bak", "last-copy.txt", "DB5000_2026-13-40_081502.bak"})
            QVERIFY2(!SafetyCopies::takenAt(QString::fromLatin1(other)).isValid(), other);
    }

    // Made-up days of use: on each day the clerk changes the register (one row) and the program
    // starts, which takes a copy; on a day with no change the program starts and only reads.
    void rotation_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("step");         // days between two days of use
        QTest::addColumn<QDate>("unchanged");  // a day of use without a change
        QTest::addColumn<QDate>("twice");      // a day with a second change and copy
        QTest::addColumn<QStringList>("left"); // the copies' dates at the end
        QTest::newRow("40 days, one without change, one with two copies")
            << QDate(2026, 9, 26) << 40 << 1 << QDate(2026, 11, 1) << QDate(2026, 11, 3)
            << QStringList{"2026-09-30", "2026-10-28", "2026-10-29", "2026-10-30",
                           "2026-10-31", "2026-11-02", "2026-11-03", "2026-11-04"};
        QTest::newRow("40 days of use five days apart: four months")
            << QDate(2026, 1, 5) << 40 << 5 << QDate() << QDate()
            << QStringList{"2026-04-30", "2026-05-30", "2026-06-19", "2026-06-24", "2026-06-29",
                           "2026-07-04", "2026-07-09", "2026-07-14", "2026-07-19"};
    }
    void rotation() {
        QFETCH(QDate, first);
        QFETCH(int, days);
        QFETCH(int, step);
        QFETCH(QDate, unchanged);
        QFETCH(QDate, twice);
        QFETCH(QStringList, left);

        TestProgram p;
        QDateTime now;
        SafetyCopies copies(p.databasePath(), [&now] { return now; });
        QMap<QString, int> rowsIn; // copy file name -> beneficiaries in the database then
        int rows = 0;
        for (int i = 0; i < days; ++i) {
            const QDate day = first.addDays(qint64(i) * step);
            now = QDateTime(day, QTime(9, 0));
            if (day == unchanged) {
                // The program starts and reads; nothing changed, so no copy.
                {
                    Tdm module(p.dir.path());
                    QCOMPARE(module.BenefisTable->recordCount(), rows);
                }
                QVERIFY(!copies.changedSinceLastCopy());
                QCOMPARE(copies.take(), QString());
                continue;
            }
            p.sql(addRows(rows + 1, 1));
            ++rows;
            QVERIFY(copies.changedSinceLastCopy());
            const QString copy = copies.take();
            QCOMPARE(copy, copies.folder() + SafetyCopies::fileName(now));
            rowsIn[QFileInfo(copy).fileName()] = rows;
            QVERIFY(!copies.changedSinceLastCopy());
            if (day == twice) {
                now = QDateTime(day, QTime(11, 30));
                p.sql(addRows(rows + 1, 1));
                ++rows;
                rowsIn[QFileInfo(copies.take()).fileName()] = rows;
                // Both of today's copies stay until the day is over.
                QCOMPARE(dates(copies.copies()).count(day.toString(Qt::ISODate)), 2);
            }
        }
        const QStringList kept = copies.copies();
        QCOMPARE(dates(kept), left);
        // Each copy is a whole database, holding the register as it was on its day.
        for (const QString& copy : kept) {
            QCOMPARE(valueOf(copy, "PRAGMA integrity_check"), "ok");
            QCOMPARE(valueOf(copy, "SELECT count(*) FROM Benefis").toInt(),
                     rowsIn.value(QFileInfo(copy).fileName()));
            QCOMPARE(valueOf(copy, "SELECT count(*) FROM zarvik_auth"), "1");
        }
        // Only the copies and the stamp lie in the folder: no part file is left.
        QDir folder(copies.folder());
        QCOMPARE(folder.entryList(QDir::Files).size(), kept.size() + 1);
        QVERIFY(folder.exists(SafetyCopies::kStampFileName));
    }

    // Files the clerk put into the folder stay; a copy moved away is taken again.
    void foreignFilesStayAndAMissingLastCopyIsRetaken() {
        TestProgram p;
        QDateTime now(QDate(2026, 3, 1), QTime(9, 0));
        SafetyCopies copies(p.databasePath(), [&now] { return now; });
        QVERIFY(!copies.take().isEmpty());
        QFile own(copies.folder() + "ma-copie.bak");
        QVERIFY(own.open(QIODevice::WriteOnly));
        own.close();
        QVERIFY(QFile::remove(copies.copies().value(0)));
        now = now.addDays(30);
        QVERIFY(copies.changedSinceLastCopy());
        QVERIFY(!copies.take().isEmpty());
        for (int i = 0; i < 12; ++i) {
            now = now.addDays(31);
            p.sql(addRows(i + 1, 1));
            copies.take();
        }
        QVERIFY(QFile::exists(copies.folder() + "ma-copie.bak"));
        QCOMPARE(copies.copies().size(), 7);
    }

    // The program writes (transactions of ten rows through its own connection) while the start's
    // copy is taken on its worker thread: every write goes through, and the copy is a whole
    // database holding whole transactions only.
    void copyWhileTheProgramWrites() {
        TestProgram p;
        p.sql(addRows(1, 20000));
        Tdm& module = p.start();
        Maintenance commands(module);
        Connection* c = module.NewconnectionConnection;
        commands.startSafetyCopy();
        int next = 20001;
        do {
            c->startTransaction();
            for (int i = 0; i < 10; ++i, ++next)
                c->execSql(QStringLiteral("INSERT INTO Benefis (Num_EXNais, Categ, Num_Dosier) "
                                          "VALUES (?, 'معوز', ?)"),
                           {QString::number(next), next});
            c->commit();
        } while (commands.safetyCopyRunning() && next < 200000);
        commands.waitForSafetyCopy();
        QVERIFY(next > 20001);
        QCOMPARE(p.dialogs.texts(), QStringList());
        const QString copy = commands.lastSafetyCopy();
        QVERIFY(QFile::exists(copy));
        QCOMPARE(valueOf(copy, "PRAGMA integrity_check"), "ok");
        const int copied = valueOf(copy, "SELECT count(*) FROM Benefis").toInt();
        QVERIFY2(copied >= 20000 && copied < next && copied % 10 == 0,
                 qPrintable(QString::number(copied)));
        QCOMPARE(p.scalar("SELECT count(*) FROM Benefis").toInt(), next - 1);
        // The writes after the copy's start are taken next time.
        QVERIFY(SafetyCopies(p.databasePath()).changedSinceLastCopy() == (copied != next - 1));
    }

    // A copy that fails is told once, in Arabic; the program and its commands go on.
    void failureIsToldOnceAndNeverStops() {
        TestProgram p;
        p.sql(addRows(1, 30));
        Tdm& module = p.start();
        // A file where the copies' folder should be: the folder cannot be made.
        QFile blocker(p.path() + "copies");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Maintenance commands(module);
        commands.startSafetyCopy();
        commands.waitForSafetyCopy();
        QCOMPARE(p.dialogs.texts().size(), 1);
        QVERIFY(p.dialogs.texts().value(0).startsWith(kCopyFailed + "\r\n" +
                                                      QDir::toNativeSeparators(p.path())));
        // The emptying's own copy fails too: not told again, and the emptying goes on.
        p.dialogs.answers.enqueue(true);
        commands.N19Click();
        QCOMPARE(p.dialogs.texts("message"), (QStringList{p.dialogs.texts().value(0), kEmptyDone}));
        QCOMPARE(module.BenefisTable->recordCount(), 0);
        QVERIFY(commands.lastSafetyCopy().isEmpty());
    }

    // Before a restore and before an emptying the database as it was goes into the copies.
    void copiesBeforeRestoreAndEmptying() {
        TestProgram p;
        p.sql(addRows(1, 40));
        Tdm& module = p.start();
        Maintenance commands(module);
        QDateTime now(QDate(2026, 5, 4), QTime(10, 0));
        commands.safetyClock = [&now] { return now; };
        QTemporaryDir elsewhere;
        p.dialogs.fileNames.enqueue(elsewhere.path() + "/mine.bak");
        commands.N16Click(); // the clerk's own backup of 40 rows
        p.sql(addRows(41, 5));
        module.BenefisTable->refresh();

        p.dialogs.fileNames.enqueue(elsewhere.path() + "/mine.bak");
        commands.N17Click();
        const QString beforeRestore = commands.lastSafetyCopy();
        QCOMPARE(valueOf(beforeRestore, "SELECT count(*) FROM Benefis"), "45");
        QCOMPARE(module.BenefisTable->recordCount(), 40);

        now = now.addSecs(60);
        p.dialogs.answers.enqueue(true);
        commands.N19Click();
        const QString beforeEmptying = commands.lastSafetyCopy();
        QVERIFY(beforeEmptying != beforeRestore);
        QCOMPARE(valueOf(beforeEmptying, "SELECT count(*) FROM Benefis"), "40");
        QCOMPARE(valueOf(p.databasePath(), "SELECT count(*) FROM Benefis"), "0");
        // An emptying answered No takes no copy.
        now = now.addSecs(60);
        p.dialogs.answers.enqueue(false);
        commands.N19Click();
        QCOMPARE(commands.lastSafetyCopy(), beforeEmptying);
    }

    // The restore dialog opens where the clerk's own .bak lies, else in the copies' folder.
    void restoreDialogFolder_data() {
        QTest::addColumn<QString>("own");    // where the clerk has a .bak: "", "working", "saved"
        QTest::addColumn<bool>("copies");    // the copies folder holds copies
        QTest::addColumn<QString>("folder"); // where the dialog opens: "copies", "working",
                                             // "saved" or "" (the dialog's default)
        QTest::newRow("no .bak at hand, copies") << "" << true << "copies";
        QTest::newRow("no .bak at hand, no copies") << "" << false << "";
        QTest::newRow("a .bak in the working folder") << "working" << true << "working";
        QTest::newRow("the folder of the last backup") << "saved" << true << "saved";
    }
    void restoreDialogFolder() {
        QFETCH(QString, own);
        QFETCH(bool, copies);
        QFETCH(QString, folder);
        TestProgram p;
        Tdm& module = p.start();
        Maintenance commands(module);
        QTemporaryDir working, saved;
        const QString old = QDir::currentPath();
        QDir::setCurrent(working.path());
        if (copies)
            QVERIFY(commands.takeSafetyCopy());
        if (own == "working") {
            QFile f(working.path() + "/old.bak");
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (own == "saved") {
            p.dialogs.fileNames.enqueue(saved.path() + "/mine");
            commands.N16Click();
        }
        commands.N17Click(); // the clerk cancels the dialog
        QDir::setCurrent(old);
        const QString expected = folder == "copies"    ? p.path() + "copies/"
                                 : folder == "working" ? working.path()
                                 : folder == "saved"   ? saved.path()
                                                       : QString();
        QCOMPARE(p.dialogs.shown.last().kind, QStringLiteral("open"));
        QCOMPARE(p.dialogs.openFolders, QStringList{expected});
    }

    // The whole program: its start takes a copy when the database changed, not otherwise.
    void programStartTakesACopy() {
        TestProgram p;
        p.sql(addRows(1, 12));
        createForms(p.dir.path());
        QVERIFY(maintenance);
        maintenance->waitForSafetyCopy();
        const QString first = maintenance->lastSafetyCopy();
        QCOMPARE(valueOf(first, "SELECT count(*) FROM Benefis"), "12");
        destroyForms();
        createForms(p.dir.path());
        maintenance->waitForSafetyCopy();
        QCOMPARE(maintenance->lastSafetyCopy(), QString());
        destroyForms();
        QCOMPARE(SafetyCopies(p.databasePath()).copies(), QStringList{first});
        QCOMPARE(p.dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestSafetyCopies)
#include "tst_safetycopies.moc"
