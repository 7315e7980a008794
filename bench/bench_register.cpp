// Opens, sorts and filters 20,000 beneficiaries; times single search keystrokes, then the same
// through the register window offscreen: opening it, a keystroke in its search box with the
// grid's repaint, and a title click (re-sort and repaint).
#include "controls/DBGrid.h"
#include "controls/Style.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "fonts/Fonts.h"
#include "register/AsSearchBox.h"
#include "register/SearchFilter.h"
#include "register/TForm3.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace zarvik;

static double ms(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e6;
}

namespace {

// The first sample is kept before sorting, because sorting loses the order. The median is at index
// size/2 and p90 at size*9/10; for 140 samples these are indexes 70 and 126.
struct Stats {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    void print(const char* what) {
        const double first = v.front();
        std::sort(v.begin(), v.end());
        std::printf("%s, %zu runs: first %.2f ms, median %.2f ms, p90 %.2f ms, max %.2f ms\n", what,
                    v.size(), first, v[v.size() / 2], v[v.size() * 9 / 10], v.back());
    }
};

// Opening the window, typing into its search box and clicking its titles, each followed by the
// repaint the clerk waits for.
void benchWindow(Tdm& module) {
    dm = &module;
    DataSet* b = module.BenefisTable;
    // Filtering and ordering are cleared, so the window opens over all rows and not over main's
    // last search ("يوسف").
    b->setFiltered(false);
    b->setIndexFieldNames(QString());
    QElapsedTimer t;
    t.start();
    auto* w = new TForm3;
    w->FormCreate();
    w->show();
    QApplication::processEvents();
    // repaint paints at once rather than scheduling it, so the first paint falls inside the timed
    // open.
    w->repaint();
    const double openMs = ms(t);
    std::printf("\nwindow over %d rows (offscreen %dx%d)\n", b->recordCount(), w->width(),
                w->height());
    std::printf("open the register window (create, start-up, show, first paint): %.1f ms\n",
                openMs);

    QWidget* grid = w->DBGrid1->viewport();
    const QStringList typed{QStringLiteral("محمد"), QStringLiteral("ben"), QStringLiteral("1234"),
                            QStringLiteral("'%_")};
    Stats keys;
    for (int round = 0; round < 5; ++round) {
        for (const QString& text : typed) {
            for (QChar c : text) {
                t.restart();
                // The event carries only the character (key code 0), as typed text does. It is
                // followed by immediate repaints of the box and the grid's viewport, so each
                // sample covers the filtering and the paint. The four words hold 14 characters, so
                // 5 rounds give 140 samples counting the backspaces.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(w->AsSearchBox1, &press);
                w->AsSearchBox1->repaint();
                grid->repaint();
                keys.add(ms(t));
            }
            // One backspace per character empties the box before the next word, and each backspace
            // is timed as a keystroke too.
            for (int i = 0; i < text.size(); ++i) {
                t.restart();
                QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                QApplication::sendEvent(w->AsSearchBox1, &back);
                w->AsSearchBox1->repaint();
                grid->repaint();
                keys.add(ms(t));
            }
        }
    }
    keys.print("search keystroke with the grid's repaint");

    Stats paints;
    for (int i = 0; i < 20; ++i) {
        t.restart();
        grid->repaint();
        paints.add(ms(t));
    }
    paints.print("the grid's repaint alone");

    Stats titles;
    QHeaderView* header = w->DBGrid1->horizontalHeader();
    for (int round = 0; round < 4; ++round) {
        for (int column : {0, 1, 2, 5, 0}) {
            t.restart();
            // The signal is emitted directly, as a title click would emit it, without mouse
            // events. Four rounds of five clicks give 20 samples.
            emit header->sectionClicked(column);
            grid->repaint();
            header->viewport()->repaint();
            titles.add(ms(t));
        }
    }
    titles.print("title click (re-sort and repaint)");
    delete w;
    dm = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is the default only when the caller has not chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The look the clerk gets: the program's fonts and visual style.
    registerFonts();
    app.setFont(windowsFont(QStringLiteral("Tahoma"), 8));
    applyVisualStyle(app);
    const int rows = argc > 1 ? atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/DB5000.db";
    createDatabaseFile(path, password::configured());

    fillSampleData(path, rows);

    QElapsedTimer t;
    t.start();
    // Only the module's constructor is timed here, as the "open" figure.
    Tdm module(dir.path());
    const double openMs = ms(t);
    DataSet* b = module.BenefisTable;

    t.restart();
    // Sorts by a number ascending and by a text descending are timed. The order then goes back to
    // Num_Dosier, so the searches below run over that order.
    b->setIndexFieldNames("Num_Dosier:A");
    const double sortMs = ms(t);
    t.restart();
    b->setIndexFieldNames("Nom_B:D");
    const double sortTextMs = ms(t);
    b->setIndexFieldNames("Num_Dosier:A");

    // Each word is listed as its growing prefixes, the way typing builds it. ' and % have a
    // meaning in quoted LIKE text, which tests how searchFilterExpression handles them. 5 rounds
    // of 12 give 60 samples.
    const QStringList typed{"م",   "مح",  "محم",  "محمد",  "b", "be",
                            "ben", "123", "1234", "12345", "'", "%"};
    std::vector<double> times;
    // Filtering is switched on before the loop, so every setFilter call applies its filter.
    b->setFiltered(true);
    for (int round = 0; round < 5; ++round) {
        for (const QString& text : typed) {
            t.restart();
            b->setFilter(searchFilterExpression(text));
            times.push_back(ms(t));
        }
    }
    // The very first search is read before sorting mixes the samples.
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
    // benchWindow reuses this module and resets its filter and order itself.
    benchWindow(module);
    return 0;
}
