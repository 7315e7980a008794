/*
 * Tests XlsxReader from its static number and date helpers up to whole workbooks. Data-driven rows
 * call expandExponent, plainNumber, serialToDate and isDateFormat directly. The workbook tests
 * call open() before sheetNames() or readSheet(), and collect rows through the handler callback.
 * Workbooks come from two folders named by environment variables, or are built in a temporary
 * directory with WorkbookWriter or writeRawWorkbook. Refusals arrive as XlsxError, and each test
 * matches the message text against an expected reason. Several tests run sheets through both the
 * lean scanner and expat, and require the same rows or the same refusal from each.
 */
#include "WorkbookWriter.h"
#include "workbook/XlsxReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

using namespace zarvik;
using namespace zarvik::test;

namespace {

// Builds the path of a wild workbook. The folder comes from ZARVIK_FIXTURES, or from a path
// relative to the working directory when that variable is unset, with the xlsx-wild subfolder
// appended. An empty name yields the folder itself, which leanScannerMatchesExpatOnFiles lists.
QString fixture(const QString& name) {
    const QString dir =
        qEnvironmentVariable("ZARVIK_FIXTURES", QStringLiteral("../shared/fixtures")) +
        "/xlsx-wild/";
    return dir + name;
}

// The small hostile workbooks kept with the sources, each one a fault found once or a limit.
QString regression(const QString& name) {
    // Works like fixture, but adds the separator here. regression(QString()) therefore yields the
    // folder with a trailing slash, which QDir accepts as the directory.
    return qEnvironmentVariable("ZARVIK_XLSX_REGRESSIONS",
                                QStringLiteral("tests/data/xlsx-regressions")) +
           QLatin1Char('/') + name;
}

// The sheet's rows as tab-joined lines, keyed by 1-based row number.
QMap<qint64, QString> readAll(const QString& path, const QString& sheet = QString(),
                              int maxColumns = 16384, bool expat = false) {
    // The parser choice must be set before open(). With an empty sheet argument, the first name
    // that sheetNames() reports is read.
    XlsxReader reader(path);
    reader.setExpatForSheets(expat);
    reader.open();
    QMap<qint64, QString> rows;
    reader.readSheet(
        sheet.isEmpty() ? reader.sheetNames().first() : sheet,
        [&](qint64 r, const QVector<QString>& cells) {
            // The handler's row index is 0-based, so row 0 is stored under key 1. Only reported
            // rows get a key. Cells are joined with tabs, so an empty cell between two values
            // shows as two adjacent tabs.
            rows.insert(r + 1, QStringList(cells.begin(), cells.end()).join(QLatin1Char('\t')));
            return true;
        },
        maxColumns);
    return rows;
}

// Every sheet of a workbook through the lean scanner or through expat: the rows, or the reason
// the reader refused the workbook, prefixed with "refused: ".
QString outcome(const QString& path, bool expat) {
    // Only XlsxError is caught here; any other exception leaves the function. All sheets go into
    // one list in sheetNames() order, and each line is prefixed with its 0-based row number. Two
    // outcomes therefore compare equal only if rows, numbering and sheet order all match.
    try {
        XlsxReader reader(path);
        reader.setExpatForSheets(expat);
        reader.open();
        QStringList out;
        for (const QString& sheet : reader.sheetNames())
            reader.readSheet(sheet, [&](qint64 row, const QVector<QString>& cells) {
                out.append(QString::number(row) + QLatin1Char(':') +
                           QStringList(cells.begin(), cells.end()).join(QLatin1Char('\t')));
                return true;
            });
        return out.join(QLatin1Char('\n'));
    } catch (const XlsxError& e) {
        // The refusal becomes text so that the outcomes of both parsers compare as plain strings.
        // Any rows collected before the throw are discarded.
        return QStringLiteral("refused: ") + e.message();
    }
}

} // namespace

// Each slot pair named x_data and x follows the QTest data-driven pattern. The _data slot declares
// columns and rows, and the test slot runs once per row, reading the values with QFETCH.
class TestXlsxReader : public QObject {
    Q_OBJECT
private slots:
    void expandExponent_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // The mantissa has 12 significant digits and the exponent is 17. Moving the point 17
        // places turns 1.88127406166 into 188127406166 followed by six zeros, 18 digits in all.
        QTest::newRow("18 digits from 12 significant") << "1.88127406166E+017"
                                                       << "188127406166000000";
        QTest::newRow("lower case e, no sign") << "1.23456789e22"
                                               << "12345678900000000000000";
        // This mantissa has 16 fraction digits, and the exponent is 17. Shifting the point appends
        // one zero, giving 188127406166123450, a value no double holds exactly, so the written
        // digits must be kept as text.
        QTest::newRow("all digits kept") << "1.8812740616612345E+17"
                                         << "188127406166123450";
        // The exponent 2 is smaller than the four fraction digits, so the point lands inside them:
        // 1.2345 becomes 123.45.
        QTest::newRow("point inside the digits") << "1.2345E+2"
                                                 << "123.45";
        // A negative exponent moves the point left and pads with zeros: 1.5 shifted three places
        // gives 0.0015.
        QTest::newRow("negative exponent") << "1.5E-3"
                                           << "0.0015";
        QTest::newRow("negative number") << "-2.5E+1"
                                         << "-25";
        // 1.50E+1 first becomes 15.0; its fraction is all zeros and is dropped, leaving 15.
        QTest::newRow("trailing zeros of fraction dropped") << "1.50E+1"
                                                            << "15";
        // Input without an exponent comes back as written. This covers an 18-digit identifier and
        // a decimal that a double would print differently.
        QTest::newRow("plain number untouched") << "188127406166123456"
                                                << "188127406166123456";
        QTest::newRow("decimal untouched") << "1.2010000000000001"
                                           << "1.2010000000000001";
        // With no digits before the E, the text is not read as a number and comes back unchanged.
        QTest::newRow("not a number untouched") << "E+5"
                                                << "E+5";
    }
    void expandExponent() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(XlsxReader::expandExponent(in), out);
    }

    void plainNumber_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // A fraction made only of zeros is removed: 3.0 gives 3, and 2014.000 gives 2014.
        QTest::newRow("whole number written with .0") << "3.0"
                                                      << "3";
        QTest::newRow("date serial written with .0") << "41000.0"
                                                     << "41000";
        QTest::newRow("several zeros") << "2014.000"
                                       << "2014";
        QTest::newRow("long identifier keeps its digits") << "188127406166123456.0"
                                                          << "188127406166123456";
        QTest::newRow("negative") << "-7.0"
                                  << "-7";
        // -0.0 loses both its fraction and its sign, so the result is 0 rather than -0.
        QTest::newRow("negative zero") << "-0.0"
                                       << "0";
        QTest::newRow("real fraction kept") << "3.05"
                                            << "3.05";
        // Only an all-zero fraction is dropped. 1.0001 has a non-zero digit after its zeros and is
        // kept whole.
        QTest::newRow("zeros before a digit kept") << "1.0001"
                                                   << "1.0001";
        // With no digit before the point, the text is left as it stands.
        QTest::newRow("no whole part untouched") << ".0"
                                                 << ".0";
        // plainNumber applies the exponent expansion as well: 1.5E+3 becomes 1500.
        QTest::newRow("exponent still expanded") << "1.5E+3"
                                                 << "1500";
        QTest::newRow("not a number untouched") << "x.0"
                                                << "x.0";
    }
    void plainNumber() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(XlsxReader::plainNumber(in), out);
    }

    void serialToDate_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("date");
        // Dates come out as two-digit day, two-digit month and four-digit year. In the 1900
        // system, serial 41000 is 1 April 2012.
        QTest::newRow("41000") << "41000" << false << "01/04/2012";
        // The fractional part, the time of day, is dropped, so 41000.75 gives the same day as
        // 41000.
        QTest::newRow("fraction is the time of day") << "41000.75" << false << "01/04/2012";
        QTest::newRow("1 January 1900") << "1" << false << "01/01/1900";
        // 1900 was not a leap year, yet serial 60 maps to 29/02/1900. So 59 is 28 February, 60 is
        // that fictitious day, and 61 is 1 March.
        QTest::newRow("before the fictitious leap day") << "59" << false << "28/02/1900";
        QTest::newRow("the fictitious 29 February 1900") << "60" << false << "29/02/1900";
        QTest::newRow("after it") << "61" << false << "01/03/1900";
        QTest::newRow("1904 system") << "0" << true << "01/01/1904";
        // In the 1904 system, serial 0 is 01/01/1904 and every date has a serial 1462 lower. So
        // 39538 gives 01/04/2012, just as 41000 does in the 1900 system.
        QTest::newRow("1904 shifts by 1462 days")
            << QString::number(41000 - 1462) << true << "01/04/2012";
        // A negative or non-numeric serial gives an empty string instead of a date.
        QTest::newRow("negative is no date") << "-1" << false << "";
        QTest::newRow("text is no date") << "abc" << false << "";
    }
    void serialToDate() {
        QFETCH(QString, serial);
        QFETCH(bool, date1904);
        QFETCH(QString, date);
        QCOMPARE(XlsxReader::serialToDate(serial, date1904), date);
    }

    void dateFormats_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isDate");
        // Built-in ids arrive with an empty code, so the id alone decides: 14 is a date, while 20
        // and 0 are not. Custom ids, 164 and up here, are judged by their code.
        QTest::newRow("built-in short date") << 14 << "" << true;
        QTest::newRow("built-in time only") << 20 << "" << false;
        QTest::newRow("general") << 0 << "" << false;
        QTest::newRow("custom dd/mm/yyyy") << 164 << "dd/mm/yyyy" << true;
        // Backslash-escaped separators, a bracketed locale prefix and a trailing ;@ section still
        // leave the y, m and d letters that make the code a date.
        QTest::newRow("escaped separators") << 165 << "yyyy\\-mm\\-dd" << true;
        QTest::newRow("locale prefix") << 166 << "[$-409]d\\ mmmm\\ yyyy;@" << true;
        // A bracketed hours field is a duration and is not treated as a date.
        QTest::newRow("duration") << 167 << "[hh]:mm:ss" << false;
        // Letters inside double quotes are literal text, and the E of a scientific format is an
        // exponent. Neither makes the code a date.
        QTest::newRow("quoted letters") << 168 << "0.00\" days\"" << false;
        QTest::newRow("scientific") << 169 << "0.00E+00" << false;
    }
    void dateFormats() {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, isDate);
        QCOMPARE(XlsxReader::isDateFormat(id, code), isDate);
    }

    void wildWorkbooks_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        // Each row gives a fixture, a sheet (empty for the first sheet), a 1-based row number and
        // that row's tab-joined text. When cells lack an r attribute, they are placed by their
        // order, so row 3 yields ten values starting at column A.
        QTest::newRow("cells without r") << "no-cell-refs-2.xlsx"
                                         << "" << 3 << "1\t2\t3\t4\t5\t6\t7\t8\t9\t10";
        QTest::newRow("rows without r") << "no-cell-refs.xlsx"
                                        << "" << 1 << "String Value 32";
        // Packages whose parts lie outside the usual folders are found by following the
        // relationships in _rels.
        QTest::newRow("workbook found through _rels") << "parts-at-package-root.xlsx"
                                                      << "" << 1 << "ARREST BOOKINGS for 01/30/17";
        QTest::newRow("prefixed relationship id") << "nonstandard-rel-prefix.xlsx"
                                                  << "" << 2 << "1\t3";
        QTest::newRow("x: prefixed elements")
            << "x-prefixed-elements.xlsx"
            << "SylkTest" << 1 << "Test String 1\t1\t5\t\tA\tE\t\t6\t\tAE";
        QTest::newRow("capitalised part name") << "capitalised-shared-strings-part.xlsx"
                                               << "" << 1 << "Hello";
        // Entry names written with backslashes still resolve. The run of tabs shows that the empty
        // cells before the last value are kept.
        QTest::newRow("backslash entry names") << "backslash-entry-names-2.xlsx"
                                               << "" << 2
                                               << "184323\tmail_SPDR35Removal_title_032023\tDev "
                                                  "Update\t\t\t\t\t\t\t開発チームアップデート";
        QTest::newRow("strict OOXML") << "strict-ooxml-2.xlsx"
                                      << "Sheet1" << 1 << "test\t\t1";
        // Workbooks flagged for the 1904 system convert their serials from that base, as the
        // serialToDate rows show.
        QTest::newRow("1904 dates (LibreOffice)") << "date1904-libreoffice.xlsx"
                                                  << "" << 1 << "01/01/2021\t15";
        QTest::newRow("1904 dates (Excel)") << "date1904-excel.xlsx"
                                            << "" << 1 << "01/01/2022\t31/12/2021";
        // Serials before the fictitious leap day convert to their real date, matching the
        // serialToDate row for 59.
        QTest::newRow("serials before March 1900")
            << "dates-before-1900-03-01.xlsx"
            << "for_testing" << 4 << "28/02/1900\t1900-02-28 08:00:00\tTrue";
        // Cells of type d come out in the same day/month/year form as date serials.
        QTest::newRow("d cells") << "iso-date-cells.xlsx"
                                 << "" << 1 << "01/01/2021";
        // The exponent form stored in the file is expanded to all its digits, as in the
        // expandExponent row for lower case e.
        QTest::newRow("stream writer: d cells and exponent")
            << "stream-writer-d-cells.xlsx"
            << "" << 3 << "Float\t1.5\t0.3\t12345678900000000000000";
        QTest::newRow("booleans") << "stream-writer-d-cells.xlsx"
                                  << "" << 4 << "Boolean\tTrue\tFalse";
        QTest::newRow("inline CDATA") << "inline-string-cdata.xlsx"
                                      << "" << 1 << "Hello CDATA\tWorld";
        QTest::newRow("inline strings") << "inline-strings.xlsx"
                                        << "Sheet1" << 2 << "12\tA\t1st Inline String\t12";
        // A workbook with no shared-strings part is still read.
        QTest::newRow("no shared strings part") << "no-shared-strings-part.xlsx"
                                                << "" << 1 << "12/04/2006\t123";
        // An empty shared string keeps its column, so Alice and Active stay two columns apart.
        QTest::newRow("empty shared string") << "empty-shared-string.xlsx"
                                             << "" << 2 << "Alice\t\tActive";
        // Only the base text is kept; the phonetic runs add nothing to the cell.
        QTest::newRow("phonetic runs left out") << "phonetic-runs.xlsx"
                                                << "" << 1 << "課きく　毛こ";
        // Numbers keep the form written in the file and are not reformatted.
        QTest::newRow("google sheets numbers kept as written")
            << "google-sheets-export-2.xlsx"
            << "" << 3 << "4.9\t3\t1.4\t0.2\tsetosa";
        QTest::newRow("targets written /xl/...") << "web-app-export.xlsx"
                                                 << "" << 2 << "СПАРК - Список ";
        // A row that starts at column B gives an empty first field, so the line begins with a tab.
        QTest::newRow("missing first column") << "missing-first-column.xlsx"
                                              << "Sheet1" << 1 << "\t1";
        // 1.2010000000000001 keeps every digit, because input without an exponent passes through
        // unchanged.
        QTest::newRow("gnumeric keeps all digits")
            << "gnumeric-written.xlsx"
            << "" << 2
            << "123\tTest Contact Name\tTest Contact Number\tHello Address\tMy "
               "City\t1.5\t1\t1.2010000000000001\tNothing SPL\tNo Remarks\tMy Company?";
        QTest::newRow("wps") << "wps-written.xlsx"
                             << "" << 3 << "foo\tbar\t19/02/2014\t0.3";
        // A count attribute far larger than the real data does not cause a refusal; the rows that
        // exist are returned.
        QTest::newRow("huge declared count") << "attack-huge-declared-count.xlsx"
                                             << "" << 3 << "23\t24\t2\t1";
    }
    void wildWorkbooks() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(QString, expected);
        // A missing fixture skips the row instead of failing, so the suite still runs without the
        // shared folder.
        if (!QFile::exists(fixture(file)))
            QSKIP("the shared fixtures are not beside the project");
        const auto rows = readAll(fixture(file), sheet);
        // value() returns an empty string for a row that was not reported, so a missing row fails
        // with the expected text shown.
        QCOMPARE(rows.value(row), expected);
    }

    void refusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Each row pairs a fixture with a fragment that must appear in the XlsxError message.
        QTest::newRow("encrypted") << "password-protected.xlsx"
                                   << "encrypted";
        QTest::newRow("entity expansion") << "attack-entity-expansion.xlsx"
                                          << "document type";
        QTest::newRow("entity expansion 2") << "attack-entity-expansion-2.xlsx"
                                            << "document type";
        QTest::newRow("shared string amplification") << "attack-shared-string-amplification.xlsx"
                                                     << "32767";
        QTest::newRow("duplicate entries") << "attack-duplicate-entry-names.xlsx"
                                           << "two entries";
    }
    void refusals() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        if (!QFile::exists(fixture(file)))
            QSKIP("the shared fixtures are not beside the project");
        // If readAll returns normally, the test reaches QFAIL. Only XlsxError is caught, so any
        // other exception also leaves this slot.
        try {
            readAll(fixture(file));
            QFAIL("the workbook was read");
        } catch (const XlsxError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // Three failures are checked: a file that is not a ZIP, a ZIP cut to half its bytes, and a
    // sheet name the workbook does not contain. Each must throw XlsxError.
    void damagedFiles() {
        QTemporaryDir dir;
        const QString text = dir.filePath("text.xlsx");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a workbook");
        f.close();
        QVERIFY_THROWS_EXCEPTION(XlsxError, readAll(text));
        // A ZIP cut short.
        const QString good = dir.filePath("good.xlsx");
        {
            // The inner block ends before the file is read, so the writer's destructor has already
            // run.
            WorkbookWriter w(good);
            w.row(w.sheet("Eleve"), 0, {QString("a")});
        }
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();
        QFile cut(dir.filePath("cut.xlsx"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Keeping only the first half drops the end of the archive, where the ZIP central
        // directory lies, along with part of the data.
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        QVERIFY_THROWS_EXCEPTION(XlsxError, readAll(cut.fileName()));
        // The intact workbook opens without error, so the throw below can only come from the
        // unknown sheet name.
        XlsxReader reader(good);
        reader.open();
        QVERIFY_THROWS_EXCEPTION(
            XlsxError,
            reader.readSheet("Nope", [](qint64, const QVector<QString>&) { return true; }));
    }

    // One budget for the whole package: parts that each fit can still exceed it together.
    void inflateCap() {
        // Writes 2000 rows, then sums the uncompressed sizes of all entries with libzip. The goal
        // is a budget that fits the largest entry but not the whole package.
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        {
            WorkbookWriter w(path);
            auto* ws = w.sheet("Eleve");
            for (int r = 0; r < 2000; ++r)
                w.row(ws, r, {QString("row %1").arg(r), double(r)});
        }
        qint64 total = 0, largest = 0;
        {
            int err = 0;
            zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
            QVERIFY(z);
            for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
                zip_stat_t st;
                QCOMPARE(zip_stat_index(z, zip_uint64_t(i), 0, &st), 0);
                total += qint64(st.size);
                largest = std::max(largest, qint64(st.size));
            }
            // The archive was opened read-only, so zip_discard closes it without writing anything.
            zip_discard(z);
        }
        // If this failed, a budget of largest + 1 would admit the whole package, and the refusal
        // below would prove nothing.
        QVERIFY(total > largest + 1); // each part fits the budget below, the package does not
        // Reads the sheet with maxInflatedBytes set to the given budget and returns the number of
        // rows seen.
        auto read = [&](qint64 budget) {
            XlsxLimits limits;
            limits.maxInflatedBytes = budget;
            XlsxReader reader(path, limits);
            reader.open();
            qint64 rows = 0;
            reader.readSheet("Eleve", [&](qint64, const QVector<QString>&) {
                ++rows;
                return true;
            });
            return rows;
        };
        try {
            // largest + 1 admits any single entry on its own. A refusal therefore shows that sizes
            // are summed across parts.
            read(largest + 1);
            QFAIL("the budget was not applied to the package as a whole");
        } catch (const XlsxError& e) {
            QVERIFY2(e.message().contains("inflates beyond"), qPrintable(e.message()));
        }
        // A budget of exactly the total lets all 2000 rows through.
        QCOMPARE(read(total), 2000);
    }

    // Rows are written 0-based and read back 1-based: written row 1 is key 2.
    void writtenIdentifiersAndDates() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ids.xlsx");
        {
            WorkbookWriter w(path);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve"), QString("dateN")});
            // The number 123456789012.0 reads back without its .0, and the date-like string stays
            // exactly as written.
            w.row(ws, 1, {123456789012.0, QString("05/03/2014")});
            // Sixteen digits survive as a number. 41000 in a plain cell stays a number; only
            // dateCell below turns it into a date.
            w.row(ws, 2, {1234567890123456.0, 41000.0});
            // Seventeen digits are written as a string so that all of them are kept. The null
            // QVariant leaves column B empty, and the line has no trailing tab.
            w.row(ws, 3, {QString("12345678901234567"), QVariant()});
            w.row(ws, 4, {QString("1234567890123456789")});
            // dateCell writes serial 41000 with a date style into column B of row 4, and it reads
            // back as 01/04/2012.
            w.dateCell(ws, 4, 1, 41000.0);
            // Row 5 is never written, so key 6 is absent. Row 6 starts with an empty cell, which
            // gives a leading tab.
            w.row(ws, 6, {QVariant(), QString("x")});
        }
        const auto rows = readAll(path, "Eleve");
        QCOMPARE(rows.value(2), QStringLiteral("123456789012\t05/03/2014"));
        QCOMPARE(rows.value(3), QStringLiteral("1234567890123456\t41000"));
        QCOMPARE(rows.value(4), QStringLiteral("12345678901234567"));
        QCOMPARE(rows.value(5), QStringLiteral("1234567890123456789\t01/04/2012"));
        QVERIFY(!rows.contains(6)); // an empty row is not reported
        QCOMPARE(rows.value(7), QStringLiteral("\tx"));
        // Only the first columns when asked.
        QCOMPARE(readAll(path, "Eleve", 1).value(2), QStringLiteral("123456789012"));
    }

    // Every limit of the reader has its hostile file; each is refused with its own reason.
    void hostileFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // References that are not column letters followed by a row number, such as 0.25 or @, are
        // refused.
        QTest::newRow("empty cell without column after a value") << "cell-ref-no-column.xlsx"
                                                                 << "invalid reference";
        QTest::newRow("cell reference 0.25") << "cell-ref-fraction.xlsx"
                                             << "invalid reference";
        QTest::newRow("cell reference @") << "cell-ref-at-sign.xlsx"
                                          << "invalid reference";
        // The row number must be a whole number from 1 upward. The smallest int64, zero, and a
        // number containing a blank are each refused.
        QTest::newRow("row number -2^63") << "row-number-min-int64.xlsx"
                                          << "row has an invalid number";
        QTest::newRow("row number 0") << "row-number-zero.xlsx"
                                      << "row has an invalid number";
        QTest::newRow("row number with a blank") << "row-number-with-blank.xlsx"
                                                 << "row has an invalid number";
        // Each message carries its limit's number, so the reason fragment also checks which limit
        // fired.
        QTest::newRow("rows") << "limit-rows.xlsx"
                              << "more than 1048576 rows";
        QTest::newRow("characters of a value") << "limit-value-chars.xlsx"
                                               << "cell holds more than 32767 characters";
        QTest::newRow("characters of an inline string") << "limit-inline-chars.xlsx"
                                                        << "cell holds more than 32767 characters";
        QTest::newRow("characters of a shared string")
            << "limit-shared-string-chars.xlsx"
            << "shared string holds more than 32767 characters";
        QTest::newRow("shared strings") << "limit-shared-strings.xlsx"
                                        << "more than 1000000 entries";
        QTest::newRow("characters of all shared strings")
            << "limit-shared-chars-total.xlsx"
            << "shared-strings table holds more than 33554432 characters";
        QTest::newRow("sheets") << "limit-sheets.xlsx"
                                << "more than 10000 sheets";
        QTest::newRow("relationships") << "limit-relationships.xlsx"
                                       << "more than 100000 relationships";
        QTest::newRow("cell formats") << "limit-cell-formats.xlsx"
                                      << "more than 200000 cell formats";
        // These files are read with default limits, so 536870912 is the package budget in force
        // when no limits are passed.
        QTest::newRow("inflated bytes") << "limit-inflated-bytes.xlsx"
                                        << "inflates beyond 536870912 bytes";
        // An entry that inflates past the size it declares is refused at that declared size.
        QTest::newRow("part larger than it declares") << "limit-inflated-beyond-declared.xlsx"
                                                      << "inflates beyond the 1000 bytes";
        QTest::newRow("document type") << "limit-doctype.xlsx"
                                       << "document type";
        QTest::newRow("duplicate entries") << "limit-duplicate-entries.xlsx"
                                           << "two entries";
        // A compound file, the container used for encrypted workbooks, is refused with the same
        // encrypted reason.
        QTest::newRow("compound file") << "limit-compound-file.xlsx"
                                       << "encrypted";
    }
    void hostileFiles() {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // Unlike the wild fixtures, these files are kept with the sources, so a missing one fails
        // instead of skipping.
        QVERIFY2(QFile::exists(regression(file)), qPrintable(regression(file)));
        try {
            // Every file is read as sheet Eleve. A read that succeeds fails the test and reports
            // how many rows it got.
            const auto rows = readAll(regression(file), QStringLiteral("Eleve"));
            QFAIL(qPrintable(QStringLiteral("read %1 rows").arg(rows.size())));
        } catch (const XlsxError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // Every file of the regression folder, the fuzzers' findings among them, is read again:
    // each ends with its rows or a refusal, never with a fault of memory (the tests run under
    // AddressSanitizer).
    void regressionFilesReplay() {
        // Lists every regular file by name, skips the .py and .md files kept beside the workbooks,
        // and reads all sheets of each one.
        const QDir dir(regression(QString()));
        const QStringList files = dir.entryList(QDir::Files, QDir::Name);
        // Requiring at least 20 files stops a wrong folder path from passing with nothing
        // replayed.
        QVERIFY(files.size() >= 20);
        for (const QString& name : files) {
            if (name.endsWith(QLatin1String(".py")) || name.endsWith(QLatin1String(".md")))
                continue;
            // Any XlsxError is accepted. Only another exception type or a sanitizer report fails
            // the test.
            try {
                XlsxReader reader(dir.filePath(name));
                reader.open();
                for (const QString& sheet : reader.sheetNames())
                    reader.readSheet(sheet,
                                     [](qint64 row, const QVector<QString>&) { return row >= 0; });
            } catch (const XlsxError&) {
            }
        }
    }

    // The sheet's lean scanner gives the handler what expat gives it: the same rows over
    // well-formed XML of every kind a producer may write, also where a text, a reference or a
    // line end straddles two of the scanner's chunks.
    void leanScannerMatchesExpat_data() {
        // Each row is the XML of a sheet's rows, which writeRawWorkbook wraps into a workbook.
        QTest::addColumn<QByteArray>("rows");
        // Covers predefined entities and decimal and hex character references, including one
        // beyond the Basic Multilingual Plane, which needs a surrogate pair in QString. The str
        // cell holds tab and carriage-return references.
        QTest::newRow("entities and references")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&gt;&quot;"
                          "&apos;&#1605;&#x645;&#x1F600;&#65;</t></is></c>"
                          "<c r=\"B1\" t=\"str\"><v>&#x9;x&#13;</v></c></row>");
        QTest::newRow("CDATA") << QByteArray(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<x> & "
            "y]]>z</t></is></c></row>");
        // A comment that contains <row>, and a processing instruction that contains >, must be
        // skipped without opening any element.
        QTest::newRow("comments and processing instructions")
            << QByteArray("<!-- a <row> --><row r=\"1\"><?pi x > y?><c r=\"A1\"><!-- <c> -->"
                          "<v>5</v></c></row>");
        QTest::newRow("prefixes and single quotes")
            << QByteArray("<x:row r='1'><x:c r='A1' t='inlineStr'><x:is><x:t>p</x:t></x:is>"
                          "</x:c><x:c r='B1'><x:v>7</x:v></x:c></x:row>");
        // XML turns both CRLF and a lone CR into LF, and the two parsers must agree on the result.
        QTest::newRow("line ends") << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                                                 "a\r\nb\rc\nd\r</t></is></c></row>");
        QTest::newRow("blanks inside tags")
            << QByteArray("<row\n r = \"1\" ><c\tr=\"A1\"\r\n t=\"str\" ><v >x y</v ></c ></row >");
        QTest::newRow("self-closing and empty cells") << QByteArray(
            "<row r=\"1\"><c r=\"A1\"/><c r=\"B1\"><v/></c><c r=\"C1\" t=\"inlineStr\">"
            "<is><t/></is></c><c r=\"D1\"><v>1</v></c></row>");
        QTest::newRow("rich text and phonetic runs") << QByteArray(
            "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>a</t></r><r>"
            "<t xml:space=\"preserve\"> b</t></r><rPh sb=\"0\" eb=\"1\"><t>k</t></rPh>"
            "</is></c></row>");
        // The row number, the cell reference and the type are written as character references in
        // attributes, and so is a line feed inside t.
        QTest::newRow("references in attributes")
            << QByteArray("<row r=\"&#49;\"><c r=\"A&#49;\" t=\"&#115;tr\"><v>x</v></c>"
                          "<c r=\"B1\" t=\"s&#10;\"><v>y</v></c></row>");
        // Formula elements come before the cached v. Whatever each parser keeps from them, both
        // must keep the same.
        QTest::newRow("formulas and cached values")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><f>SUM(B1:C1)&amp;\"&lt;\"</f><v>3</v></c>"
                          "<c r=\"B1\" t=\"str\"><f>\"a\"</f><v>a</v></c></row>");
        // 3000 rows, each with entities, a CRLF inside the text and a comment, make the sheet span
        // several read chunks.
        QByteArray many;
        for (int r = 1; r <= 3000; ++r)
            many += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>بن&amp;"
                                   "محمد\r\n%1</t></is></c><c r=\"B%1\"><v>%1</v></c>"
                                   "<!-- %1 --></row>\r\n")
                        .arg(r)
                        .toUtf8();
        QTest::newRow("references and line ends across chunks") << many;
        // A text of references and line ends crosses the first chunk's end (64 KiB): with
        // padding of 0 to 8 bytes before it, the end falls on every byte of "ب&amp;\r\n".
        QByteArray dense;
        // Each repetition is 9 bytes: 2 for the UTF-8 letter, 5 for &amp; and 2 for CRLF. 4500
        // repetitions give 40500 bytes.
        for (int i = 0; i < 4500; ++i)
            dense += "\xD8\xA8&amp;\r\n";
        // After 30000 + pad bytes of x, the dense text runs from about byte 30000 to about 70500,
        // so byte 65536 falls inside it. Pads 0 to 8 move that byte across all 9 offsets of one
        // repetition.
        for (int pad = 0; pad < 9; ++pad)
            QTest::newRow(qPrintable(QStringLiteral("text across a chunk's end, pad %1").arg(pad)))
                << (QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>") +
                    QByteArray(30000 + pad, 'x') +
                    "</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>" + dense +
                    QByteArray("</t></is></c><c r=\"C1\"><v>2</v></c></row>"));
    }
    void leanScannerMatchesExpat() {
        QFETCH(QByteArray, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath("sheet.xlsx");
        // writeRawWorkbook stores the rows in a sheet named Eleve, as rowHandlerErrorPassesThrough
        // relies on.
        QVERIFY(writeRawWorkbook(path, rows));
        const QString lean = outcome(path, false);
        // The lean result must be rows, neither a refusal nor empty, before it is compared with
        // expat's result.
        QVERIFY2(!lean.startsWith(QLatin1String("refused")), qPrintable(lean));
        QVERIFY(!lean.isEmpty());
        QCOMPARE(lean, outcome(path, true));
    }

    // What expat refuses as damaged XML the lean scanner refuses too.
    void damagedSheetXmlRefused_data() {
        QTest::addColumn<QByteArray>("rows");
        // Each row breaks well-formedness in one way, and both parsers must refuse it with a
        // message starting "damaged XML".
        QTest::newRow("mismatched end tag")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</c></row>");
        QTest::newRow("element not closed") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c>");
        QTest::newRow("undefined entity")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&nbsp;</v></c></row>");
        // &#1; refers to a character that XML 1.0 does not allow.
        QTest::newRow("bad character reference")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>&#1;</v></c></row>");
        QTest::newRow("attribute without quotes") << QByteArray("<row r=1></row>");
        QTest::newRow("'<' in an attribute") << QByteArray("<row r=\"<1\"></row>");
        // Attributes need whitespace between them, so a t right after the closing quote is
        // malformed.
        QTest::newRow("attributes run together")
            << QByteArray("<row r=\"1\"><c r=\"A1\"t=\"str\"><v>x</v></c></row>");
        QTest::newRow("tag without a name") << QByteArray("<row r=\"1\">< c/></row>");
        QTest::newRow("unclosed comment") << QByteArray("<row r=\"1\"><!-- </row>");
        QTest::newRow("end tag cut") << QByteArray("<row r=\"1\"></row");
    }
    void damagedSheetXmlRefused() {
        QFETCH(QByteArray, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath("sheet.xlsx");
        QVERIFY(writeRawWorkbook(path, rows));
        const QString lean = outcome(path, false);
        QVERIFY2(lean.startsWith(QLatin1String("refused: damaged XML")), qPrintable(lean));
        QVERIFY(outcome(path, true).startsWith(QLatin1String("refused: damaged XML")));
    }

    // The wild workbooks and the regression files give the same rows, or the same refusal,
    // through both.
    void leanScannerMatchesExpatOnFiles() {
        // Collects every .xlsx file of both folders. If the fixture folder is absent, its listing
        // is empty and the 20-file floor rests on the regression folder.
        QStringList files;
        const QDir regressions(regression(QString()));
        for (const QString& name : regressions.entryList({"*.xlsx"}, QDir::Files, QDir::Name))
            files.append(regressions.filePath(name));
        const QDir wild(fixture(QString()));
        for (const QString& name : wild.entryList({"*.xlsx"}, QDir::Files, QDir::Name))
            files.append(wild.filePath(name));
        QVERIFY(files.size() >= 20);
        for (const QString& file : files) {
            const QString lean = outcome(file, false);
            const QString expat = outcome(file, true);
            // The two word their reasons for damaged XML apart; every other outcome is the same.
            const bool leanDamaged = lean.startsWith(QLatin1String("refused: damaged XML"));
            const bool expatDamaged = expat.startsWith(QLatin1String("refused: damaged XML"));
            const QString both = file + "\n" + lean.left(300) + "\n" + expat.left(300);
            // Both must agree on whether the file is damaged XML. Otherwise the rows or refusal
            // texts must match exactly; the failure message shows the first 300 characters of
            // each.
            QVERIFY2(leanDamaged == expatDamaged, qPrintable(both));
            if (!leanDamaged)
                QVERIFY2(lean == expat, qPrintable(both));
        }
    }

    // A cell between two rows belongs to neither; a cell refused after a value stores nothing.
    void cellsStayInTheirRow() {
        const auto rows = readAll(regression("cell-between-rows.xlsx"));
        // The expected map has only keys 1 and 2, so the stray cell adds no row. In row 2 the
        // value lands in column C, behind two empty cells.
        QCOMPARE(rows, (QMap<qint64, QString>{{1, "1"}, {2, "\t\t3"}}));
    }

    // Numbers some producers write with ".0": whole numbers, date serials made dates.
    void wholeNumbersWithZeroFraction() {
        QTemporaryDir dir;
        const QString path = dir.filePath("zeros.xlsx");
        QVERIFY(writeRawWorkbook(path, R"(<row r="1"><c r="A1"><v>188127406166123456.0</v></c>)"
                                       R"(<c r="B1"><v>41000.0</v></c><c r="C1"><v>3.0</v></c>)"
                                       R"(<c r="D1"><v>2.50</v></c></row>)"));
        // The .0 is dropped from every whole number, including the 18-digit one and 41000, which
        // stays a serial because its cell has no date style. 2.50 keeps its trailing zero because
        // its fraction is not all zeros.
        QCOMPARE(readAll(path).value(1), QStringLiteral("188127406166123456\t41000\t3\t2.50"));
    }

    // An error thrown by the row handler reaches the caller whole, and the parser is freed
    // (the leak check of the sanitizer build sees it otherwise).
    void rowHandlerErrorPassesThrough() {
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.xlsx");
        QVERIFY(writeRawWorkbook(path, R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                       R"(<row r="2"><c r="A2"><v>2</v></c></row>)"));
        XlsxReader reader(path);
        reader.open();
        int calls = 0;
        // The handler throws on its first call. calls stays at 1, which shows that row 2 never
        // reaches the handler after the throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 reader.readSheet("Eleve", [&](qint64, const QVector<QString>&) {
                                     ++calls;
                                     throw std::runtime_error("refused");
                                     // This unreachable return gives the lambda a bool return
                                     // type; with only the throw, the type would be deduced as
                                     // void.
                                     return true;
                                 }));
        QCOMPARE(calls, 1);
    }
};

// Runs the tests without a GUI application object. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
