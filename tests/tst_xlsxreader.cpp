#include "WorkbookWriter.h"
#include "workbook/XlsxReader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvik;
using namespace zarvik::test;

namespace {

QString fixture(const QString& name) {
    const QString dir =
        qEnvironmentVariable("ZARVIK_FIXTURES", QStringLiteral("../shared/fixtures")) +
        "/xlsx-wild/";
    return dir + name;
}

// The sheet's rows as tab-joined lines, keyed by 1-based row number.
QMap<qint64, QString> readAll(const QString& path, const QString& sheet = QString(),
                              int maxColumns = 16384) {
    XlsxReader reader(path);
    reader.open();
    QMap<qint64, QString> rows;
    reader.readSheet(
        sheet.isEmpty() ? reader.sheetNames().first() : sheet,
        [&](qint64 r, const QVector<QString>& cells) {
            rows.insert(r + 1, QStringList(cells.begin(), cells.end()).join(QLatin1Char('\t')));
            return true;
        },
        maxColumns);
    return rows;
}

} // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT
private slots:
    void expandExponent_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("18 digits from 12 significant") << "1.88127406166E+017"
                                                       << "188127406166000000";
        QTest::newRow("lower case e, no sign") << "1.23456789e22"
                                               << "12345678900000000000000";
        QTest::newRow("all digits kept") << "1.8812740616612345E+17"
                                         << "188127406166123450";
        QTest::newRow("point inside the digits") << "1.2345E+2"
                                                 << "123.45";
        QTest::newRow("negative exponent") << "1.5E-3"
                                           << "0.0015";
        QTest::newRow("negative number") << "-2.5E+1"
                                         << "-25";
        QTest::newRow("trailing zeros of fraction dropped") << "1.50E+1"
                                                            << "15";
        QTest::newRow("plain number untouched") << "188127406166123456"
                                                << "188127406166123456";
        QTest::newRow("decimal untouched") << "1.2010000000000001"
                                           << "1.2010000000000001";
        QTest::newRow("not a number untouched") << "E+5"
                                                << "E+5";
    }
    void expandExponent() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(XlsxReader::expandExponent(in), out);
    }

    void serialToDate_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QString>("date");
        QTest::newRow("41000") << "41000" << false << "01/04/2012";
        QTest::newRow("fraction is the time of day") << "41000.75" << false << "01/04/2012";
        QTest::newRow("1 January 1900") << "1" << false << "01/01/1900";
        QTest::newRow("before the fictitious leap day") << "59" << false << "28/02/1900";
        QTest::newRow("the fictitious 29 February 1900") << "60" << false << "29/02/1900";
        QTest::newRow("after it") << "61" << false << "01/03/1900";
        QTest::newRow("1904 system") << "0" << true << "01/01/1904";
        QTest::newRow("1904 shifts by 1462 days")
            << QString::number(41000 - 1462) << true << "01/04/2012";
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
        QTest::newRow("built-in short date") << 14 << "" << true;
        QTest::newRow("built-in time only") << 20 << "" << false;
        QTest::newRow("general") << 0 << "" << false;
        QTest::newRow("custom dd/mm/yyyy") << 164 << "dd/mm/yyyy" << true;
        QTest::newRow("escaped separators") << 165 << "yyyy\\-mm\\-dd" << true;
        QTest::newRow("locale prefix") << 166 << "[$-409]d\\ mmmm\\ yyyy;@" << true;
        QTest::newRow("duration") << 167 << "[hh]:mm:ss" << false;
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
        QTest::newRow("cells without r") << "no-cell-refs-2.xlsx"
                                         << "" << 3 << "1\t2\t3\t4\t5\t6\t7\t8\t9\t10";
        QTest::newRow("rows without r") << "no-cell-refs.xlsx"
                                        << "" << 1 << "String Value 32";
        QTest::newRow("workbook found through _rels") << "parts-at-package-root.xlsx"
                                                      << "" << 1 << "ARREST BOOKINGS for 01/30/17";
        QTest::newRow("prefixed relationship id") << "nonstandard-rel-prefix.xlsx"
                                                  << "" << 2 << "1\t3";
        QTest::newRow("x: prefixed elements")
            << "x-prefixed-elements.xlsx"
            << "SylkTest" << 1 << "Test String 1\t1\t5\t\tA\tE\t\t6\t\tAE";
        QTest::newRow("capitalised part name") << "capitalised-shared-strings-part.xlsx"
                                               << "" << 1 << "Hello";
        QTest::newRow("backslash entry names") << "backslash-entry-names-2.xlsx"
                                               << "" << 2
                                               << "184323\tmail_SPDR35Removal_title_032023\tDev "
                                                  "Update\t\t\t\t\t\t\t開発チームアップデート";
        QTest::newRow("strict OOXML") << "strict-ooxml-2.xlsx"
                                      << "Sheet1" << 1 << "test\t\t1";
        QTest::newRow("1904 dates (LibreOffice)") << "date1904-libreoffice.xlsx"
                                                  << "" << 1 << "01/01/2021\t15";
        QTest::newRow("1904 dates (Excel)") << "date1904-excel.xlsx"
                                            << "" << 1 << "01/01/2022\t31/12/2021";
        QTest::newRow("serials before March 1900")
            << "dates-before-1900-03-01.xlsx"
            << "for_testing" << 4 << "28/02/1900\t1900-02-28 08:00:00\tTrue";
        QTest::newRow("d cells") << "iso-date-cells.xlsx"
                                 << "" << 1 << "01/01/2021";
        QTest::newRow("stream writer: d cells and exponent")
            << "stream-writer-d-cells.xlsx"
            << "" << 3 << "Float\t1.5\t0.3\t12345678900000000000000";
        QTest::newRow("booleans") << "stream-writer-d-cells.xlsx"
                                  << "" << 4 << "Boolean\tTrue\tFalse";
        QTest::newRow("inline CDATA") << "inline-string-cdata.xlsx"
                                      << "" << 1 << "Hello CDATA\tWorld";
        QTest::newRow("inline strings") << "inline-strings.xlsx"
                                        << "Sheet1" << 2 << "12\tA\t1st Inline String\t12";
        QTest::newRow("no shared strings part") << "no-shared-strings-part.xlsx"
                                                << "" << 1 << "12/04/2006\t123";
        QTest::newRow("empty shared string") << "empty-shared-string.xlsx"
                                             << "" << 2 << "Alice\t\tActive";
        QTest::newRow("phonetic runs left out") << "phonetic-runs.xlsx"
                                                << "" << 1 << "課きく　毛こ";
        QTest::newRow("google sheets numbers kept as written")
            << "google-sheets-export-2.xlsx"
            << "" << 3 << "4.9\t3.0\t1.4\t0.2\tsetosa";
        QTest::newRow("targets written /xl/...") << "web-app-export.xlsx"
                                                 << "" << 2 << "СПАРК - Список ";
        QTest::newRow("missing first column") << "missing-first-column.xlsx"
                                              << "Sheet1" << 1 << "\t1";
        QTest::newRow("gnumeric keeps all digits")
            << "gnumeric-written.xlsx"
            << "" << 2
            << "123\tTest Contact Name\tTest Contact Number\tHello Address\tMy "
               "City\t1.5\t1\t1.2010000000000001\tNothing SPL\tNo Remarks\tMy Company?";
        QTest::newRow("wps") << "wps-written.xlsx"
                             << "" << 3 << "foo\tbar\t19/02/2014\t0.3";
        QTest::newRow("huge declared count") << "attack-huge-declared-count.xlsx"
                                             << "" << 3 << "23\t24\t2\t1";
    }
    void wildWorkbooks() {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(QString, expected);
        if (!QFile::exists(fixture(file)))
            QSKIP("the shared fixtures are not beside the project");
        const auto rows = readAll(fixture(file), sheet);
        QCOMPARE(rows.value(row), expected);
    }

    void refusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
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
        try {
            readAll(fixture(file));
            QFAIL("the workbook was read");
        } catch (const XlsxError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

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
            WorkbookWriter w(good);
            w.row(w.sheet("Eleve"), 0, {QString("a")});
        }
        QFile g(good);
        QVERIFY(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();
        QFile cut(dir.filePath("cut.xlsx"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        cut.close();
        QVERIFY_THROWS_EXCEPTION(XlsxError, readAll(cut.fileName()));
        XlsxReader reader(good);
        reader.open();
        QVERIFY_THROWS_EXCEPTION(
            XlsxError,
            reader.readSheet("Nope", [](qint64, const QVector<QString>&) { return true; }));
    }

    void inflateCap() {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        {
            WorkbookWriter w(path);
            auto* ws = w.sheet("Eleve");
            for (int r = 0; r < 2000; ++r)
                w.row(ws, r, {QString("row %1").arg(r), double(r)});
        }
        XlsxLimits limits;
        limits.maxPartBytes = 20000;
        XlsxReader reader(path, limits);
        reader.open();
        try {
            reader.readSheet("Eleve", [](qint64, const QVector<QString>&) { return true; });
            QFAIL("the cap was not applied");
        } catch (const XlsxError& e) {
            QVERIFY2(e.message().contains("inflates beyond"), qPrintable(e.message()));
        }
    }

    void writtenIdentifiersAndDates() {
        QTemporaryDir dir;
        const QString path = dir.filePath("ids.xlsx");
        {
            WorkbookWriter w(path);
            auto* ws = w.sheet("Eleve");
            w.row(ws, 0, {QString("ideleve"), QString("dateN")});
            w.row(ws, 1, {123456789012.0, QString("05/03/2014")});
            w.row(ws, 2, {1234567890123456.0, 41000.0});
            w.row(ws, 3, {QString("12345678901234567"), QVariant()});
            w.row(ws, 4, {QString("1234567890123456789")});
            w.dateCell(ws, 4, 1, 41000.0);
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
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
