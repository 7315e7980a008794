// Opens, sorts and filters 20,000 beneficiaries; times single search keystrokes.
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "register/SearchFilter.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace zarvik;

static double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/DB5000.db";
    createDatabaseFile(path, password::configured());

    fillSampleData(path, rows);

    QElapsedTimer t;
    t.start();
    Tdm module(dir.path());
    const double openMs = ms(t);
    DataSet* b = module.BenefisTable;

    t.restart();
    b->setIndexFieldNames("Num_Dosier:A");
    const double sortMs = ms(t);
    t.restart();
    b->setIndexFieldNames("Nom_B:D");
    const double sortTextMs = ms(t);
    b->setIndexFieldNames("Num_Dosier:A");

    const QStringList typed{"م",   "مح",  "محم",  "محمد",  "b", "be",
                            "ben", "123", "1234", "12345", "'", "%"};
    std::vector<double> times;
    b->setFiltered(true);
    for (int round = 0; round < 5; ++round) {
        for (const QString& text : typed) {
            t.restart();
            b->setFilter(searchFilterExpression(text));
            times.push_back(ms(t));
        }
    }
    const double first = times.front();
    // A correction stored while the search is on: the changed field's column is laid out again.
    b->setFilter(searchFilterExpression(QStringLiteral("م")));
    b->first();
    b->edit();
    b->fieldByName("Nom_B")->setAsString(QStringLiteral("بن يوسف"));
    t.restart();
    b->post();
    const double postMs = ms(t);
    t.restart();
    b->setFilter(searchFilterExpression(QStringLiteral("يوسف")));
    const double afterEditMs = ms(t);
    std::sort(times.begin(), times.end());
    std::printf("rows: %d\nopen (connect + read five tables): %.1f ms\n", rows, openMs);
    std::printf("sort by Num_Dosier: %.1f ms; by Nom_B descending: %.1f ms\n", sortMs, sortTextMs);
    std::printf(
        "search keystroke (nine-field LIKE filter), %zu keystrokes: first %.2f ms, median %.2f ms, "
        "p90 %.2f ms, max %.2f ms\n",
        times.size(), first, times[times.size() / 2], times[times.size() * 9 / 10], times.back());
    std::printf("a correction posted under the search: %.2f ms; the next keystroke: %.2f ms\n",
                postMs, afterEditMs);
    return 0;
}
