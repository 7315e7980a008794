#pragma once

// Shared by the fuzz targets: a scratch file for each process, and a reader run over a workbook
// the way the import uses it, with every error the reader may raise taken as a normal outcome.
#include "workbook/XlsxReader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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

// Reads a sheet to text, one line a row, through the lean scanner or through expat; empty
// with `refused` set when the reader refuses it.
inline QStringList sheetText(const QString& path, const XlsxLimits& limits, int index, bool expat,
                             bool& refused) {
    QStringList lines;
    refused = false;
    try {
        XlsxReader reader(path, limits);
        reader.setExpatForSheets(expat);
        reader.open();
        const QStringList names = reader.sheetNames();
        if (index >= names.size())
            return lines;
        reader.readSheet(
            names[index],
            [&](qint64 row, const QVector<QString>& cells) {
                if (row < 0)
                    __builtin_trap(); // rows are numbered from 0
                lines.append(QString::number(row) + QLatin1Char(':') +
                             QStringList(cells.begin(), cells.end()).join(QChar(0x1F)));
                return true;
            },
            index == 1 ? 15 : 16384);
    } catch (const XlsxError&) {
        // A refusal is an answer, not a finding.
        refused = true;
        lines.clear();
    }
    return lines;
}

// Reads every sheet (at most a few) to text, through the lean scanner and through expat. Where
// both read a sheet, they must give the same rows: the lean scanner is held to the general
// parser on every input. Smaller budgets than the program's keep each run short; the code
// paths are the same.
inline void readWorkbook(const QString& path) {
    XlsxLimits limits;
    limits.maxInflatedBytes = 32LL << 20;
    for (int i = 0; i < 4; ++i) {
        bool leanRefused = false, expatRefused = false;
        const QStringList lean = sheetText(path, limits, i, false, leanRefused);
        const QStringList expat = sheetText(path, limits, i, true, expatRefused);
        if (!leanRefused && !expatRefused && lean != expat)
            __builtin_trap();
    }
}

} // namespace zarvik::fuzz
