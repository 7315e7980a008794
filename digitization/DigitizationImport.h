#pragma once

#include "data/Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace zarvik {

class DataSet;
class Tdm;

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

    // Appends the rows to the (open) data set; returns how many. Rows with no value at all are
    // passed over. Throws XlsxError or DatabaseError.
    int execute(DataSet* target);
};

// The identifier as a whole number in plain decimal digits: no sign when positive, no
// separators, no exponent, no leading zeros; a fraction is rounded half away from zero.
// Exact on the digits, never through a floating-point number. Throws std::invalid_argument.
QString normalisedIdentifier(const QString& text);

// A whole number of days as a date d days after 30 December 1899, as dd/MM/yyyy; the text
// itself when it is not a whole number.
QString dateFromSerial(const QString& text);

// n * 100 / divisor rounded to the nearest whole number, halves to the even neighbour.
int percentHalfEven(qint64 n, qint64 divisor);

// The import of the digitization workbook into the table rakmana, with its post-import pass.
class DigitizationImport {
public:
    explicit DigitizationImport(Tdm& module) : m_dm(module) {}

    std::function<void(int percent)> onProgress;       // the bar and its label; the window repaints
    std::function<void(bool attached)> onGridAttached; // the grid is detached during the pass

    struct Result {
        int rowCount = 0; // rows the table holds after the import, old and new
        int refused = 0;  // rows the database refused when the changes were applied
    };
    // Runs the import of fileName. Throws ImportError; nothing of a failed import stays in the
    // cache or reaches the database.
    Result run(const QString& fileName);

    static QString successText(const Result& r);
    // The reason a failed import gives the clerk, in Arabic, whatever layer failed.
    static QString reason(const Error& e);

    // The filter the open dialog starts on: the workbooks the import can read.
    static constexpr const char* kWorkbookFilter = "*.xlsx";

private:
    Tdm& m_dm;
};

class ImportError : public Error {
public:
    using Error::Error;
};

} // namespace zarvik
