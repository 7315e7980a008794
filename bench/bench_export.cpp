// Exports 20,000 beneficiaries to an .xlsx workbook; reports the time, the peak memory of the
// process and the size of the file.
#include "data/Password.h"
#include "data/Tdm.h"
#include "register/ExcelExport.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace zarvik;

// ru_maxrss is the process's highest resident set size so far, in KiB on Linux, so this gives MiB;
// it never falls, so each reading covers every earlier peak.
static double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The arguments are the row count (20,000 by default), the round count (5 by default) and an
    // optional path that receives a copy of the workbook; atoi yields 0 for text that is not a
    // number.
    const int rows = argc > 1 ? atoi(argv[1]) : 20000;
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    const QString keep =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(); // a copy to look at
    QTemporaryDir dir;
    createDatabaseFile(dir.path() + "/DB5000.db", password::configured());
    fillSampleData(dir.path() + "/DB5000.db", rows);

    Tdm module(dir.path());
    DataSet* b = module.BenefisTable;
    b->setIndexFieldNames(QStringLiteral("Num_Dosier:A"));
    // The baseline is taken with the data set open and ordered, so the "+" figure printed below is
    // only what the exports add on top of it.
    const double before = peakMiB();

    ExcelExport exporter;
    const QString target = dir.path() + "/liste.XLSX";
    std::vector<double> times;
    int calls = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        // Every round overwrites the same target file; the callback only counts its calls and
        // always returns true.
        exporter.write(*b, target, [&calls](int, int) {
            ++calls;
            return true;
        });
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    // After sorting, front is the minimum, back the maximum and the element at size/2 the median;
    // with 5 rounds that is index 2.
    std::sort(times.begin(), times.end());
    std::printf("rows: %d (data set open with them: peak %.1f MiB)\n", b->recordCount(), before);
    std::printf("export, %d rounds: min %.0f ms, median %.0f ms, max %.0f ms\n", rounds,
                times.front(), times[times.size() / 2], times.back());
    std::printf("peak memory of the process after the exports: %.1f MiB (+%.1f MiB)\n", peakMiB(),
                peakMiB() - before);
    std::printf("file size: %lld bytes (%.2f MiB); progress calls per export: %d\n",
                QFileInfo(target).size(), QFileInfo(target).size() / 1048576.0, calls / rounds);
    // QFile::copy does not overwrite, so an existing file at this path stays as it was.
    if (!keep.isEmpty())
        QFile::copy(target, keep);
    return 0;
}
