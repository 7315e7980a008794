#pragma once

#include "controls/DBGrid.h"
#include "data/Error.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace zarvik {

class DataSet;
class FileDialog;

class ExportError : public Error {
public:
    using Error::Error;
};

// The register grid's twelve columns in order, with their titles, title alignments and
// widths: the grid shows them and the export writes them.
const QList<GridColumn>& registerGridColumns();

// The name a confirmed save dialog gives the export: ".XLSX" is appended when the file name
// (its last path segment) has no extension.
QString excelFileName(const QString& chosen);

// The register's export to an Excel workbook: the columns it writes and the file name it keeps
// from one export to the next until the program ends.
class ExcelExport {
public:
    // progress(rows written, rows to write); returning false cancels the export.
    using Progress = std::function<bool(int done, int total)>;

    QList<GridColumn> columns = registerGridColumns();
    QString fileName;

    // Writes one sheet, right to left: the columns' titles as the first row, then one row per
    // row of the data set that passes its filter, in its sort order (a new row not yet stored
    // is left out). Integer fields are numbers, text fields text (identifiers keep every
    // digit), null fields empty cells. The workbook is written beside the target under a
    // temporary name and renamed over it at the end, so a cancelled or failed export leaves
    // no partial file and an existing file whole. Returns false when cancelled; throws
    // ExportError with the library's or the system's own text.
    bool write(const DataSet& data, const QString& target, const Progress& progress = {}) const;

    // The export command: the save dialog (a cancelled dialog exports nothing), then the
    // export under a progress window "Exporting..." with a cancel button and the busy cursor,
    // with the data set's controls kept from following. A failure is shown in an information
    // box with its text. Returns true when a workbook was written.
    bool execute(DataSet& data, FileDialog& dialog, QWidget* parent = nullptr);
};

} // namespace zarvik
