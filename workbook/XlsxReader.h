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
