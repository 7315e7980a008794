#include "TestSupport.h"
#include "WorkbookWriter.h"
#include "data/DatabaseError.h"
#include "digitization/DigitizationImport.h"
#include "maintenance/Maintenance.h"

using namespace zarvik;
using namespace zarvik::test;

namespace {

const QVariantList header{QString("ideleve"), QString("nom"), QString("prenom"), QString("gender"),
                          QString("dateN")};

// A ministry-style workbook: sheet "Eleve", a header, one pupil a row.
QString workbook(const QString& path, const QList<QVariantList>& rows,
                 const char* sheet = "Eleve") {
    WorkbookWriter w(path);
    auto* ws = w.sheet(sheet);
    w.row(ws, 0, header);
    for (int i = 0; i < rows.size(); ++i)
        w.row(ws, i + 1, rows[i]);
    return path;
}

} // namespace

class TestDigitization : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    QStringList progress;

    DigitizationImport::Result import(const QString& file) {
        DigitizationImport imp(*dm);
        imp.onProgress = [this](int p) { progress.append(QString::number(p)); };
        return imp.run(file);
    }
    QString file(const QString& name) { return program->dir.filePath(name); }

private slots:
    void init() {
        program = std::make_unique<TestProgram>();
        program->start();
        progress.clear();
    }
    void cleanup() { program.reset(); }

    void normalisedIdentifier_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain 18 digits") << "188127406166123456"
                                         << "188127406166123456";
        QTest::newRow("exponent form") << "1.88127406166E+017"
                                       << "188127406166000000";
        QTest::newRow("19 digits beyond a double") << "1234567890123456789"
                                                   << "1234567890123456789";
        QTest::newRow("leading zeros dropped") << "000123"
                                               << "123";
        QTest::newRow("blanks around") << "  42 "
                                       << "42";
        QTest::newRow("plus sign dropped") << "+7"
                                           << "7";
        QTest::newRow("negative kept") << "-7"
                                       << "-7";
        QTest::newRow("fraction rounds half up") << "12.5"
                                                 << "13";
        QTest::newRow("fraction rounds down") << "12.49"
                                              << "12";
        QTest::newRow("carry through nines") << "999.5"
                                             << "1000";
        QTest::newRow("trailing .0") << "1234567890123456.0"
                                     << "1234567890123456";
    }
    void normalisedIdentifier() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(zarvik::normalisedIdentifier(in), out);
    }
    void refusedIdentifiers() {
        for (const QString& bad :
             {QString(), QString("  "), QString("12a"), QString("abc"), QString("1.2.3")})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, zarvik::normalisedIdentifier(bad));
    }

    void serialsAndPercent() {
        QCOMPARE(dateFromSerial("41000"), QStringLiteral("01/04/2012"));
        QCOMPARE(dateFromSerial("05/03/2014"), QStringLiteral("05/03/2014"));
        QCOMPARE(dateFromSerial("41000.5"), QStringLiteral("41000.5"));
        QCOMPARE(dateFromSerial(""), QString());
        QCOMPARE(percentHalfEven(1, 8), 12); // 12.5 -> 12
        QCOMPARE(percentHalfEven(3, 8), 38); // 37.5 -> 38
        QCOMPARE(percentHalfEven(1, 3), 33);
        QCOMPARE(percentHalfEven(2, 3), 67);
        QCOMPARE(percentHalfEven(1, 200), 0); // 0.5 -> 0
        QCOMPARE(percentHalfEven(3, 200), 2); // 1.5 -> 2
        QCOMPARE(percentHalfEven(5, 5), 100);
    }

    void importWarnsAndWritesExactDigits() {
        const QString wb = workbook(
            file("a.xlsx"),
            {{QString("1234567890123456789"), QString("n1"), QString("p1"), QString("M"), 41000.0},
             {123456789012.0, QString("short"), QString("p2"), QString("F"), QString("05/03/2014")},
             {QString("12345678901234567"), QString("n3"), QString("p3"), QString("M"), QVariant()},
             {1881274061661234.0, QString("n4")}});
        const auto r = import(wb);
        QCOMPARE(r.rowCount, 4);
        QCOMPARE(r.refused, 0);
        // The short identifier is the first in identifier order: its n is 1, not its line 3.
        QCOMPARE(program->dialogs.texts("message"),
                 QStringList{QStringLiteral("تحذير: رقم التعريف أقل من 16 خانة في السجل رقم 1")});
        QCOMPARE(
            program->scalar("SELECT group_concat(ideleve, ',') FROM (SELECT ideleve FROM rakmana "
                            "ORDER BY ideleve)"),
            QStringLiteral("123456789012,12345678901234567,1234567890123456789,1881274061661234"));
        QCOMPARE(program->scalar("SELECT dateN FROM rakmana WHERE nom='n1'"),
                 QStringLiteral("01/04/2012"));
        QCOMPARE(program->scalar("SELECT dateN FROM rakmana WHERE nom='short'"),
                 QStringLiteral("05/03/2014"));
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana WHERE dateN IS NULL"),
                 QStringLiteral("2"));
        QCOMPARE(progress, (QStringList{"0", "25", "50", "75", "100"}));
        QCOMPARE(DigitizationImport::successText(r),
                 QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 4"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
    }

    // The pass answers the window's events while it runs: a maintenance command or another
    // window's write that arrives then is refused, and the import ends as if alone.
    void nothingWritesTheDatabaseDuringAnImportPass() {
        const QString wb =
            workbook(file("pass.xlsx"), {{QString("1234567890123456"), QString("a")},
                                         {QString("1234567890123457"), QString("b")}});
        program->sql("INSERT INTO Categorie VALUES (1,'X')");
        dm->CategorieTable->refresh();
        Maintenance commands(*dm);
        QStringList refused;
        bool tried = false;
        DigitizationImport imp(*dm);
        imp.onProgress = [&](int p) {
            if (tried || p < 50)
                return;
            tried = true;
            program->dialogs.defaultAnswer = true;
            program->dialogs.fileNames.enqueue(file("copie.bak"));
            commands.N16Click(); // backup
            commands.N17Click(); // restore
            commands.N19Click(); // emptying
            auto attempt = [&](const std::function<void()>& write) {
                try {
                    write();
                } catch (const DatabaseError& e) {
                    refused.append(e.message());
                }
            };
            DataSet* categories = dm->CategorieTable;
            attempt([&] {
                categories->insert();
                categories->fieldByName("Categ")->setAsString(QStringLiteral("Y"));
                categories->post();
            });
            if (categories->editing())
                categories->cancel();
            attempt([&] { categories->deleteRecord(); });
            attempt([&] {
                dm->FDCommand1->commandText = QStringLiteral("DELETE FROM rakmana");
                dm->FDCommand1->execute();
            });
        };
        const auto r = imp.run(wb);
        QVERIFY(tried);
        QCOMPARE(r.rowCount, 2);
        QCOMPARE(r.refused, 0);
        const QString busy =
            QStringLiteral("لا يمكن تنفيذ هذا الأمر الآن: الاستيراد جارٍ، انتظر حتى ينتهي");
        QCOMPARE(program->dialogs.texts("message"), (QStringList{busy, busy, busy}));
        QCOMPARE(program->dialogs.fileNames.size(), 1); // no command asked for a file
        QCOMPARE(refused, QStringList(3, Connection::writesHeldText()));
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("2"));
        QCOMPARE(program->scalar("SELECT group_concat(Categ) FROM Categorie"), QStringLiteral("X"));
        QVERIFY(!QFile::exists(file("copie.bak")));
        // Once the pass has ended, writes go through again.
        dm->CategorieTable->insert();
        dm->CategorieTable->fieldByName("Categ")->setAsString(QStringLiteral("Y"));
        dm->CategorieTable->post();
        QCOMPARE(program->scalar("SELECT count(*) FROM Categorie"), QStringLiteral("2"));
    }

    void secondImportWarnsOncePerRepeatedIdentifier() {
        const QString wb = workbook(file("b.xlsx"), {{QString("1234567890123456"), QString("a")},
                                                     {QString("12345678901234567"), QString("b")},
                                                     {QString("123"), QString("c")}});
        import(wb);
        program->dialogs.shown.clear();
        const auto r = import(wb);
        QCOMPARE(r.rowCount, 6);
        const QStringList texts = program->dialogs.texts("message");
        QCOMPARE(texts.filter(QStringLiteral("مكرر")),
                 (QStringList{QStringLiteral("تحذير: رقم التعريف مكرر: 1234567890123456"),
                              QStringLiteral("تحذير: رقم التعريف مكرر: 12345678901234567")}));
        QCOMPARE(texts.filter(QStringLiteral("أقل من 16")).size(),
                 2); // both copies of 123 are short
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("6"));
    }

    void failedImportLeavesNothing_data() {
        QTest::addColumn<QString>("badId");
        QTest::newRow("row without identifier") << "";
        QTest::newRow("identifier not a number") << "12x4";
    }
    void failedImportLeavesNothing() {
        QFETCH(QString, badId);
        const QString wb = workbook(
            file("c.xlsx"), {{QString("1234567890123456"), QString("a")},
                             {badId.isEmpty() ? QVariant() : QVariant(badId), QString("b")}});
        try {
            import(wb);
            QFAIL("the import went through");
        } catch (const ImportError& e) {
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        QCOMPARE(dm->FDTable1->recordCount(), 0);
        // A later good import writes only its own rows.
        const QString good =
            workbook(file("d.xlsx"), {{QString("2234567890123456"), QString("z")}});
        QCOMPARE(import(good).rowCount, 1);
        QCOMPARE(program->scalar("SELECT group_concat(nom) FROM rakmana"), QStringLiteral("z"));
    }

    void badWorkbooksAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no sheet Eleve") << "nosheet"
                                        << "لا توجد في المصنف ورقة باسم Eleve";
        QTest::newRow("not a workbook") << "text"
                                        << "الملف ليس مصنف Excel بصيغة xlsx";
        QTest::newRow("old format or encrypted")
            << "compound"
            << "الملف محمي بكلمة سر أو محفوظ بصيغة xls القديمة؛ احفظه بصيغة xlsx دون كلمة سر "
               "ثم أعد المحاولة";
        QTest::newRow("missing file") << "missing"
                                      << "تعذر فتح الملف للقراءة";
    }
    void badWorkbooksAreReported() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = file("bad.xlsx");
        if (kind == "nosheet") {
            WorkbookWriter w(path);
            w.row(w.sheet("Other"), 0, {QString("x")});
        } else if (kind != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kind == "text" ? QByteArray("plain text")
                                   : QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, 0));
        }
        // The clerk reads the reason in Arabic, whatever layer refused the file.
        try {
            import(path);
            QFAIL("the import went through");
        } catch (const ImportError& e) {
            QCOMPARE(e.message(), reason);
        }
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
    }

    void importWhileAnotherProgramReadsStoresNothingAndLaterWorks() {
        dm->NewconnectionConnection->setBusyTimeout(0);
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(program->databasePath()).constData(), &reader),
                 SQLITE_OK);
        QCOMPARE(
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM rakmana;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        try {
            import(workbook(file("g.xlsx"), {{ QString("1234567890123456"), QString("a") }}));
            QFAIL("the import reported success");
        } catch (const ImportError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("قاعدة البيانات مشغولة ببرنامج آخر، فلم يحفظ أي سجل"));
        }
        QVERIFY(!dm->NewconnectionConnection->inTransaction());
        QVERIFY(sqlite3_get_autocommit(dm->NewconnectionConnection->handle()));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        // Later work is stored for good: a category, and a second import of two rows.
        dm->CategorieTable->insert();
        dm->CategorieTable->fieldByName("Categ")->setAsString(QStringLiteral("c"));
        dm->CategorieTable->post();
        const auto r =
            import(workbook(file("h.xlsx"), {{QString("1234567890123456"), QString("a")},
                                             {QString("1234567890123457"), QString("b")}}));
        QCOMPARE(r.rowCount, 2);
        program->module.reset(); // the end of the program: nothing may be left to lose
        QCOMPARE(program->scalar("SELECT group_concat(nom) FROM rakmana"), QStringLiteral("a,b"));
        QCOMPARE(program->scalar("SELECT Categ FROM Categorie"), QStringLiteral("c"));
    }

    // Hostile sheets that once crashed the import or gave it a false row: the error, nothing
    // written, nothing left in the cache.
    void hostileSheetsAreRefused_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty cell without column after a value") << "cell-ref-no-column.xlsx";
        QTest::newRow("cell reference 0.25") << "cell-ref-fraction.xlsx";
        QTest::newRow("cell reference @") << "cell-ref-at-sign.xlsx";
        QTest::newRow("row number -2^63") << "row-number-min-int64.xlsx";
        QTest::newRow("row number 0") << "row-number-zero.xlsx";
    }
    void hostileSheetsAreRefused() {
        QFETCH(QString, file);
        const QString path = qEnvironmentVariable("ZARVIK_XLSX_REGRESSIONS",
                                                  QStringLiteral("tests/data/xlsx-regressions")) +
                             QLatin1Char('/') + file;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY_THROWS_EXCEPTION(ImportError, import(path));
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        QCOMPARE(dm->FDTable1->recordCount(), 0);
    }

    // Producers that write whole numbers as "41000.0": the serial becomes a date and the
    // identifier keeps its exact digits.
    void wholeNumbersWrittenWithZeroFraction() {
        const QString path = file("g.xlsx");
        QVERIFY(writeRawWorkbook(
            path, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ideleve</t></is></c></row>)"
                  R"(<row r="2"><c r="A2"><v>188127406166123456.0</v></c><c r="E2"><v>41000.0</v>)"
                  R"(</c><c r="K2"><v>3.0</v></c></row>)"));
        QCOMPARE(import(path).rowCount, 1);
        QCOMPARE(program->scalar("SELECT ideleve || '|' || dateN || '|' || niveau FROM rakmana"),
                 QStringLiteral("188127406166123456|01/04/2012|3"));
    }

    void headerOnlyImportsNothing() {
        const auto r = import(workbook(file("e.xlsx"), {}));
        QCOMPARE(r.rowCount, 0);
        QCOMPARE(DigitizationImport::successText(r),
                 QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 0"));
    }

    void refusedRowsAreCounted_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("badGender");
        QTest::newRow("refused by the file")
            << "CREATE TRIGGER refuse BEFORE INSERT ON rakmana WHEN NEW.nom = 'bad' BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END;"
            << "m";
        // The gender field takes 10 characters: a longer value is refused like any other row.
        QTest::newRow("longer than its field") << "" << QString(11, QChar(0x0630));
    }
    void refusedRowsAreCounted() {
        QFETCH(QString, trigger);
        QFETCH(QString, badGender);
        if (!trigger.isEmpty())
            program->sql(trigger);
        const auto r = import(
            workbook(file("f.xlsx"),
                     {{QString("1234567890123456"), QString("ok"), QString("p"), QString("m")},
                      {QString("1234567890123457"), QString("bad"), QString("p"), badGender}}));
        QCOMPARE(r.refused, 1);
        QVERIFY(
            DigitizationImport::successText(r).contains(QStringLiteral("رفضت قاعدة البيانات 1")));
        QCOMPARE(program->scalar("SELECT group_concat(nom) FROM rakmana"), QStringLiteral("ok"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDigitization)
#include "tst_digitization.moc"
