#pragma once

// Shared by the fuzz targets: a scratch file for each process, and a reader run over a workbook
// the way the import uses it, with every error the reader may raise taken as a normal outcome.
#include "workbook/XlsxReader.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <unistd.h>

namespace zarvik::fuzz {

inline QString scratchPath() {
    static const QString path = [] {
        const char* shm = "/dev/shm";
        const QString dir =
            access(shm, W_OK) == 0 ? QString::fromLatin1(shm) : QString::fromLocal8Bit(P_tmpdir);
        return dir + QStringLiteral("/zarvik-fuzz-%1.xlsx").arg(getpid());
    }();
    return path;
}

// Reads every sheet (at most a few) to text. Smaller budgets than the program's keep each run
// short; the code paths are the same.
inline void readWorkbook(const QString& path) {
    XlsxLimits limits;
    limits.maxInflatedBytes = 32LL << 20;
    try {
        XlsxReader reader(path, limits);
        reader.open();
        const QStringList names = reader.sheetNames();
        for (int i = 0; i < names.size() && i < 4; ++i) {
            qint64 chars = 0;
            reader.readSheet(
                names[i],
                [&](qint64 row, const QVector<QString>& cells) {
                    if (row < 0)
                        __builtin_trap(); // rows are numbered from 0
                    for (const QString& c : cells)
                        chars += c.size();
                    return true;
                },
                i == 1 ? 15 : 16384);
        }
    } catch (const XlsxError&) {
        // A refusal is an answer, not a finding.
    }
}

} // namespace zarvik::fuzz
