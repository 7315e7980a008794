// Times the record form's birth-certificate look-up over a digitization table of 50,000 rows
// (a whole scan: the matching pupil is the last row, and a number that matches nobody).
#include "controls/DBEdit.h"
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "record/TForm4.h"
#include "tools/DatabaseFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace zarvik;

// All inserts go through one prepared statement inside BEGIN/COMMIT, so the rows are committed
// once rather than once per insert.
static void fillDigitization(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO rakmana (ideleve, nom, prenom, gender, dateN, lieuN, niveau, "
                       "class) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // 16 digits: the birth act's number stands in digits 10 to 14.
        const QByteArray id = QStringLiteral("2015%1%2%3")
                                  .arg(i % 100000, 5, 10, QLatin1Char('0'))
                                  .arg(i % 100000, 5, 10, QLatin1Char('0'))
                                  .arg(i % 100, 2, 10, QLatin1Char('0'))
                                  .toUtf8();
        const QByteArray nom = QStringLiteral("بن عبد الرحمان %1").arg(i).toUtf8();
        const QByteArray texts[] = {id,
                                    nom,
                                    QByteArray("محمد الأمين"),
                                    QByteArray("ذكر"),
                                    QByteArray("01/02/2015"),
                                    QByteArray("قسنطينة"),
                                    QByteArray("ثانية"),
                                    QByteArray("2")};
        for (int c = 0; c < 8; ++c)
            sqlite3_bind_text(st, c + 1, texts[c].constData(), int(texts[c].size()),
                              SQLITE_TRANSIENT);
        sqlite3_step(st);
        // Reset makes the statement ready to step again; the next pass binds new values over the
        // old ones.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 50000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/DB5000.db";
    createDatabaseFile(path, password::configured());
    fillDigitization(path, rows);

    ScriptedDialogs dialogs;
    setDialogs(&dialogs);
    Tdm module(dir.path());
    dm = &module;
    TForm4 form;
    // A new beneficiary record is put in insert state. After the matching runs, its Nom_B field is
    // read to see whether the look-up filled it.
    module.BenefisTable->insert();

    // Each round types the text into DBEdit2 and times only DBEdit2Exit. The pair returned is the
    // median (index 10 of 21 rounds) and the slowest time.
    auto run = [&](const QString& typed, int rounds) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            form.DBEdit2->setText(typed);
            QElapsedTimer t;
            t.start();
            form.DBEdit2Exit();
            times.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        return std::pair{times[times.size() / 2], times.back()};
    };
    // For 50,000 rows this is "49999", the act number of the last row only. Act numbers repeat
    // only when rows exceed 100,000.
    const QString last = QString::number((rows - 1) % 100000);
    const auto [hitMedian, hitMax] = run(last, 21);
    const QString found = module.BenefisTable->fieldByName("Nom_B")->asString();
    // No id holds eight 9s in a row unless rows reaches 100,000, because only i = 99999 produces
    // "99999" twice.
    const auto [missMedian, missMax] = run(QStringLiteral("99999999"), 21);
    std::printf("birth-certificate look-up over %d digitization rows\n", rows);
    std::printf("  match in the last row: median %.1f ms, worst %.1f ms (filled: %s)\n", hitMedian,
                hitMax, found.isEmpty() ? "no" : "yes");
    std::printf("  no match:              median %.1f ms, worst %.1f ms\n", missMedian, missMax);
    std::printf("  goal: under 50 ms\n");
    setDialogs(nullptr);
    // The global is cleared before module and form are destroyed.
    dm = nullptr;
    return 0;
}
