/*
 * Tests for the digitization import. Some slots call the helpers normalisedIdentifier,
 * dateFromSerial, percentHalfEven and normalisedDate directly. The rest write a workbook with
 * WorkbookWriter (or use raw XML or fixture files), run DigitizationImport on the shared data
 * module, and check four things: the rows in table rakmana, the messages recorded by
 * program->dialogs, the progress callbacks, and the list of refused rows written beside the
 * database. Before each slot, init builds and starts a new TestProgram, and cleanup destroys it
 * afterwards, so no database, file or progress record carries over from one test to the next.
 */
#include "TestSupport.h"
#include "WorkbookWriter.h"
#include "data/DatabaseError.h"
#include "digitization/DigitizationImport.h"
#include "maintenance/Maintenance.h"

#include <QDir>
#include <QFile>
#include <algorithm>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Names only the first five columns. The import places values by column position: the raw and
// older-file tests name only ideleve, yet their later cells land in nom, dateN, niveau and the
// rest.
const QVariantList header{QString("ideleve"), QString("nom"), QString("prenom"), QString("gender"),
                          QString("dateN")};

// A ministry-style workbook: sheet "Eleve", a header, one pupil a row.
QString workbook(const QString& path, const QList<QVariantList>& rows,
                 const char* sheet = "Eleve") {
    // Index 0 is workbook row 1, so data row i becomes workbook row i + 2. This is why the second
    // data row is reported as row 3 in error texts.
    WorkbookWriter w(path);
    auto* ws = w.sheet(sheet);
    w.row(ws, 0, header);
    for (int i = 0; i < rows.size(); ++i)
        w.row(ws, i + 1, rows[i]);
    return path;
}

} // namespace

// Each slot runs against a new program and database made in init. Slots that expect a failure
// catch ImportError themselves so they can compare its message.
class TestDigitization : public QObject {
    Q_OBJECT

    std::unique_ptr<TestProgram> program;
    // The percentages reported through onProgress by import(), kept as text so a whole sequence
    // compares in one QCOMPARE. It is cleared in init.
    QStringList progress;

    // Any ImportError thrown by run passes straight to the caller. The failure tests depend on
    // this to read the message.
    DigitizationImport::Result import(const QString& file) {
        DigitizationImport imp(*dm);
        imp.onProgress = [this](int p) { progress.append(QString::number(p)); };
        return imp.run(file);
    }
    // Puts test files in the program's directory, which is where the import writes
    // import-errors.txt.
    QString file(const QString& name) { return program->dir.filePath(name); }
    // The lines of the list of refused rows beside the database.
    QStringList errorFileLines() {
        // A missing file gives an empty list, so a check for "no lines" and a check for "no file"
        // look alike here.
        QFile f(program->dir.filePath("import-errors.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        // Drops a UTF-8 byte order mark so the first line compares equal to a plain string.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // Written as text: lines end in CR LF on Windows.
        return QString::fromUtf8(bytes).remove(QLatin1Char('\r')).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    // Progress is cleared here because import() keeps appending to it across calls within one
    // test.
    void init() {
        program = std::make_unique<TestProgram>();
        program->start();
        progress.clear();
    }
    // Resetting the program closes its database before the next slot builds a new one.
    void cleanup() { program.reset(); }

    // Worked cases. The exponent form 1.88127406166E+017 moves the eleven fraction digits into
    // place and pads six zeros. A value of 12.5 rounds half up to 13. A value of 999.5 carries
    // through the nines to 1000. The 19-digit case is wider than a double holds exactly, so
    // keeping it whole shows the digits are handled as text.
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
    // An empty string, blanks alone, letters mixed with digits, and two decimal points must each
    // throw std::invalid_argument, not return a guess.
    void refusedIdentifiers() {
        for (const QString& bad :
             {QString(), QString("  "), QString("12a"), QString("abc"), QString("1.2.3")})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, zarvik::normalisedIdentifier(bad));
    }

    // A whole serial turns into day/month/year text. Text that is already a date, or a serial with
    // a fraction, comes back unchanged, and empty input gives a null string. percentHalfEven
    // rounds a half to the even neighbour: 1 of 8 is 12.5, giving 12; 3 of 8 is 37.5, giving 38; 1
    // of 200 is 0.5, giving 0.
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

    // Identifiers arrive both as text and as numbers. The double 1881274061661234.0 lies below
    // 2^53, so it is exact. The fourth row gives only two cells and the third gives a null date,
    // which is why exactly two dateN values are NULL.
    void importWarnsAndWritesExactDigits() {
        const QString wb = workbook(
            file("a.xlsx"),
            {{QString("1234567890123456789"), QString("n1"), QString("p1"), QString("M"), 41000.0},
             {123456789012.0, QString("short"), QString("p2"), QString("F"), QString("05/03/2014")},
             {QString("12345678901234567"), QString("n3"), QString("p3"), QString("M"), QVariant()},
             {1881274061661234.0, QString("n4")}});
        const auto r = import(wb);
        QCOMPARE(r.rowCount, 4);
        QCOMPARE(r.refusedCount(), 0);
        // The short identifier is the first in identifier order: its n is 1, not its line 3.
        QCOMPARE(program->dialogs.texts("message"),
                 QStringList{QStringLiteral("تحذير: رقم التعريف أقل من 16 خانة في السجل رقم 1")});
        // The expected order is text order: a shorter prefix sorts first, and every 123… comes
        // before 188…. In numeric order the 16-digit 1881… would come second. So ideleve is
        // compared as text.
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
        // For four rows, 0 is reported before the pass and then a quarter more after each row.
        QCOMPARE(progress, (QStringList{"0", "25", "50", "75", "100"}));
        QCOMPARE(DigitizationImport::successText(r),
                 QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 4"));
        // After a successful run no cached update is left unapplied on FDTable1.
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
    }

    // The pass answers the window's events while it runs: a maintenance command or another
    // window's write that arrives then is refused, and the import ends as if alone.
    void nothingWritesTheDatabaseDuringAnImportPass() {
        // The seeded category X gives CategorieTable a stored record for the delete attempt to
        // target.
        const QString wb =
            workbook(file("pass.xlsx"), {{QString("1234567890123456"), QString("a")},
                                         {QString("1234567890123457"), QString("b")}});
        program->sql("INSERT INTO Categorie VALUES (1,'X')");
        // The refresh loads the row inserted by raw SQL into the dataset, so deleteRecord has a
        // current record.
        dm->CategorieTable->refresh();
        Maintenance commands(*dm);
        QStringList refused;
        bool tried = false;
        DigitizationImport imp(*dm);
        // Interference is attempted only once, at the first report of 50 or more, so it happens
        // partway through the pass. The tried flag blocks a second attempt at 100.
        imp.onProgress = [&](int p) {
            if (tried || p < 50)
                return;
            tried = true;
            // A yes answer and one queued file name mean any confirmation or file prompt would go
            // ahead. Since the queue still holds its one name afterwards, no command reached a
            // prompt.
            program->dialogs.defaultAnswer = true;
            program->dialogs.fileNames.enqueue(file("copie.bak"));
            commands.N16Click(); // backup
            commands.N17Click(); // restore
            commands.N19Click(); // emptying
            // Each write that is refused with a DatabaseError is recorded, not propagated, so the
            // pass keeps running and all three refusals are collected.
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
            // If the refused post left the new record in edit state, cancelling it means the
            // delete attempt acts on the stored row, not on an unsaved insert.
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
        QCOMPARE(r.refusedCount(), 0);
        const QString busy =
            QStringLiteral("لا يمكن تنفيذ هذا الأمر الآن: الاستيراد جارٍ، انتظر حتى ينتهي");
        // There is one busy message for each of the three maintenance commands. The category
        // insert, the delete and the raw DELETE show no dialog; they throw instead.
        QCOMPARE(program->dialogs.texts("message"), (QStringList{busy, busy, busy}));
        QCOMPARE(program->dialogs.fileNames.size(), 1); // no command asked for a file
        // Each of the three writes is refused with the connection's held-writes text.
        QCOMPARE(refused, QStringList(3, Connection::writesHeldText()));
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("2"));
        QCOMPARE(program->scalar("SELECT group_concat(Categ) FROM Categorie"), QStringLiteral("X"));
        // The backup command made no file, even though a target name was available.
        QVERIFY(!QFile::exists(file("copie.bak")));
        // Once the pass has ended, writes go through again.
        dm->CategorieTable->insert();
        dm->CategorieTable->fieldByName("Categ")->setAsString(QStringLiteral("Y"));
        dm->CategorieTable->post();
        QCOMPARE(program->scalar("SELECT count(*) FROM Categorie"), QStringLiteral("2"));
    }

    // Importing the same three rows twice leaves six rows, because repeats are stored rather than
    // rejected. Each repeated long identifier is warned about once, while both copies of the short
    // 123 draw the under-16-digits warning.
    void secondImportWarnsOncePerRepeatedIdentifier() {
        const QString wb = workbook(file("b.xlsx"), {{QString("1234567890123456"), QString("a")},
                                                     {QString("12345678901234567"), QString("b")},
                                                     {QString("123"), QString("c")}});
        import(wb);
        // Clearing the recorded dialogs means only the second import's messages are checked.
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

    // A row whose identifier is missing or not a number fails the whole import: the box names
    // the row in the workbook and its reason, nothing is stored, and a later import writes only
    // its own rows.
    void rowWithoutUsableIdentifierFailsTheImport_data() {
        // One column holds the bad identifier and the other holds the reason text expected after
        // the row prefix.
        QTest::addColumn<QString>("badId");
        QTest::addColumn<QString>("reason");
        QTest::newRow("row without identifier") << "" << QStringLiteral("رقم التعريف فارغ");
        QTest::newRow("identifier not a number")
            << "12x4" << QStringLiteral("رقم التعريف \"12x4\" ليس عددا صحيحا");
    }
    void rowWithoutUsableIdentifierFailsTheImport() {
        QFETCH(QString, badId);
        QFETCH(QString, reason);
        // An empty badId is written as a null QVariant, so the cell is absent rather than holding
        // an empty string. The bad row is the second data row, which is workbook row 3.
        const QString wb = workbook(file("c.xlsx"),
                                    {{QString("1234567890123456"), QString("a")},
                                     {badId.isEmpty() ? QVariant() : QVariant(badId), QString("b")},
                                     {QString("1234567890123457"), QString("c")}});
        try {
            import(wb);
            QFAIL("the import went through");
        } catch (const ImportError& e) {
            QCOMPARE(e.message(), QStringLiteral("الصف 3: ") + reason);
        }
        // Nothing is stored, pending or cached after a failed import, even though the first row a
        // was read before the bad row.
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        QCOMPARE(dm->FDTable1->recordCount(), 0);
        // A later import stores only z, which shows that rows a and c from the failed file were
        // not kept anywhere to be written later.
        const QString good =
            workbook(file("d.xlsx"), {{QString("2234567890123456"), QString("z")}});
        QCOMPARE(import(good).rowCount, 1);
        QCOMPARE(program->scalar("SELECT group_concat(nom) FROM rakmana"), QStringLiteral("z"));
    }

    void badWorkbooksAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // Each kind selects how bad.xlsx is made, and reason is the exact message expected from
        // ImportError.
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
        // nosheet writes a valid workbook whose only sheet is named Other. missing leaves the path
        // unwritten.
        if (kind == "nosheet") {
            WorkbookWriter w(path);
            w.row(w.sheet("Other"), 0, {QString("x")});
        } else if (kind != "missing") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The compound kind writes eight header bytes from the hex string plus 504 zeros, 512
            // bytes in all. The text kind writes ten bytes of plain text.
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
        // Every rejected file leaves rakmana empty.
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
    }

    void importWhileAnotherProgramReadsStoresNothingAndLaterWorks() {
        // A zero busy timeout makes a lock conflict fail at once instead of waiting, so the test
        // does not stall.
        dm->NewconnectionConnection->setBusyTimeout(0);
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(program->databasePath()).constData(), &reader),
                 SQLITE_OK);
        // BEGIN followed by a SELECT on a second connection opens a read transaction that stays
        // open until the ROLLBACK below, holding the database against the import's write.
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
        // After the refusal the connection must not be left inside a transaction, and autocommit
        // must be on. Otherwise later posts would sit uncommitted and be lost when the program
        // ends.
        QVERIFY(!dm->NewconnectionConnection->inTransaction());
        QVERIFY(sqlite3_get_autocommit(dm->NewconnectionConnection->handle()));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        // Ending the read transaction releases the database so the writes below can commit.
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
        // Tearing down the module before the reads shows that the category and the two imported
        // rows were committed, not held in a transaction or a cache.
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
        // The fixture directory comes from ZARVIK_XLSX_REGRESSIONS. A relative default is resolved
        // against the working directory.
        const QString path = qEnvironmentVariable("ZARVIK_XLSX_REGRESSIONS",
                                                  QStringLiteral("tests/data/xlsx-regressions")) +
                             QLatin1Char('/') + file;
        // The path is printed on failure, so a missing fixture is told apart from an import that
        // accepted the file.
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY_THROWS_EXCEPTION(ImportError, import(path));
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QStringLiteral("0"));
        // A refused sheet must leave no pending update or cached record behind, as well as no
        // stored row.
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
        QCOMPARE(dm->FDTable1->recordCount(), 0);
    }

    // Producers that write whole numbers as "41000.0": the serial becomes a date and the
    // identifier keeps its exact digits.
    void wholeNumbersWrittenWithZeroFraction() {
        const QString path = file("g.xlsx");
        // The cells are placed by reference: E is the fifth column (dateN) and K the eleventh
        // (niveau). The 18-digit identifier is wider than a double holds exactly, so storing it
        // whole shows the cell text is used as written.
        QVERIFY(writeRawWorkbook(
            path, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>ideleve</t></is></c></row>)"
                  R"(<row r="2"><c r="A2"><v>188127406166123456.0</v></c><c r="E2"><v>41000.0</v>)"
                  R"(</c><c r="K2"><v>3.0</v></c></row>)"));
        QCOMPARE(import(path).rowCount, 1);
        QCOMPARE(program->scalar("SELECT ideleve || '|' || dateN || '|' || niveau FROM rakmana"),
                 QStringLiteral("188127406166123456|01/04/2012|3"));
    }

    void headerOnlyImportsNothing() {
        // With no data rows the run still succeeds, with a count of 0, instead of failing.
        const auto r = import(workbook(file("e.xlsx"), {}));
        QCOMPARE(r.rowCount, 0);
        QCOMPARE(DigitizationImport::successText(r),
                 QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: 0"));
    }

    void refusedRowsAreCounted_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("badGender");
        QTest::addColumn<QString>("told");
        // In the first case the trigger aborts only the insert of nom 'bad', and the gender value
        // m is ordinary. In the second case there is no trigger, and the 101-character gender
        // causes the refusal.
        QTest::newRow("refused by the file")
            << "CREATE TRIGGER refuse BEFORE INSERT ON rakmana WHEN NEW.nom = 'bad' BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END;"
            << "m" << QStringLiteral("رفضت قاعدة البيانات 1");
        // The gender field takes 100 characters: a longer value is refused before it is
        // stored, named by its row and column.
        QTest::newRow("longer than its field")
            << "" << QString(101, QChar(0x0630))
            << QStringLiteral("الصف 3: النص في العمود D (gender) من 101 حرفا، وأقصاه 100 حرفا");
    }
    void refusedRowsAreCounted() {
        QFETCH(QString, trigger);
        QFETCH(QString, badGender);
        QFETCH(QString, told);
        // A trigger is installed only for rows that supply one.
        if (!trigger.isEmpty())
            program->sql(trigger);
        const auto r = import(
            workbook(file("f.xlsx"),
                     {{QString("1234567890123456"), QString("ok"), QString("p"), QString("m")},
                      {QString("1234567890123457"), QString("bad"), QString("p"), badGender}}));
        // One row is stored and one is refused. The summary then names the refusal and drops the
        // word used for a fully successful import.
        QCOMPARE(r.refusedCount(), 1);
        QCOMPARE(r.rowCount, 1);
        const QString text = DigitizationImport::successText(r);
        QVERIFY2(text.contains(told), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("بنجاح")));
        QCOMPARE(program->scalar("SELECT group_concat(nom) FROM rakmana"), QStringLiteral("ok"));
        QCOMPARE(dm->FDTable1->updatesPending(), 0);
    }

    // Birth dates written as text with a time part, or in ISO form, are stored as day/month/year
    // as date serials are; any other text stays as the workbook holds it.
    void birthDatesNormalised_data() {
        // Only text that parses as a real day, optionally followed by a time or an ISO tail, is
        // rewritten. Anything else, including an impossible day, is kept verbatim.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("serial") << "41000"
                                << "01/04/2012";
        QTest::newRow("day/month/year with a time") << "05/03/2016 00:00:00"
                                                    << "05/03/2016";
        QTest::newRow("short time") << "5/3/2016 13:45"
                                    << "05/03/2016";
        QTest::newRow("ISO date") << "2016-03-05"
                                  << "05/03/2016";
        QTest::newRow("ISO date and time") << "2016-03-05T00:00:00"
                                           << "05/03/2016";
        QTest::newRow("ISO with fraction and zone") << "2016-03-05T00:00:00.000Z"
                                                    << "05/03/2016";
        QTest::newRow("day/month/year alone stays") << "05/03/2014"
                                                    << "05/03/2014";
        QTest::newRow("no such day stays") << "31/02/2016 00:00:00"
                                           << "31/02/2016 00:00:00";
        QTest::newRow("not a time stays") << "05/03/2016 midi"
                                          << "05/03/2016 midi";
        QTest::newRow("ISO with another tail stays") << "2016-03-05x"
                                                     << "2016-03-05x";
        QTest::newRow("words stay") << "ولد سنة 2016"
                                    << "ولد سنة 2016";
    }
    void birthDatesNormalised() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QCOMPARE(normalisedDate(text), stored);
    }

    // Realistic rows of a ministry workbook through the import into a database of its own: the
    // five levels spelled in full, a class such as "1أ/2", dates as text with a time, a long
    // family name are stored whole; an identifier of 21 digits, a row without an identifier and
    // a value wider than its column are refused, each named by its workbook row and reason, in
    // the message and in the file beside the database.
    void realisticRowsStoredWholeOrNamed() {
        // Each Row holds the cells varied by the test. An empty reason marks a row expected to be
        // stored, and storedDate is the dateN text expected then.
        struct Row {
            QVariant id;
            QString nom;
            QVariant date;
            QString lieu;
            QString level;
            QString cls;
            QString reason; // empty: stored whole
            QString storedDate;
        };
        // The 60-character name must be stored whole. The 101-character place is one character
        // over the 100 allowed for lieuN.
        const QString longName(60, QChar(0x0645));
        const QString longPlace(101, QChar(0x0644));
        const QList<Row> rows{
            {QString("1000000000100001"), "first", QString("05/03/2016 00:00:00"), "الجزائر",
             "السنة الأولى ابتدائي", "1أ/2", "", "05/03/2016"},
            {1000000000100002.0, "second", QString("2016-03-05"), "وهران", "السنة الثانية ابتدائي",
             "2ب", "", "05/03/2016"},
            {QString("1000000000100003"), "third", QString("2016-03-05T00:00:00"), "قسنطينة",
             "السنة الثالثة ابتدائي", "3ج/1", "", "05/03/2016"},
            {QString("123456789012345678901"), "too long id", 41000.0, "x", "السنة الثالثة ابتدائي",
             "1", QStringLiteral("رقم التعريف من 21 رقما، وأقصاه 20 رقما"), ""},
            {QString("1000000000100004"), longName, 41000.0, "عنابة", "السنة الرابعة ابتدائي", "4أ",
             "", "01/04/2012"},
            {QString("1000000000100005"), "fifth", QString("12/12/2015"), "سطيف",
             "السنة الخامسة ابتدائي", "5أ/2", "", "12/12/2015"},
            {QString("1000000000100006"), "wide place", QString("12/12/2015"), longPlace,
             "السنة الخامسة ابتدائي", "5",
             QStringLiteral("النص في العمود J (lieuN) من 101 حرفا، وأقصاه 100 حرفا"), ""},
        };
        WorkbookWriter w(file("real.xlsx"));
        auto* ws = w.sheet("Eleve");
        // Twelve header columns, A to L, in the order the import places values.
        w.row(ws, 0,
              {QString("ideleve"), QString("nom"), QString("prenom"), QString("gender"),
               QString("dateN"), QString("jugment"), QString("type_numact"),
               QString("annee_insc_naiss"), QString("numact"), QString("lieuN"), QString("niveau"),
               QString("class")});
        // The cells that do not vary are filled with fixed values. Year and act number are given
        // as doubles to pass numeric cells through.
        for (int i = 0; i < rows.size(); ++i)
            w.row(ws, i + 1,
                  {rows[i].id, rows[i].nom, QString("p"), QString("ذكر"), rows[i].date,
                   QString("لا"), QString("عادي"), 2016.0, 12.0, rows[i].lieu, rows[i].level,
                   rows[i].cls});
        // close is checked so that a workbook that failed to write does not show up as an import
        // failure.
        QVERIFY(w.close());
        const auto r = import(file("real.xlsx"));

        QList<RefusedRow> expected;
        int stored = 0;
        for (int i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (!row.reason.isEmpty()) {
                // Workbook row i + 2 is expected because data row i is written at index i + 1,
                // below the header in row 1.
                expected.append({i + 2, row.reason}); // the header is row 1
                QCOMPARE(program->scalar(QStringLiteral("SELECT count(*) FROM rakmana WHERE nom = "
                                                        "'%1'")
                                             .arg(row.nom)),
                         QStringLiteral("0"));
                continue;
            }
            ++stored;
            // The row's identifier goes through the same normalisation, so numeric and text
            // identifiers are looked up by the digits the import stored.
            const QString where = QStringLiteral(" FROM rakmana WHERE ideleve = '%1'")
                                      .arg(zarvik::normalisedIdentifier(row.id.toString()));
            QCOMPARE(program->scalar("SELECT nom" + where), row.nom);
            QCOMPARE(program->scalar("SELECT niveau" + where), row.level);
            QCOMPARE(program->scalar("SELECT class" + where), row.cls);
            QCOMPARE(program->scalar("SELECT lieuN" + where), row.lieu);
            QCOMPARE(program->scalar("SELECT dateN" + where), row.storedDate);
        }
        // Only stored rows count in rowCount. Refused rows are listed separately, in workbook
        // order.
        QCOMPARE(r.rowCount, stored);
        QCOMPARE(program->scalar("SELECT count(*) FROM rakmana"), QString::number(stored));
        QCOMPARE(r.refused.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(r.refused[i].row, expected[i].row);
            QCOMPARE(r.refused[i].reason, expected[i].reason);
        }

        // The message: the count, each refused row by its number with its reason, the file.
        const QString errors = program->dir.filePath("import-errors.txt");
        QCOMPARE(r.errorFile, errors);
        // After a refusal, the first line of the summary differs from the clean import text
        // checked in the first import test.
        QStringList lines{QStringLiteral("تم استيراد البيانات. عدد السجلات: %1").arg(stored),
                          QStringLiteral("لم تحفظ %1 من صفوف المصنف:").arg(expected.size())};
        for (const RefusedRow& e : expected)
            lines.append(QStringLiteral("الصف %1: %2").arg(e.row).arg(e.reason));
        lines.append(QStringLiteral("القائمة الكاملة في الملف:"));
        // The path is shown with native separators, so on Windows it uses backslashes.
        lines.append(QDir::toNativeSeparators(errors));
        QCOMPARE(DigitizationImport::successText(r), lines.join('\n'));

        // The file beside the database lists the same rows.
        const QStringList fileLines = errorFileLines();
        for (const RefusedRow& e : expected)
            QVERIFY(fileLines.contains(QStringLiteral("الصف %1: %2").arg(e.row).arg(e.reason)));
        QCOMPARE(fileLines.filter(QStringLiteral("الصف ")).size(), expected.size());
    }

    // More than ten refused rows: the message names the first ten and says how many more; the
    // file holds them all, and the next import replaces it.
    void manyRefusedRowsListedInTheFile() {
        // Appending the digit i % 10 twice to 19 digits gives 21 digits, one over the 20 allowed,
        // so all thirteen rows are refused. They are workbook rows 2 to 14, and the kept row is
        // row 15.
        QList<QVariantList> rows;
        for (int i = 0; i < 13; ++i)
            rows.append({QString("1234567890123456789%1%1").arg(i % 10), QString("n%1").arg(i)});
        rows.append({QString("1234567890123456"), QString("kept")});
        const auto r = import(workbook(file("many.xlsx"), rows));
        QCOMPARE(r.rowCount, 1);
        QCOMPARE(r.refused.size(), 13);
        // The message lists rows 2 to 11, the first ten, then counts the remaining three. The file
        // lists all thirteen, including row 14.
        const QString text = DigitizationImport::successText(r);
        QVERIFY(text.contains(QStringLiteral("الصف 11: رقم التعريف من 21 رقما، وأقصاه 20 رقما")));
        QVERIFY(!text.contains(QStringLiteral("الصف 12:")));
        QVERIFY(text.contains(QStringLiteral("وصفوف أخرى لم تحفظ عددها 3")));
        QCOMPARE(errorFileLines()
                     .filter(QStringLiteral("رقم التعريف من 21 رقما، وأقصاه 20 رقما"))
                     .size(),
                 13);
        QVERIFY(errorFileLines().contains(
            QStringLiteral("الصف 14: رقم التعريف من 21 رقما، وأقصاه 20 رقما")));

        // A clean import replaces the list.
        const auto clean =
            import(workbook(file("clean.xlsx"), {{QString("2234567890123456"), QString("z")}}));
        QCOMPARE(clean.refusedCount(), 0);
        QCOMPARE(errorFileLines().filter(QStringLiteral("الصف ")), QStringList());
        QVERIFY(errorFileLines().contains(QStringLiteral("الصفوف التي لم تحفظ: 0")));
    }

    // A database made by an earlier build declares the digitization table narrower: the widths
    // are the program's own, and the file takes the long values all the same.
    void earlierFileTakesLongValues() {
        // The rakmana table is recreated with narrower declared widths. The 21-character level is
        // longer than niveau's 20, and the four-character class is longer than class's 3. Storing
        // them whole shows that the import's own widths decide which values are refused.
        program->sql("DROP TABLE rakmana; CREATE TABLE rakmana (ideleve VARCHAR(20), nom "
                     "VARCHAR(50), prenom VARCHAR(50), gender VARCHAR(10), dateN VARCHAR(10), "
                     "jugment VARCHAR(3), type_numact VARCHAR(10), annee_insc_naiss VARCHAR(4), "
                     "numact VARCHAR(10), lieuN VARCHAR(50), niveau VARCHAR(20), class "
                     "VARCHAR(3), Filiere VARCHAR(30), numk VARCHAR(5), annee_isncp VARCHAR(10))");
        const QString level = QStringLiteral("السنة الثالثة ابتدائي");
        WorkbookWriter w(file("old.xlsx"));
        auto* ws = w.sheet("Eleve");
        // Only ideleve is named in the header, yet the cells below fill nom, dateN, niveau and
        // class by position.
        w.row(ws, 0, {QString("ideleve")});
        w.row(ws, 1,
              {QString("1234567890123456"), QString(60, QChar(0x0645)), QString("p"),
               QString("ذكر"), QString("05/03/2016 00:00:00"), QVariant(), QVariant(), QVariant(),
               QVariant(), QString("x"), level, QString("1أ/2")});
        QVERIFY(w.close());
        const auto r = import(file("old.xlsx"));
        QCOMPARE(r.refusedCount(), 0);
        QCOMPARE(program->scalar("SELECT niveau || '|' || class || '|' || dateN || '|' || "
                                 "length(nom) FROM rakmana"),
                 level + QStringLiteral("|1أ/2|05/03/2016|60"));
    }

    // The read tells its progress as the sheet's XML is inflated, up to the whole of it, before
    // the pass tells its own.
    void readProgressIsTold() {
        // With 3000 rows the sheet's XML is large enough for the read to report several steps
        // before reaching 100.
        QList<QVariantList> rows;
        for (int i = 0; i < 3000; ++i)
            rows.append({QString::number(1234567890000000LL + i), QString("nom %1").arg(i),
                         QString("prenom"), QString("ذكر"), QString("05/03/2016")});
        const QString wb = workbook(file("big.xlsx"), rows);
        QList<int> read;
        DigitizationImport imp(*dm);
        imp.onReadProgress = [&](int p) { read.append(p); };
        // Any pass report above 0 requires that the read has already reported 100, which fixes the
        // order of the two phases.
        imp.onProgress = [&](int p) {
            if (p > 0)
                QVERIFY(!read.isEmpty() && read.last() == 100); // the read ended first
        };
        QCOMPARE(imp.run(wb).rowCount, 3000);
        // The read steps must be more than two, never decrease, and end at 100.
        QVERIFY2(read.size() > 2, qPrintable(QString::number(read.size())));
        QVERIFY(std::is_sorted(read.begin(), read.end()));
        QCOMPARE(read.last(), 100);
    }

    // An import that cannot write the list still stores its rows and says why the list is
    // missing.
    void unwritableListIsReported() {
        // A folder with the list's name blocks the file from being opened for writing. The
        // 21-digit row is refused, so a list would be needed.
        QDir(program->dir.path()).mkdir(QStringLiteral("import-errors.txt")); // a folder in its way
        const auto r =
            import(workbook(file("g.xlsx"), {{QString("123456789012345678901"), QString("a")},
                                             {QString("1234567890123456"), QString("b")}}));
        // The valid row is still stored, errorFile stays empty, and errorFileProblem explains why
        // the list is missing.
        QCOMPARE(r.rowCount, 1);
        QVERIFY(r.errorFile.isEmpty());
        QVERIFY(!r.errorFileProblem.isEmpty());
        QVERIFY(DigitizationImport::successText(r).contains(
            QStringLiteral("تعذرت كتابة قائمة الصفوف التي لم تحفظ")));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include supplies the
// Q_OBJECT code for a class declared in this source file.
QTEST_GUILESS_MAIN(TestDigitization)
#include "tst_digitization.moc"
