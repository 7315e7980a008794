// Reads a 50,000-row, 15-column workbook to text, with its texts inline and in the shared-strings
// table, imports the first into the digitization table, then imports it again through the
// digitization window (offscreen, from the file chosen to the count message).
// Usage: bench_digitization [ROWS] [--keep FILE]   (--keep writes the workbook to FILE too)
#include "controls/WindowKit.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "digitization/DigitizationImport.h"
#include "digitization/TForm11.h"
#include "program/Forms.h"
#include "tools/DatabaseFile.h"
#include "workbook/XlsxReader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

using namespace zarvik;

static long peakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Writes the workbook in a child process, so that the writer's memory does not count in the
// reader's peak.
static void writeWorkbook(const QString& path, int rows, bool inlineStrings) {
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        waitpid(child, &status, 0);
        return;
    }
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Eleve");
    const char* head[] = {"ideleve", "nom",         "prenom",  "gender", "dateN",
                          "jugment", "type_numact", "annee",   "numact", "lieuN",
                          "niveau",  "class",       "Filiere", "numk",   "annee_isncp"};
    for (int c = 0; c < 15; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), head[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_number(ws, lxw_row_t(r), 0, 1000000000000000.0 + r * 7, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, "بن محمد", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 2, "يوسف", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 3, r % 2 ? "ذكر" : "أنثى", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 4, 40000 + r % 2000, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 5, "لا", nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 6, "عادي", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 7, 2015, nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 8, r % 900 + 1, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 9, "الجزائر الوسطى", nullptr);
        // The level spelled in full, as the ministry's workbooks hold it.
        worksheet_write_string(ws, lxw_row_t(r), 10, "السنة الثالثة ابتدائي", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 11, r % 4 + 1, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 12, "ابتدائي", nullptr);
        worksheet_write_number(ws, lxw_row_t(r), 13, r % 50, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 14, "2024/2025", nullptr);
    }
    workbook_close(wb);
    _exit(0);
}

// Reads sheet "Eleve" to text and prints the time and the memory it took: three runs, on a
// machine shared with other work the fastest is the one to compare. With expat, the sheet goes
// through the general parser instead of the reader's own scanner, for comparison.
static void readToText(const QString& path, const char* kind, bool expat = false) {
    std::printf("workbook with %s%s: %lld bytes\n", kind, expat ? ", the sheet through expat" : "",
                QFile(path).size());
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const long rssBefore = peakRssKiB();
        QElapsedTimer t;
        t.start();
        qint64 cells = 0, chars = 0;
        {
            XlsxReader reader(path);
            reader.setExpatForSheets(expat);
            reader.open();
            reader.readSheet("Eleve", [&](qint64, const QVector<QString>& row) {
                for (const QString& c : row) {
                    cells += !c.isEmpty();
                    chars += c.size();
                }
                return true;
            });
        }
        const double readMs = t.nsecsElapsed() / 1e6;
        best = run == 0 ? readMs : std::min(best, readMs);
        const long rssRead = peakRssKiB();
        std::printf("  read to text: %.0f ms, %lld cells, %lld characters; peak RSS %.1f MiB "
                    "(+%.1f MiB over start)\n",
                    readMs, cells, chars, rssRead / 1024.0, (rssRead - rssBefore) / 1024.0);
    }
    std::printf("  read to text, fastest of 3: %.0f ms\n", best);
}

// The import as the clerk runs it: the window's import button, the file chosen in the dialog,
// up to the count message; the grid, the progress bar and its percentage live.
static void importThroughWindow(const QString& path) {
    QTemporaryDir dir;
    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    createForms(dir.path());
    showWindow(Form11);
    QCoreApplication::processEvents();
    int progressSteps = 0;
    QObject::connect(Form11->ProgressBar1, &QProgressBar::valueChanged, [&] { ++progressSteps; });
    dialogs.fileNames.enqueue(path);
    QElapsedTimer t;
    t.start();
    Form11->BitBtn1Click();
    const double ms = t.nsecsElapsed() / 1e6;
    const QString last = dialogs.shown.isEmpty() ? QString() : dialogs.shown.last().text;
    std::printf("import through the window (file chosen to count message): %.0f ms, %d grid rows, "
                "%d progress steps; last box: %s\n",
                ms, Form11->DBGrid1->model()->rowCount(), progressSteps, qPrintable(last));
    destroyForms();
    setDialogs(nullptr);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 && !args[1].startsWith("--") ? args[1].toInt() : 50000;
    QTemporaryDir dir;
    const QString path =
        args.contains("--keep") ? args[args.indexOf("--keep") + 1] : dir.filePath("eleve.xlsx");

    // The constant-memory writer stores every text inline in the sheet (the larger sheet XML);
    // Excel and LibreOffice keep texts in the shared-strings table, written by the normal mode.
    writeWorkbook(path, rows, true);
    const QString sharedPath = dir.filePath("eleve-shared.xlsx");
    writeWorkbook(sharedPath, rows, false);
    std::printf("workbooks: %d rows x 15 columns (%s)\n", rows, qPrintable(path));
    readToText(path, "inline strings");
    readToText(sharedPath, "shared strings");
    readToText(path, "inline strings", true);
    readToText(sharedPath, "shared strings", true);

    // The same files through Gnumeric's ssconvert, when it is installed, for comparison.
    QElapsedTimer t;
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    for (const QString& file : {path, sharedPath}) {
        if (ssconvert.isEmpty()) {
            std::printf("ssconvert: not installed (apt-get install gnumeric to compare)\n");
            break;
        }
        QProcess p;
        t.restart();
        p.start(ssconvert, {file, dir.filePath("eleve.csv")});
        p.waitForFinished(120000);
        std::printf("ssconvert to CSV, %s: %.0f ms (exit %d)\n",
                    qPrintable(QFileInfo(file).fileName()), t.nsecsElapsed() / 1e6, p.exitCode());
    }

    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    Tdm module(dir.path());
    t.restart();
    DigitizationImport importer(module);
    const auto result = importer.run(path);
    const double importMs = t.nsecsElapsed() / 1e6;
    std::printf("import (read, pass, apply, commit): %.0f ms, %d rows, %d refused, %lld boxes; "
                "peak RSS %.1f MiB\n",
                importMs, result.rowCount, result.refusedCount(), qint64(dialogs.shown.size()),
                peakRssKiB() / 1024.0);
    setDialogs(nullptr);

    importThroughWindow(path);
    return 0;
}
