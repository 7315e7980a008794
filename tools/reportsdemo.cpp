// Prepares the six documents over a sample register and writes each to a PDF.
// Usage: zarvik-reports OUTDIR [ROWS] [--preview] [--stress]   (headless:
// QT_QPA_PLATFORM=offscreen) With --preview each document also opens in the preview window, one
// after the other; with
// --stress the register holds every field at its full width (at most 8 rows).
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "reports/Reports.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace zarvik;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: zarvik-reports OUTDIR [ROWS]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QStringList args = app.arguments();
    const bool preview = args.contains(QStringLiteral("--preview"));
    const bool stress = args.contains(QStringLiteral("--stress"));
    const int rows = argc > 2 && !QString::fromLocal8Bit(argv[2]).startsWith(QLatin1String("--"))
                         ? std::atoi(argv[2])
                         : 300;
    QDir().mkpath(out);
    registerFonts();
    QTemporaryDir dir;
    createDatabaseFile(dir.filePath("DB5000.db"), password::configured());
    if (stress)
        fillStressData(dir.filePath("DB5000.db"), std::min(rows, 8));
    else
        fillSampleData(dir.filePath("DB5000.db"), rows);
    ScriptedDialogs dialogs;
    if (!preview)
        setDialogs(&dialogs);
    Tdm module(dir.path());
    ReportComponents reports(module);
    module.BenefisTable->setIndexFieldNames("Num_Dosier:A");
    const QList<const ReportDocument*> docs{&reports.frxReport1, &reports.frxReport2,
                                            &reports.frxReport3, &reports.frxReport4,
                                            &reports.frxReport5, &reports.frxReport6};
    for (const ReportDocument* doc : docs) {
        DataSet* b = module.BenefisTable;
        b->setFiltered(false);
        if (stress) {
            // every row of the stress register in every document
        } else if (doc == &reports.frxReport2) {
            b->setFilter("(Categ='يتيم')");
            b->setFiltered(true);
        } else if (doc == &reports.frxReport3) {
            b->setFilter("(Libelle='مدرسة ابن باديس')");
            b->setFiltered(true);
        }
        reports.frxDBDataset4->range = ReportBinding::AllFromFirst;
        if (doc == &reports.frxReport6) {
            b->first();
            reports.frxDBDataset5->range = ReportBinding::CurrentRow;
        }
        const PreparedDocument prepared = reports.prepare(*doc);
        const QString file = out + "/" + doc->name + ".pdf";
        reports.frxPDFExport1.write(prepared, file);
        std::printf("%s: %lld pages, %d rows\n", qPrintable(file), qint64(prepared.pages.size()),
                    prepared.rowsPrinted);
    }
    setDialogs(nullptr);
    return 0;
}
