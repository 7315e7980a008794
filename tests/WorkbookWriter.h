/*
 * Builds .xlsx workbooks on disk for the tests in two ways. WorkbookWriter wraps one libxlsxwriter
 * workbook: sheet() adds worksheets, cell(), row() and dateCell() write into them, and close()
 * writes the file and frees the workbook. The destructor also runs close(). writeRawWorkbook()
 * instead zips four hand-written XML parts with libzip, so a test can give the reader sheet XML
 * that libxlsxwriter would not write.
 */
#pragma once

#include <QString>
#include <QVariant>
#include <xlsxwriter.h>
#include <zip.h>

namespace zarvik::test {

// Writes small workbooks for the tests with libxlsxwriter. A cell given as a QString is
// written as text, a double or qint64 as a number, a QDate-styled serial through dateCell().
class WorkbookWriter {
public:
    // The UTF-8 path is held as a member, so its bytes stay valid for as long as the object lives.
    explicit WorkbookWriter(const QString& path) : m_path(path.toUtf8()) {
        m_book = workbook_new(m_path.constData());
    }
    ~WorkbookWriter() { close(); }

    lxw_worksheet* sheet(const char* name) { return workbook_add_worksheet(m_book, name); }

    void cell(lxw_worksheet* ws, int row, int col, const QVariant& v) {
        if (v.typeId() == QMetaType::QString)
            worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col),
                                   v.toString().toUtf8().constData(), nullptr);
        else if (v.isValid())
            worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), v.toDouble(), nullptr);
    }
    void dateCell(lxw_worksheet* ws, int row, int col, double serial) {
        // The date format is made once per workbook and shared by every later dateCell() call,
        // whichever sheet it writes to.
        if (!m_dateFormat) {
            m_dateFormat = workbook_add_format(m_book);
            format_set_num_format(m_dateFormat, "yyyy-mm-dd");
        }
        worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), serial, m_dateFormat);
    }
    void row(lxw_worksheet* ws, int r, const QVariantList& cells) {
        for (int c = 0; c < cells.size(); ++c)
            cell(ws, r, c, cells[c]);
    }
    bool close() {
        // A second call, including the destructor's, finds m_book null and returns true without
        // touching the workbook.
        if (!m_book)
            return true;
        const lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        return e == LXW_NO_ERROR;
    }

private:
    QByteArray m_path;
    lxw_workbook* m_book = nullptr;
    lxw_format* m_dateFormat = nullptr;
};

// Writes a workbook whose one sheet, "Eleve", is the given XML of <sheetData>'s rows, as some
// producers write it and libxlsxwriter never does (numbers such as "41000.0", for instance).
inline bool writeRawWorkbook(const QString& path, const QByteArray& rows) {
    // The package relationship points at xl/workbook.xml, which names the one sheet and gives it
    // rId1. The workbook's own relationships resolve rId1 to worksheets/sheet1.xml.
    static const char* const rels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
        R"(relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    static const char* const book =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
        R"(<sheets><sheet name="Eleve" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    static const char* const bookRels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
        R"(relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";
    // rows is placed inside <sheetData> exactly as given, with no check or escaping.
    const QByteArray sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        "<sheetData>" +
        rows + "</sheetData></worksheet>";
    int err = 0;
    // ZIP_TRUNCATE empties any file already at path, so each call writes the archive afresh.
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    const QList<QPair<const char*, QByteArray>> parts{{"_rels/.rels", rels},
                                                      {"xl/workbook.xml", book},
                                                      {"xl/_rels/workbook.xml.rels", bookRels},
                                                      {"xl/worksheets/sheet1.xml", sheet}};
    for (const auto& [name, bytes] : parts) {
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // When zip_file_add fails, the source still belongs to the caller, so it is freed here,
        // and zip_discard drops the archive without writing it.
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0; // the sources are read here, while the texts still live
}

} // namespace zarvik::test
