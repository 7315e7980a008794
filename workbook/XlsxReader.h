#pragma once

#include "data/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

namespace zarvik {

// A workbook that cannot be read, with a reason a clerk can act on and its kind, so that a
// window can tell the reason in its own language.
class XlsxError : public Error {
public:
    enum class Kind {
        Damaged,     // a part is missing, damaged or beyond the reader's limits
        CannotOpen,  // the file cannot be opened for reading
        Encrypted,   // a compound file: protected by a password, or the old .xls format
        NotWorkbook, // not an .xlsx package at all
        NoSheet,     // the sheet asked for is not in the workbook
    };
    explicit XlsxError(QString message, Kind kind = Kind::Damaged)
        : Error(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Reads the sheets of an .xlsx workbook as text, streaming one row at a time. Only the shared
// strings are kept in memory. Numbers keep the exact text the file holds (exponent forms
// expanded); numbers in date-formatted cells become dd/MM/yyyy.
// What the reader accepts before it refuses a workbook. The counts are generous beside real
// workbooks (Excel itself stops at 64,000 cell formats and a school's file holds a few thousand
// pupils) yet keep a small hostile package from filling the memory.
struct XlsxLimits {
    qint64 maxInflatedBytes = 512LL * 1024 * 1024; // bytes inflated over the whole package
    int maxCellChars = 32767;
    qint64 maxRows = 1048576;
    int maxSheets = 10000;
    int maxRelationships = 100000;      // per relationships part
    int maxCellFormats = 200000;        // <xf> and <numFmt> elements of the styles part
    int maxSharedStrings = 1000000;     // entries of the shared-strings table
    qint64 maxSharedChars = 32LL << 20; // characters of the shared-strings table, all entries
};

class XlsxReader {
public:
    using Limits = XlsxLimits;

    // Called for each row that holds at least one cell: the row's 0-based index and its cells
    // by 0-based column (missing cells empty). Return false to stop reading.
    using RowHandler = std::function<bool(qint64 row, const QVector<QString>& cells)>;
    // Told after each inflated chunk of the sheet: bytes of its XML so far and in all (0 when
    // the package does not say).
    using ProgressHandler = std::function<void(qint64 done, qint64 total)>;

    explicit XlsxReader(const QString& path, Limits limits = Limits());
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    void open(); // throws XlsxError
    QStringList sheetNames() const;
    bool date1904() const;
    // Streams the named sheet (name compared exactly); columns past maxColumns are dropped.
    void readSheet(const QString& name, const RowHandler& onRow, int maxColumns = 16384);
    void setSheetProgress(ProgressHandler progress);
    // A sheet's XML is read by a lean scanner of its own (UTF-8 sheets) or by expat (other
    // encodings). Tests and the fuzz targets set expat for every sheet to compare the two.
    void setExpatForSheets(bool on);
    // Whether the named sheet is laid out right to left (its first sheet view says so).
    bool sheetRightToLeft(const QString& name);

    // Helpers, public for their own tests.
    static QString expandExponent(const QString& number); // "1.5E+3" -> "1500"
    // The text of a numeric cell: exponent expanded, an all-zero fraction dropped ("3.0" -> "3").
    static QString plainNumber(const QString& number);
    static QString serialToDate(const QString& serial, bool date1904); // empty when not a date
    static bool isDateFormat(int numFmtId, const QString& formatCode);
    static int columnIndex(QStringView cellRef); // "AB12" -> 27; -1 when malformed

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zarvik
