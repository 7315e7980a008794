// Times the automatic safety copy over a database of 20,000 beneficiaries and 50,000
// digitization rows: the program's start through its windows (offscreen) with a database that
// changed since the last copy, beside the same start with nothing to copy, the copy's own time
// on its worker thread, and the copy taken on the window's thread before a restore or an
// emptying.
// Usage: QT_QPA_PLATFORM=offscreen bench_safetycopy [BENEFICIARIES] [DIGITIZATION] [FOLDER]
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "maintenance/Maintenance.h"
#include "maintenance/SafetyCopies.h"
#include "program/Forms.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace zarvik;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void exec(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// A change such as the clerk's work of a day: one beneficiary more.
int changes = 0;
void change(const QString& database) {
    ++changes;
    exec(database, QStringLiteral("INSERT INTO Benefis (Num_EXNais, Categ, Num_Dosier) "
                                  "VALUES ('x%1', 'يتيم', %1)")
                       .arg(900000 + changes));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int beneficiaries = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int digitization = argc > 2 ? std::atoi(argv[2]) : 50000;
    QTemporaryDir temp(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/bench-XXXXXX")
                                : QString());
    const QString folder = temp.path();
    const QString database = folder + QStringLiteral("/") + QLatin1String(kDatabaseFileName);
    createDatabaseFile(database, password::configured());
    fillSampleData(database, beneficiaries);
    exec(database,
         QStringLiteral(
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
             "INSERT INTO rakmana SELECT printf('%016d', 1000000000 + i), 'بن علي', "
             "'محمد ' || i, 'ذكر', '01/01/2016', 'لا', 'عادي', '2016', "
             "printf('%05d', i % 100000), 'الجزائر', 'السنة الثالثة', "
             "printf('%d', 1 + i % 4), '', printf('%d', i % 1000), '2022' FROM n;")
             .arg(digitization));
    std::printf("database: %d beneficiaries, %d digitization rows, %.1f MiB in %s\n", beneficiaries,
                digitization, double(QFileInfo(database).size()) / (1024.0 * 1024.0),
                qPrintable(folder));
    ScriptedDialogs dialogs;
    setDialogs(&dialogs);

    // The first start takes the first copy; the runs below start from there.
    createForms(folder);
    maintenance->waitForSafetyCopy();
    destroyForms();

    const int runs = 5;
    QList<double> startChanged, startUnchanged, copyDone, onWindowThread;
    for (int run = 0; run < runs; ++run) {
        // A start with nothing to copy.
        QElapsedTimer t;
        t.start();
        createForms(folder);
        const double unchanged = ms(t);
        maintenance->waitForSafetyCopy();
        if (!maintenance->lastSafetyCopy().isEmpty())
            std::printf("  (run %d: the unchanged start took a copy)\n", run);
        destroyForms();
        startUnchanged.append(unchanged);

        // A start after a day's change: the copy runs on its worker thread.
        change(database);
        t.start();
        createForms(folder);
        startChanged.append(ms(t));
        maintenance->waitForSafetyCopy();
        copyDone.append(ms(t));
        if (maintenance->lastSafetyCopy().isEmpty())
            std::printf("  (run %d: no copy was taken)\n", run);
        destroyForms();

        // The copy before a restore or an emptying, which the clerk waits for.
        change(database);
        t.start();
        const QString copy = SafetyCopies(database).take();
        onWindowThread.append(ms(t));
        if (copy.isEmpty())
            std::printf("  (run %d: no copy was taken before the command)\n", run);
    }
    std::printf("start through the windows, nothing to copy:      median %7.1f ms\n",
                median(startUnchanged));
    std::printf("start through the windows, database changed:     median %7.1f ms\n",
                median(startChanged));
    std::printf("  the worker's copy ended, from the start's begin: median %7.1f ms\n",
                median(copyDone));
    std::printf("copy on the window's thread (before a command):  median %7.1f ms\n",
                median(onWindowThread));
    std::printf("copies kept: %lld, messages: %lld\n",
                (long long)SafetyCopies(database).copies().size(),
                (long long)dialogs.texts().size());
    setDialogs(nullptr);
    return 0;
}
