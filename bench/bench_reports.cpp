// Prepares and writes to PDF the forms of 1,000 beneficiaries and the receipts of 3,000.
// Usage: bench_reports [FORMS] [RECEIPTS]   (run with QT_QPA_PLATFORM=offscreen)
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "reports/Reports.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

using namespace zarvik;

// ru_maxrss is the process peak in KiB on Linux. The receipts run's figure therefore includes any
// higher peak from the forms run.
static double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Each call builds its own temporary database filled with rows sample beneficiaries, and pick
// chooses which report is prepared from it.
static void run(const char* what, int rows, const ReportDocument& (*pick)(ReportComponents&)) {
    QTemporaryDir dir;
    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    fillSampleData(dir.filePath("DB5000.db"), rows);
    Tdm module(dir.path());
    ReportComponents reports(module);
    // The binding's range is set to AllFromFirst before preparing.
    reports.frxDBDataset4->range = ReportBinding::AllFromFirst;
    QElapsedTimer t;
    t.start();
    // Preparing and writing the PDF are timed separately, and neither timing includes the database
    // fill.
    const PreparedDocument doc = reports.prepare(pick(reports));
    const double prepareMs = t.nsecsElapsed() / 1e6;
    t.restart();
    const QString pdf = dir.filePath("out.pdf");
    reports.frxPDFExport1.write(doc, pdf);
    const double pdfMs = t.nsecsElapsed() / 1e6;
    // The total is the sum of the two timings, and the page count comes from the prepared
    // document.
    std::printf("%s of %d beneficiaries: %lld pages; prepare %.0f ms, PDF %.0f ms, total %.0f ms; "
                "PDF %.1f MiB; "
                "peak RSS %.0f MiB\n",
                what, rows, qint64(doc.pages.size()), prepareMs, pdfMs, prepareMs + pdfMs,
                QFile(pdf).size() / 1048576.0, peakMiB());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    registerFonts();
    // The scripted dialogs stay installed for both runs and are removed before exit.
    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    const int forms = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int receipts = argc > 2 ? std::atoi(argv[2]) : 3000;
    // The capture-less lambdas convert to the function pointer that run expects, each returning
    // one report of the components.
    run("forms (model 01)", forms,
        [](ReportComponents& r) -> const ReportDocument& { return r.frxReport5; });
    run("receipts", receipts,
        [](ReportComponents& r) -> const ReportDocument& { return r.frxReport4; });
    setDialogs(nullptr);
    return 0;
}
