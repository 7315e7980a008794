// Times backup, restore and emptying (deletions and compaction) of a database holding 20,000
// beneficiaries and 50,000 digitization rows, and gives the file sizes around the compaction.
#include "data/DataSet.h"
#include "data/Dialogs.h"
#include "data/Password.h"
#include "data/Tdm.h"
#include "maintenance/FileWork.h"
#include "maintenance/Maintenance.h"
#include "tools/DatabaseFile.h"
#include "tools/SampleData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>

using namespace zarvik;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// QFileInfo reports size 0 for a missing file, so a backup that was never written shows 0.00 MiB.
double mib(const QString& path) {
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// A recursive CTE counts from 1 to rows, and one INSERT ... SELECT turns each number into one
// 15-column row of rakmana. For i = 7, the first column is printf('%016d', 1000000007) =
// "0000001000000007" and the ninth is printf('%05d', 7) = "00007".
void fillDigitization(const QString& path, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QByteArray sql =
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO rakmana SELECT printf('%016d', 1000000000 + i), 'بن علي', "
            "'محمد ' || i, 'ذكر', '01/01/2016', 'لا', 'عادي', '2016', "
            "printf('%05d', i % 100000), 'الجزائر', 'السنة الثالثة', "
            "printf('%d', 1 + i % 4), '', printf('%d', i % 1000), '2022' FROM n;")
            .arg(rows)
            .toUtf8();
    // The whole fill is one statement, so SQLite commits it as a single transaction.
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Steps of the file work, timed from the start of the command.
QElapsedTimer stepClock;
QList<QPair<QString, double>> steps;

// Consecutive entries with the same name are printed once, at the time of the first one. The list
// is then cleared so the next command starts with an empty list.
void printSteps() {
    QString last;
    for (const auto& [name, at] : std::as_const(steps)) {
        if (name == last)
            continue; // block-by-block steps: the first block only
        last = name;
        std::printf("      %-24s at %7.1f ms\n", qPrintable(name), at);
    }
    steps.clear();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int beneficiaries = argc > 1 ? atoi(argv[1]) : 20000;
    const int digitization = argc > 2 ? atoi(argv[2]) : 50000;
    // An optional third argument sets the parent folder, for example to time a different disk.
    // QTemporaryDir replaces the trailing XXXXXX with random characters and removes the folder on
    // exit.
    QTemporaryDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) + "/bench-XXXXXX"
                               : QDir::tempPath() + "/bench-XXXXXX");
    const QString path = dir.path() + "/DB5000.db";
    createDatabaseFile(path, password::configured());
    fillSampleData(path, beneficiaries);
    fillDigitization(path, digitization);

    ScriptedDialogs answers;
    setDialogs(&answers);
    Tdm module(dir.path());
    // The global dm points at this module for the rest of the run.
    dm = &module;
    Maintenance commands(module);
    module.BenefisTable->setIndexFieldNames("Num_Dosier:A");
    // Each step the file work reports is stored with its time since stepClock was last started.
    filework::setStepHook([](const char* step) {
        steps.append({QString::fromLatin1(step), ms(stepClock)});
    });

    std::printf("database: %d beneficiaries, %d digitization rows, %.2f MiB (in %s)\n",
                module.BenefisTable->recordCount(), module.RakmanaTable->recordCount(), mib(path),
                qPrintable(dir.path()));

    // The queued name answers the backup command's file dialog; its size is then read from
    // sauvegarde.bak.
    answers.fileNames.enqueue(dir.path() + "/sauvegarde");
    stepClock.start();
    commands.N16Click();
    const double backupMs = ms(stepClock);
    std::printf("backup:  %7.1f ms  -> sauvegarde.bak %.2f MiB  [%s]\n", backupMs,
                mib(dir.path() + "/sauvegarde.bak"), qPrintable(answers.texts().last()));
    printSteps();

    // The restore reads back the backup taken just above.
    answers.fileNames.enqueue(dir.path() + "/sauvegarde.bak");
    stepClock.start();
    commands.N17Click();
    const double restoreMs = ms(stepClock);
    std::printf("restore: %7.1f ms  [%s], %d beneficiaries shown\n", restoreMs,
                qPrintable(answers.texts().last()), module.BenefisTable->recordCount());
    printSteps();

    const double before = mib(path);
    // The queued true answers the emptying command's confirmation question.
    answers.answers.enqueue(true);
    stepClock.start();
    commands.N19Click();
    const double emptyMs = ms(stepClock);
    std::printf("empty:   %7.1f ms  [%s], %d beneficiaries, %d digitization rows left\n", emptyMs,
                qPrintable(answers.texts().last()), module.BenefisTable->recordCount(),
                module.RakmanaTable->recordCount());
    printSteps();
    // Three sizes are compared: the file before emptying, DB5000.db.bak (printed as the state
    // after the deletions) and the compacted DB5000.db.
    std::printf("sizes: before emptying %.2f MiB; after the deletions (DB5000.db.bak) %.2f MiB; "
                "compacted DB5000.db %.2f MiB\n",
                before, mib(path + ".bak"), mib(path));
    // The hook is removed so that no later step appends to steps.
    filework::setStepHook({});
    setDialogs(nullptr);
    return 0;
}
