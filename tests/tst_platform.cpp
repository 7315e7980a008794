// Where Linux and Windows differ: file names with Arabic letters and spaces, the atomic
// replacement of a file, and the faces used where a Windows face is missing.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/DataSet.h"
#include "fonts/Fonts.h"
#include "fonts/FontsPlatform.h"
#include "maintenance/FileWork.h"
#include "platform/DurableFile.h"
#include "register/ExcelExport.h"
#include "workbook/XlsxReader.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>

using namespace zarvik;
using namespace zarvik::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { registerFonts(); }
    void cleanup() { dm = nullptr; }

    // The program in a folder named "منحة 2026" (on the clerk's desktop): the database opens
    // there, the export is written there and read back, a backup is copied there under an
    // Arabic name and put back over the database.
    void folderWithArabicLettersAndSpaces() {
        TestProgram program(true, QStringLiteral("منحة 2026"));
        QVERIFY(program.path().contains(QStringLiteral("منحة 2026/")));
        program.sql(QStringLiteral("INSERT INTO Benefis (Num_Dosier, Nom_B, Prenom_B) VALUES "
                                   "(1, 'بن علي', 'محمد'), (2, 'زيد', 'ليلى')"));
        Tdm& module = program.start();
        QVERIFY(module.NewconnectionConnection->connected());
        QVERIFY2(program.dialogs.shown.isEmpty(), qPrintable(program.dialogs.shown.value(0).text));
        QCOMPARE(module.BenefisTable->recordCount(), 2);

        const QString sheet = program.path() + QStringLiteral("قائمة المستفيدين.XLSX");
        QVERIFY(ExcelExport().write(*module.BenefisTable, sheet));
        XlsxReader reader(sheet);
        reader.open();
        QStringList names;
        reader.readSheet(reader.sheetNames().value(0), [&names](qint64, const QVector<QString>& c) {
            names.append(c.value(1));
            return true;
        });
        QCOMPARE(names, (QStringList{QStringLiteral("اللقب"), QStringLiteral("بن علي"),
                                     QStringLiteral("زيد")}));

        module.NewconnectionConnection->close();
        const QString backup = program.path() + QStringLiteral("نسخة احتياطية.bak");
        filework::copyDatabase(program.databasePath(), backup, "backup");
        program.sql(QStringLiteral("DELETE FROM Benefis"));
        QCOMPARE(program.scalar(QStringLiteral("SELECT count(*) FROM Benefis")), "0");
        const QString work = program.path() + QStringLiteral("temp_restore.db");
        filework::copyFile(backup, work, "restore");
        filework::syncFile(work);
        filework::replaceFile(work, program.databasePath());
        QVERIFY(!QFile::exists(work));
        QCOMPARE(program.scalar(QStringLiteral("SELECT group_concat(Nom_B, '|') FROM Benefis")),
                 QStringLiteral("بن علي|زيد"));
    }

    // A rename over an existing file replaces it in one step; with no file under the target's
    // name it simply takes it. Either way the source's name is free afterwards.
    void replaceFile_data() {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("over an existing file") << true;
        QTest::newRow("no file yet") << false;
    }
    void replaceFile() {
        QFETCH(bool, targetExists);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("نسخة جديدة.part"));
        const QString target = dir.filePath(QStringLiteral("قاعدة البيانات.db"));
        writeFile(source, "new");
        if (targetExists)
            writeFile(target, "old contents");
        QString error;
        QVERIFY(platform::flushToDisk(source, &error));
        QVERIFY2(platform::replaceFile(source, target, &error), qPrintable(error));
        QCOMPARE(contents(target), QByteArray("new"));
        QVERIFY(!QFile::exists(source));
    }

    // A failure carries the system's own words, and leaves the target as it was.
    void replaceFileFailure() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("DB5000.db"));
        writeFile(target, "old contents");
        QString error;
        QVERIFY(
            !platform::replaceFile(dir.filePath(QStringLiteral("missing.part")), target, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(target), QByteArray("old contents"));
        error.clear();
        QVERIFY(!platform::flushToDisk(dir.filePath(QStringLiteral("missing.db")), &error));
        QVERIFY(!error.isEmpty());
    }

    // Where the system lacks a Windows face (always on Debian; on a Windows without it), the
    // windows and the documents get its stand-in, loaded from the program's fonts; where the
    // system has it, the face itself.
    void faceOrStandIn_data() {
        QTest::addColumn<QString>("windowsName");
        QTest::addColumn<QString>("inWindows");
        QTest::addColumn<QString>("onPaper");
        QTest::newRow("Times New Roman") << "Times New Roman"
                                         << "Liberation Serif"
                                         << "Liberation Serif";
        QTest::newRow("Traditional Arabic") << "Traditional Arabic"
                                            << "KacstBook"
                                            << "Zarvik Naskh";
        QTest::newRow("Simplified Arabic") << "Simplified Arabic"
                                           << "KacstOffice"
                                           << "Zarvik Naskh";
        QTest::newRow("Arial") << "Arial"
                               << "Liberation Sans"
                               << "Liberation Sans";
        QTest::newRow("Tahoma") << "Tahoma"
                                << "Tahoma"
                                << "Tahoma";
    }
    void faceOrStandIn() {
        QFETCH(QString, windowsName);
        QFETCH(QString, inWindows);
        QFETCH(QString, onPaper);
        const bool own = systemHasFace(windowsName);
        const QFont window = windowsFont(windowsName, 12);
        const QFont paper = printFont(windowsName, 12);
        QCOMPARE(QFontInfo(window).family(), own ? windowsName : inWindows);
        QCOMPARE(QFontInfo(paper).family(), own ? windowsName : onPaper);
        // The narrow stand-in of Traditional Arabic is condensed; the face itself never is.
        if (windowsName == QLatin1String("Traditional Arabic"))
            QCOMPARE(window.stretch(), own ? int(QFont::AnyStretch) : 90);
        // Documents in the Arabic faces keep their lines as the face itself sets them.
        if (own)
            QCOMPARE(lineSpacingFactor(windowsName), 1.0);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
