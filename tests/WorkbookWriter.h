#pragma once

#include <QString>
#include <QVariant>
#include <xlsxwriter.h>

namespace zarvik::test {

// Writes small workbooks for the tests with libxlsxwriter. A cell given as a QString is
// written as text, a double or qint64 as a number, a QDate-styled serial through dateCell().
class WorkbookWriter {
public:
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

} // namespace zarvik::test
