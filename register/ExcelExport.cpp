/*
 * Writes the register's rows to an xlsx workbook through libxlsxwriter and drives that export from
 * the save dialog. write looks up each column's field once and collects the rows to export. It
 * then streams them into a constant-memory worksheet inside a freshly created temporary file
 * beside the target, closes the workbook and replaces the target with it. The TemporaryFile and
 * Workbook guards clean up a half-done export on cancel or throw. execute picks the file name,
 * freezes the data set's controls, feeds a progress window from write's callback and turns any
 * Error into an information box.
 */
#include "register/ExcelExport.h"

#include "data/Connection.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "platform/DurableFile.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace zarvik {

// Built once on the first call and shared by reference: the grid's setColumns and ExcelExport's
// default columns both start from this list.
const QList<GridColumn>& registerGridColumns() {
    // Field, title, title alignment and width in the register's grid.
    const Qt::Alignment centred = Qt::AlignCenter;
    const Qt::Alignment reading = Qt::AlignLeading;
    static const QList<GridColumn> columns{
        {QStringLiteral("Num_Dosier"), QStringLiteral("رقم الملف"), centred, 90},
        {QStringLiteral("Nom_B"), QStringLiteral("اللقب"), centred, 130},
        {QStringLiteral("Prenom_B"), QStringLiteral("الإسم"), centred, 130},
        {QStringLiteral("DateN_B"), QStringLiteral("تاريخ الميلاد"), centred, 115},
        {QStringLiteral("numidscol"), QStringLiteral("رقم التعريف المدرسي"), centred, 180},
        {QStringLiteral("NomPer_B"), QStringLiteral("اسم ولقب الولي"), centred, 190},
        {QStringLiteral("Nomwassi"), QStringLiteral("لقب الوصي"), reading, 120},
        {QStringLiteral("Prenomwassi"), QStringLiteral("اسم الوصي"), reading, 120},
        {QStringLiteral("Numidwassi"), QStringLiteral("رقم التعريف الوطني"), reading, 190},
        {QStringLiteral("Num_ccp"), QStringLiteral("رقم الحساب البريدي"), centred, 170},
        {QStringLiteral("cleccp"), QStringLiteral("المفتاح"), reading, 70},
        {QStringLiteral("Remarque"), QStringLiteral("ملاحظات"), centred, 170},
    };
    return columns;
}

QString excelFileName(const QString& chosen) {
    // Only the last path segment is searched for a dot, so a dot in a folder name does not count:
    // "/d/a.b/list" becomes "/d/a.b/list.XLSX", while "list.csv" and ".list" stay as they are;
    // with no slash lastIndexOf gives -1 and the search starts at 0.
    const int slash = int(chosen.lastIndexOf(QLatin1Char('/')));
    if (chosen.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return chosen;
    return chosen + QStringLiteral(".XLSX");
}

namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A fresh file with a name of its own beside the target; created here, so that two exports
// never share it, and with the permissions a new file of the folder would get.
QString createTemporaryBeside(const QString& target) {
    const QFileInfo info(target);
    const QString base = info.absoluteDir().filePath(QLatin1Char('.') + info.fileName());
    // A new random name is tried only while the open failed because the name already exists, and
    // the loop gives up after the twenty-second try; any other failure throws at once.
    for (int attempt = 0;; ++attempt) {
        // Eight zero-padded hex digits of a random 32-bit value, so "/out/list.XLSX" gets a name
        // like "/out/.list.XLSX.00c0ffee.tmp".
        const QString name =
            base + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                 QLatin1Char('0'));
        QFile file(name);
        // NewOnly makes the open fail when the name exists, so each call claims its own file; it
        // is closed again when file goes out of scope, left empty for the library.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        if (!QFile::exists(name) || attempt > 20)
            throw ExportError(QStringLiteral("%1: %2").arg(target, file.errorString()));
    }
}

// Removes the temporary file unless it has been renamed over the target.
struct TemporaryFile {
    QString name;
    bool kept = false;
    ~TemporaryFile() {
        if (!kept)
            QFile::remove(name);
    }
};

// The workbook being written; closing writes the package.
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook() {
        if (book)
            workbook_close(book); // only after a failure already reported
    }
    // book is cleared before the close, so the destructor cannot close the same workbook a second
    // time.
    lxw_error close() {
        lxw_workbook* b = book;
        book = nullptr;
        return workbook_close(b);
    }
};

QString libraryText(lxw_error error, int systemError) {
    QString text = QString::fromUtf8(lxw_strerror(error));
    // Only the file and zip errors get the system's text appended, and only when errno was set.
    switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (systemError != 0)
            text += QStringLiteral(" (%1)").arg(systemText(systemError));
        break;
    default:
        break;
    }
    return text;
}

} // namespace

bool ExcelExport::write(const DataSet& data, const QString& target,
                        const Progress& progress) const {
    // The fields of the columns, looked up once; a column without its field stays empty.
    struct Column {
        int field = -1;
        bool number = false;
        QByteArray title;
    };
    QList<Column> cols;
    for (const GridColumn& c : columns) {
        Column col;
        col.title = c.title.toUtf8();
        if (const Field* f = data.findField(c.fieldName)) {
            col.field = f->index();
            col.number = f->dataType() == FieldType::Integer;
        }
        cols.append(col);
    }
    // Positions in the data set's current view, so the filter and sort order carry over; the
    // pending insert row is skipped.
    std::vector<int> rows;
    rows.reserve(size_t(data.viewCount()));
    for (int r = 0; r < data.viewCount(); ++r)
        if (!data.isInsertRow(r))
            rows.push_back(r);
    const int total = int(rows.size());

    TemporaryFile temporary{createTemporaryBeside(target)};
    const QByteArray temporaryName = platform::libraryPath(temporary.name);
    lxw_workbook_options options{};
    // In constant-memory mode a row is flushed once the next begins, so cells must go out row by
    // row in increasing order, as the loops below write them.
    options.constant_memory = LXW_TRUE;
    // Declared after temporary, so on a throw or a cancel the workbook is closed first and the
    // temporary file removed only afterwards.
    Workbook wb;
    // Cleared so that the errno read on failure belongs to this call.
    errno = 0;
    wb.book = workbook_new_opt(temporaryName.constData(), &options);
    lxw_worksheet* sheet = wb.book ? workbook_add_worksheet(wb.book, nullptr) : nullptr;
    // Without a workbook the failure is reported as an allocation error. With a workbook but no
    // sheet it is reported as a temporary-file error, which libraryText extends with errno's text
    // when set.
    if (!sheet)
        throw ExportError(QStringLiteral("%1: %2").arg(
            target,
            libraryText(wb.book ? LXW_ERROR_CREATING_TMPFILE : LXW_ERROR_MEMORY_MALLOC_FAILED,
                        errno)));
    worksheet_right_to_left(sheet);
    for (int c = 0; c < cols.size(); ++c) {
        const int size = cols[c].field >= 0 ? data.fields()[cols[c].field]->size() : 0;
        // Width is the field's size plus two, held to 10..40: size 20 gives 22, size 60 gives 40,
        // a column without its field (size 0) gives 10.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), qBound(10, size + 2, 40), nullptr);
    }

    auto check = [&](lxw_error e) {
        if (e != LXW_NO_ERROR)
            throw ExportError(QStringLiteral("%1: %2").arg(target, libraryText(e, errno)));
    };
    for (int c = 0; c < cols.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), cols[c].title.constData(), nullptr));

    // Progress goes out at 0, then every 250 rows and on the last one: 600 rows give calls at 0,
    // 250, 500 and 600. A false return leaves the target untouched and the guards remove the
    // temporary file.
    constexpr int kProgressStep = 250;
    if (progress && !progress(0, total))
        return false;
    QByteArray utf8;
    for (int i = 0; i < total; ++i) {
        // Sheet row 0 holds the titles, so data row i goes to sheet row i + 1.
        const lxw_row_t row = lxw_row_t(i + 1);
        for (int c = 0; c < cols.size(); ++c) {
            if (cols[c].field < 0)
                continue;
            const QVariant v = data.valueAt(rows[size_t(i)], cols[c].field);
            // Null values, and below also empty strings, leave the cell unwritten.
            if (v.isNull())
                continue;
            if (cols[c].number) {
                check(worksheet_write_number(sheet, row, lxw_col_t(c), double(v.toLongLong()),
                                             nullptr));
            } else {
                utf8 = v.toString().toUtf8();
                if (!utf8.isEmpty())
                    check(worksheet_write_string(sheet, row, lxw_col_t(c), utf8.constData(),
                                                 nullptr));
            }
        }
        if (progress && ((i + 1) % kProgressStep == 0 || i + 1 == total) && !progress(i + 1, total))
            return false;
    }
    errno = 0;
    const lxw_error closed = wb.close();
    // Saved at once, before building the message can change it.
    const int closeErrno = errno;
    if (closed != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("%1: %2").arg(target, libraryText(closed, closeErrno)));
    // The workbook replaces an existing file in one step: the old one stays whole until then.
    QString error;
    if (!platform::replaceFile(temporary.name, target, &error))
        throw ExportError(QStringLiteral("%1: %2").arg(target, error));
    // Marking it kept stops the guard from deleting what is now the target.
    temporary.kept = true;
    return true;
}

namespace {

// Keeps the grid and the other controls of a data set from following while it is walked.
struct ControlsDisabled {
    DataSet& data;
    // Disabling here and enabling in the destructor gives the controls back on every exit from
    // execute, a throw included.
    explicit ControlsDisabled(DataSet& d) : data(d) { data.disableControls(); }
    ~ControlsDisabled() { data.enableControls(); }
};

} // namespace

bool ExcelExport::execute(DataSet& data, FileDialog& dialog, QWidget* parent) {
    // fileName is both the dialog's starting name and the name written to, so the next export
    // offers the last one.
    const QString chosen = dialogs().saveFileName(dialog.filter, fileName);
    if (chosen.isEmpty())
        return false;
    // The dialog keeps the name as typed; fileName gets the form actually written, with .XLSX when
    // it had no extension.
    dialog.fileName = chosen;
    fileName = excelFileName(chosen);

    ControlsDisabled frozen(data);
    BusyCursor busy;
    QProgressDialog window(QStringLiteral("Exporting..."), QStringLiteral("إلغاء"), 0, 1, parent);
    window.setObjectName(QStringLiteral("ExportProgress"));
    window.setWindowTitle(applicationTitle());
    window.setWindowModality(Qt::ApplicationModal);
    window.setMinimumDuration(0);
    window.setAutoClose(false);
    window.setAutoReset(false);
    try {
        const bool written = write(data, fileName, [&window](int done, int total) {
            // A maximum of at least 1 keeps a 0..1 range when there are no rows to export.
            window.setMaximum(std::max(total, 1));
            window.setValue(done);
            return !window.wasCanceled();
        });
        return written;
    } catch (const Error& e) {
        window.close();
        dialogs().information(e.message());
        return false;
    }
}

} // namespace zarvik
