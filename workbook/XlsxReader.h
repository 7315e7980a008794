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

// A workbook that cannot be read, with a reason a clerk can act on.
class XlsxError : public Error {
public:
    using Error::Error;
};

// Reads the sheets of an .xlsx workbook as text, streaming one row at a time. Only the shared
// strings are kept in memory. Numbers keep the exact text the file holds (exponent forms
// expanded); numbers in date-formatted cells become dd/MM/yyyy.
struct XlsxLimits {
    qint64 maxPartBytes = 512LL * 1024 * 1024; // inflated bytes per part
    int maxCellChars = 32767;
    qint64 maxRows = 1048576;
};

class XlsxReader {
public:
    using Limits = XlsxLimits;

    // Called for each row that holds at least one cell: the row's 0-based index and its cells
    // by 0-based column (missing cells empty). Return false to stop reading.
    using RowHandler = std::function<bool(qint64 row, const QVector<QString>& cells)>;

    explicit XlsxReader(const QString& path, Limits limits = Limits());
    ~XlsxReader();
    XlsxReader(const XlsxReader&) = delete;
    XlsxReader& operator=(const XlsxReader&) = delete;

    void open(); // throws XlsxError
    QStringList sheetNames() const;
    bool date1904() const;
    // Streams the named sheet (name compared exactly); columns past maxColumns are dropped.
    void readSheet(const QString& name, const RowHandler& onRow, int maxColumns = 16384);
    // Whether the named sheet is laid out right to left (its first sheet view says so).
    bool sheetRightToLeft(const QString& name);

    // Helpers, public for their own tests.
    static QString expandExponent(const QString& number);              // "1.5E+3" -> "1500"
    static QString serialToDate(const QString& serial, bool date1904); // empty when not a date
    static bool isDateFormat(int numFmtId, const QString& formatCode);
    static int columnIndex(QStringView cellRef); // "AB12" -> 27; -1 when malformed

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace zarvik
