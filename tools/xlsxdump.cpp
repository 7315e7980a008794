// Prints the sheets of an .xlsx workbook as the program reads them: one line a row, cells
// separated by tabs. Usage: zarvik-xlsxdump FILE [SHEET] [MAXROWS]; MAXROWS 0 counts the rows only.
#include "workbook/XlsxReader.h"

#include <QCoreApplication>
#include <cstdio>

// A usage error returns 2, an XlsxError returns 1, and success returns 0.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: zarvik-xlsxdump FILE [SHEET] [MAXROWS]\n");
        return 2;
    }
    try {
        zarvik::XlsxReader reader(args[1]);
        reader.open();
        // A sheet named on the command line is read alone; otherwise every sheet is read, in
        // workbook order.
        const QStringList sheets = args.size() > 2 ? QStringList{args[2]} : reader.sheetNames();
        // Twenty rows by default. Text that is not a number converts to 0 and so only counts rows.
        const qint64 maxRows = args.size() > 3 ? args[3].toLongLong() : 20;
        std::printf("sheets: %s%s\n", qPrintable(reader.sheetNames().join(", ")),
                    reader.date1904() ? " (1904)" : "");
        for (const QString& sheet : sheets) {
            std::printf("== %s\n", qPrintable(sheet));
            qint64 shown = 0;
            // Only rows holding some text reach the callback, so this counts those rows and their
            // cells, including the empty entries between filled cells.
            if (maxRows == 0) {
                qint64 rows = 0, cells = 0;
                reader.readSheet(sheet, [&](qint64, const QVector<QString>& row) {
                    ++rows;
                    cells += row.size();
                    return true;
                });
                std::printf("%lld rows, %lld cells\n", rows, cells);
                continue;
            }
            // Rows print numbered from 1, with each cell cut to 40 characters. Returning false
            // once maxRows rows are shown stops the read of this sheet.
            reader.readSheet(sheet, [&](qint64 row, const QVector<QString>& cells) {
                QStringList out;
                for (const QString& c : cells)
                    out.append(c.left(40));
                std::printf("%lld\t%s\n", row + 1, qPrintable(out.join(QLatin1Char('\t'))));
                return ++shown < maxRows;
            });
        }
    } catch (const zarvik::XlsxError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
