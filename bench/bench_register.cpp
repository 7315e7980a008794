// Opens, sorts and filters 20,000 beneficiaries; times single search keystrokes.
#include "data/DataSet.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "register/SearchFilter.h"
#include "shell/Dialogs.h"
#include "tools/DatabaseFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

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

    const QStringList names{"محمد", "أحمد", "بن علي", "بوزيد",    "خليفة",  "مراد", "فاطمة", "زهرة",
                            "يوسف", "سعيد", "Benali", "Mansouri", "Haddad", "Kaci", "Amrani"};
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Benefis (Num_EXNais,Categ,Nom_B,Prenom_B,NomPer_B,DateN_B,Num_Dosier,LieuN_B,"
        "Class_B,Libelle,Num_ccp,numclass_B,numidscol,Nommer_B,Nomwassi,Prenomwassi,Numidwassi,"
        "cleccp) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        -1, &st, nullptr);
    auto* rng = QRandomGenerator::global();
    auto pick = [&] { return names[rng->bounded(int(names.size()))].toUtf8(); };
    for (int i = 0; i < rows; ++i) {
        QList<QByteArray> v{QByteArray::number(10000 + i),
                            "يتيم",
                            pick(),
                            pick(),
                            pick() + " " + pick(),
                            "01/02/2015",
                            QByteArray::number(rng->bounded(1, 99999)),
                            "الجزائر",
                            "ثالثة",
                            "مدرسة النور",
                            QByteArray::number(rng->bounded(1000000, 9999999)),
                            "2",
                            QByteArray::number(100000000000LL + i),
                            pick(),
                            pick(),
                            pick(),
                            QByteArray::number(1000000000000LL + i),
                            "12"};
        for (int k = 0; k < v.size(); ++k) {
            if (k == 6)
                sqlite3_bind_int(st, k + 1, v[k].toInt());
            else
                sqlite3_bind_text(st, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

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
    std::sort(times.begin(), times.end());
    std::printf("rows: %d\nopen (connect + read five tables): %.1f ms\n", rows, openMs);
    std::printf("sort by Num_Dosier: %.1f ms; by Nom_B descending: %.1f ms\n", sortMs, sortTextMs);
    std::printf(
        "search keystroke (nine-field LIKE filter), %zu keystrokes: first %.2f ms, median %.2f ms, "
        "p90 %.2f ms, max %.2f ms\n",
        times.size(), first, times[times.size() / 2], times[times.size() * 9 / 10], times.back());
    return 0;
}
