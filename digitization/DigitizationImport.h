#pragma once

#include "data/Error.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace zarvik {

class DataSet;
class Tdm;

// A workbook row that the import did not store: its row number in the workbook (1-based, as
// the spreadsheet shows it) and the reason, in Arabic.
struct RefusedRow {
    qint64 row = 0;
    QString reason;
};

// Reads a workbook's sheet into a data set: each row from the first unskipped line on becomes
// a new row, cells mapped by column to fields. Stands in for the data module's import component.
class SpreadsheetImport {
public:
    QString fileName;
    QString sheetName = QStringLiteral("Eleve");
    int skipLines = 1;
    // Field names of columns A, B, C, ...
    QStringList map{QStringLiteral("ideleve"),     QStringLiteral("nom"),
                    QStringLiteral("prenom"),      QStringLiteral("gender"),
                    QStringLiteral("dateN"),       QStringLiteral("jugment"),
                    QStringLiteral("type_numact"), QStringLiteral("annee_insc_naiss"),
                    QStringLiteral("numact"),      QStringLiteral("lieuN"),
                    QStringLiteral("niveau"),      QStringLiteral("class"),
                    QStringLiteral("Filiere"),     QStringLiteral("numk"),
                    QStringLiteral("annee_isncp")};
    // How cell values become text (the reader keeps numbers as written and dates as dd/MM/yyyy).
    QString decimalSeparator = QStringLiteral(".");
    QString thousandSeparator = QString(QChar(0x00A0));
    QString dateSeparator = QStringLiteral("/");
    QString timeSeparator = QStringLiteral(":");
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longDateFormat = QStringLiteral("dddd d MMMM yyyy");
    QString shortTimeFormat = QStringLiteral("hh:mm");
    QString longTimeFormat = QStringLiteral("hh:mm:ss");
    QString booleanTrue = QStringLiteral("True");
    QString booleanFalse = QStringLiteral("False");
    QString nullValue = QStringLiteral("Null");
    QString errorLogFileName = QStringLiteral("error.log");

    // Decides whether a row may be stored: the reason it may not, or an empty text. Runs before
    // the row reaches the data set.
    std::function<QString(qint64 row, const QVector<QString>& cells)> rowCheck;
    // Set by rowCheck to end the reading at the row it was given.
    bool stop = false;
    // Told while the workbook is read: bytes of the sheet read so far and in all.
    std::function<void(qint64 done, qint64 total)> onRead;

    // Appends the rows to the (open) data set; returns how many. Rows with no value at all are
    // passed over; refused rows are listed in `refused`, not appended. Throws XlsxError or
    // DatabaseError.
    int execute(DataSet* target);
    QList<RefusedRow> refused;
};

// The identifier as a whole number in plain decimal digits: no sign when positive, no
// separators, no exponent, no leading zeros; a fraction is rounded half away from zero.
// Exact on the digits, never through a floating-point number. Throws std::invalid_argument.
QString normalisedIdentifier(const QString& text);

// A whole number of days as a date d days after 30 December 1899, as dd/MM/yyyy; the text
// itself when it is not a whole number.
QString dateFromSerial(const QString& text);

// A birth date as the import stores it: a serial as dateFromSerial; a date written as text with
// a time part ("05/03/2016 00:00:00") or in ISO form ("2016-03-05", "2016-03-05T00:00:00") as
// dd/MM/yyyy; any other text as it is.
QString normalisedDate(const QString& text);

// n * 100 / divisor rounded to the nearest whole number, halves to the even neighbour.
int percentHalfEven(qint64 n, qint64 divisor);

// The import of the digitization workbook into the table rakmana, with its post-import pass.
class DigitizationImport {
public:
    explicit DigitizationImport(Tdm& module) : m_dm(module) {}

    std::function<void(int percent)> onProgress;       // the bar and its label; the window repaints
    std::function<void(bool attached)> onGridAttached; // the grid is detached during the pass
    // Told while the workbook is read, with the share read so far (0 to 100).
    std::function<void(int percent)> onReadProgress;

    struct Result {
        int rowCount = 0;          // rows the table holds after the import, old and new
        QList<RefusedRow> refused; // workbook rows not stored, in workbook order
        int refusedByDatabase = 0; // rows the database refused when the changes were applied
        QString errorFile;         // the list of refused rows, beside the database
        QString errorFileProblem;  // why the list could not be written, if it could not
        int refusedCount() const { return int(refused.size()) + refusedByDatabase; }
    };
    // Runs the import of fileName. Throws ImportError; nothing of a failed import stays in the
    // cache or reaches the database.
    Result run(const QString& fileName);

    // The end-of-import message: the count, and what was not stored and why.
    static QString successText(const Result& r);
    // How many refused rows the message names; the file holds them all.
    static constexpr int kListedInMessage = 10;
    static constexpr const char* kErrorFileName = "import-errors.txt";
    // The reason a failed import gives the clerk, in Arabic, whatever layer failed.
    static QString reason(const Error& e);

    // The filter the open dialog starts on: the workbooks the import can read.
    static constexpr const char* kWorkbookFilter = "*.xlsx";

    // One refused row as the message and the file name it: "الصف 14: رقم التعريف فارغ".
    static QString refusedLine(const RefusedRow& row);
    // Why a workbook row cannot be stored whole in the table, or an empty text: no identifier,
    // one that is not a whole number or is wider than its column, a value wider than its field.
    // fatal, when given, is set for a row whose identifier is missing or not a number: such a
    // row fails the whole import rather than being refused alone.
    static QString rowRefusal(const QVector<QString>& cells, const DataSet& table,
                              const QStringList& map, bool* fatal = nullptr);

private:
    // The list of refused rows, beside the database, replaced by each import.
    void writeErrorFile(Result& r, const QString& workbook) const;
    Tdm& m_dm;
};

class ImportError : public Error {
public:
    using Error::Error;
};

} // namespace zarvik
