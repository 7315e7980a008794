/*
 * Imports the digitization workbook into rakmana through the data module's FDTable1.
 * SpreadsheetImport streams a sheet's rows into a data set, and its row check can refuse single
 * rows or stop the read. DigitizationImport::run supplies that check through rowRefusal. It then
 * rewrites each cached row's identifier as integer digits and its date as dd/MM/yyyy, applies the
 * cached updates at once and writes the refused rows beside the database. Any Error drops the
 * cached rows and is rethrown as an ImportError whose text comes from reason.
 */
#include "digitization/DigitizationImport.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "workbook/XlsxReader.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

namespace zarvik {

// map names the target field for each sheet column in column order, so cell i goes to fields[i].
// Returns the number of rows posted; skipped, blank and refused rows are not counted.
int SpreadsheetImport::execute(DataSet* target) {
    QList<Field*> fields;
    for (const QString& name : map)
        fields.append(target->fieldByName(name));
    XlsxReader reader(fileName);
    reader.open();
    if (onRead)
        reader.setSheetProgress(onRead);
    refused.clear();
    stop = false;
    int count = 0;
    // The bound controls hear of the rows once, when the reading ends: a grid told of every
    // inserted row lays itself out again each time, which costs more than the reading itself.
    target->disableControls();
    target->beginBatch();
    try {
        reader.readSheet(
            sheetName,
            [&](qint64 row, const QVector<QString>& cells) {
                // row is zero-based, so skipLines of 1 skips the heading row. Reasons and refused
                // entries use row + 1, the number the workbook shows.
                if (row < skipLines)
                    return true;
                // A row is blank when every mapped cell is empty; cells beyond the map are
                // ignored.
                bool any = false;
                for (int i = 0; i < cells.size() && i < fields.size() && !any; ++i)
                    any = !cells[i].isEmpty();
                if (!any)
                    return true;
                if (rowCheck) {
                    QString reason = rowCheck(row + 1, cells);
                    // A check that sets stop ends the read at once. That row is neither stored nor
                    // listed as refused.
                    if (stop)
                        return false;
                    if (!reason.isEmpty()) {
                        refused.append({row + 1, std::move(reason)});
                        return true;
                    }
                }
                // Empty cells are not written, so those fields keep whatever append gives them.
                target->append();
                for (int i = 0; i < cells.size() && i < fields.size(); ++i)
                    if (!cells[i].isEmpty())
                        fields[i]->setAsString(cells[i]);
                target->post();
                ++count;
                return true;
            },
            int(fields.size()));
    } catch (...) {
        // An append left unposted by the error is cancelled, and the batch and controls are
        // restored before rethrowing. Rows already posted stay in the data set for the caller to
        // drop.
        if (target->editing())
            target->cancel();
        target->endBatch();
        target->enableControls();
        throw;
    }
    target->endBatch();
    target->enableControls();
    return count;
}

// Turns a numeric cell text into integer digits, rounded half away from zero on the first fraction
// digit alone. For example "12.5" gives "13", "2.49" gives "2", "99.9" carries to "100", ".5"
// gives "1", "007" gives "7" and "-0.4" gives "0" with no sign. Empty text or text outside the
// number form throws std::invalid_argument.
QString normalisedIdentifier(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        throw std::invalid_argument("empty");
    // [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'))
            ++i;
        return i - from;
    };
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        mantissa += digits();
    }
    bool valid = mantissa > 0;
    // An exponent is read only after at least one mantissa digit, so "e5" is rejected.
    if (valid && i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        valid = digits() > 0;
    }
    // Requiring i to reach n rejects trailing text such as "12a" or "1.2.3".
    if (!valid || i != n)
        throw std::invalid_argument("not a number");
    QString plain = XlsxReader::expandExponent(t);
    bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative || plain.startsWith(QLatin1Char('+')))
        plain.remove(0, 1);
    QString whole = plain.section(QLatin1Char('.'), 0, 0);
    const QString fraction = plain.section(QLatin1Char('.'), 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (!fraction.isEmpty() && fraction[0] >= QLatin1Char('5')) {
        // Round half away from zero by adding one to the digit string.
        int i = int(whole.size()) - 1;
        while (i >= 0 && whole[i] == QLatin1Char('9')) {
            whole[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            whole.prepend(QLatin1Char('1'));
        else
            whole[i] = QChar(whole[i].unicode() + 1);
    }
    // Leading zeros are removed after rounding, because a carry may have added a digit in front.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole == QLatin1String("0"))
        negative = false;
    return negative ? QLatin1Char('-') + whole : whole;
}

// Reads a whole number as a spreadsheet day serial counted from 30/12/1899; for example "42434"
// gives "05/03/2016". Any other text is returned unchanged, and callers compare with the input to
// tell whether a conversion happened.
QString dateFromSerial(const QString& text) {
    // A whole number: an optional sign and digits only (toLongLong alone would take blanks).
    const qsizetype start =
        text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start)
        return text;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return text;
    bool ok = false;
    const qint64 days = text.toLongLong(&ok);
    if (!ok || days < -693593 || days > 2958465) // outside the years 1 to 9999
        return text;
    return QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("dd/MM/yyyy"));
}

namespace {

// The digits of text[from, from + count), or -1 when any is not a digit.
int digitsAt(const QString& text, qsizetype from, qsizetype count) {
    // The caller keeps from + count within text. Four digits fit an int with room to spare.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// A time of day after a date: h:mm, h:mm:ss or h:mm:ss.fff, with an optional zone in ISO form.
bool isTimeOfDay(const QString& t) {
    static const QRegularExpression time(
        QStringLiteral(R"(^\d{1,2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}(:?\d{2})?)?$)"));
    return time.match(t).hasMatch();
}

} // namespace

// Returns dd/MM/yyyy for a serial, an ISO date alone or followed by T or a blank and a time, or a
// day/month/year date followed by a blank and a time. For example "2016-03-05T00:00:00" and
// "5/3/2016 00:00:00" both give "05/03/2016". Anything else comes back unchanged, including a
// slash date with no time and an impossible date such as 2016-02-30.
QString normalisedDate(const QString& text) {
    const QString serial = dateFromSerial(text);
    if (serial != text)
        return serial;
    const QString t = text.trimmed();
    int day = -1, month = -1, year = -1;
    qsizetype rest = -1; // where the time part starts
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        // 2016-03-05, 2016-03-05T00:00:00, 2016-03-05 00:00:00
        year = digitsAt(t, 0, 4);
        month = digitsAt(t, 5, 2);
        day = digitsAt(t, 8, 2);
        rest = 10;
        if (t.size() == 10)
            rest = -2; // a date alone
        else if (t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' '))
            return text;
    } else {
        // 05/03/2016 00:00:00: day/month/year as the workbook's dates are written, then a time.
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return text;
        const QStringList parts = t.left(blank).split(QLatin1Char('/'));
        if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 ||
            parts[2].size() != 4 || parts[0].isEmpty() || parts[1].isEmpty())
            return text;
        day = digitsAt(parts[0], 0, parts[0].size());
        month = digitsAt(parts[1], 0, parts[1].size());
        year = digitsAt(parts[2], 0, 4);
        rest = blank;
    }
    if (rest >= 0 && !isTimeOfDay(t.mid(rest + 1).trimmed()))
        return text;
    const QDate date(year, month, day);
    // QDate accepts negative years, so the -1 that digitsAt gives for a non-digit must be rejected
    // explicitly.
    if (day < 0 || month < 0 || year < 0 || !date.isValid())
        return text;
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The percentage n * 100 / divisor, rounded half to even; divisor must be positive. For 1 of 8: q
// is 100, p is 12 and rest is 4; 2 * 4 equals 8 and p is even, so the result stays 12. For 3 of 8,
// p is 37 and odd, so it rounds to 38.
int percentHalfEven(qint64 n, qint64 divisor) {
    const qint64 q = n * 100;
    qint64 p = q / divisor;
    const qint64 rest = q % divisor;
    if (2 * rest > divisor || (2 * rest == divisor && (p % 2) == 1))
        ++p;
    return int(p);
}

QString DigitizationImport::successText(const Result& r) {
    if (r.refusedCount() == 0)
        return QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: ") +
               QString::number(r.rowCount);
    // A refused row never hides behind the success headline: the count, the first rows with
    // their reasons, how many more, and where the whole list is.
    QString text =
        QStringLiteral("تم استيراد البيانات. عدد السجلات: ") + QString::number(r.rowCount);
    if (!r.refused.isEmpty()) {
        // The message stays bounded: only the first kListedInMessage rows are listed and the rest
        // are given as a count, leaving the full list to the error file.
        text += QStringLiteral("\nلم تحفظ %1 من صفوف المصنف:").arg(r.refused.size());
        for (int i = 0; i < r.refused.size() && i < kListedInMessage; ++i)
            text += QLatin1Char('\n') + refusedLine(r.refused[i]);
        if (r.refused.size() > kListedInMessage)
            text += QStringLiteral("\nوصفوف أخرى لم تحفظ عددها %1")
                        .arg(r.refused.size() - kListedInMessage);
    }
    if (r.refusedByDatabase > 0)
        text += QStringLiteral("\nرفضت قاعدة البيانات %1 من السجلات فلم تحفظ.")
                    .arg(r.refusedByDatabase);
    if (!r.errorFile.isEmpty())
        text +=
            QStringLiteral("\nالقائمة الكاملة في الملف:\n") + QDir::toNativeSeparators(r.errorFile);
    else if (!r.errorFileProblem.isEmpty())
        text += QStringLiteral("\nتعذرت كتابة قائمة الصفوف التي لم تحفظ: ") + r.errorFileProblem;
    return text;
}

QString DigitizationImport::refusedLine(const RefusedRow& row) {
    return QStringLiteral("الصف %1: %2").arg(row.row).arg(row.reason);
}

// Checks one workbook row before it is stored and returns the first reason, or empty when the row
// may be stored. The identifier column is found by the field name ideleve in map. An empty or
// non-numeric identifier sets *fatal, which is written only when the pointer is non-null. A
// too-long identifier or an over-wide text cell refuses only its own row.
QString DigitizationImport::rowRefusal(const QVector<QString>& cells, const DataSet& table,
                                       const QStringList& map, bool* fatal) {
    if (fatal)
        *fatal = false;
    const qsizetype idColumn = map.indexOf(QStringLiteral("ideleve"));
    if (idColumn >= 0) {
        const QString raw = cells.value(idColumn).trimmed();
        if (raw.isEmpty()) {
            if (fatal)
                *fatal = true;
            return QStringLiteral("رقم التعريف فارغ");
        }
        QString normal;
        try {
            normal = normalisedIdentifier(raw);
        } catch (const std::invalid_argument&) {
            if (fatal)
                *fatal = true;
            const QString shown =
                raw.size() > 30 ? raw.left(30) + QChar(0x2026) : raw; // a hostile size stays short
            return QStringLiteral("رقم التعريف \"%1\" ليس عددا صحيحا").arg(shown);
        }
        // The width is measured on the normalised digits, not on the raw cell, so "00012" counts
        // as 2 digits.
        const int width = table.fieldByName(QStringLiteral("ideleve"))->size();
        if (width > 0 && normal.size() > width)
            return QStringLiteral("رقم التعريف من %1 رقما، وأقصاه %2 رقما")
                .arg(normal.size())
                .arg(width);
    }
    for (int i = 0; i < cells.size() && i < map.size(); ++i) {
        if (i == idColumn)
            continue;
        const Field* f = table.fieldByName(map[i]);
        // The column is named by a letter counted from 'A' for index 0.
        if (f->dataType() == FieldType::Text && f->size() > 0 && cells[i].size() > f->size())
            return QStringLiteral("النص في العمود %1 (%2) من %3 حرفا، وأقصاه %4 حرفا")
                .arg(QChar(QLatin1Char('A').unicode() + i))
                .arg(map[i])
                .arg(cells[i].size())
                .arg(f->size());
    }
    return {};
}

// QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
// leaves any earlier list in place. Exactly one of errorFile and errorFileProblem is set, and the
// file is rewritten after every import that gets this far, even when nothing was refused.
void DigitizationImport::writeErrorFile(Result& r, const QString& workbook) const {
    const QString path =
        QFileInfo(m_dm.databasePath()).absoluteDir().filePath(QLatin1String(kErrorFileName));
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        r.errorFileProblem = out.errorString();
        return;
    }
    QString text;
    text += QStringLiteral("استيراد ملف الرقمنة: ") + QDir::toNativeSeparators(workbook) + '\n';
    text += QStringLiteral("التاريخ: ") +
            QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + '\n';
    text += QStringLiteral("عدد السجلات: ") + QString::number(r.rowCount) + '\n';
    text += QStringLiteral("الصفوف التي لم تحفظ: ") + QString::number(r.refused.size()) + '\n';
    for (const RefusedRow& row : r.refused)
        text += refusedLine(row) + '\n';
    if (r.refusedByDatabase > 0)
        text +=
            QStringLiteral("رفضت قاعدة البيانات %1 من السجلات فلم تحفظ.").arg(r.refusedByDatabase) +
            '\n';
    // The byte-order mark lets every text editor of the clerk's system read the Arabic.
    out.write("\xEF\xBB\xBF");
    out.write(text.toUtf8());
    if (!out.commit()) {
        r.errorFileProblem = out.errorString();
        return;
    }
    r.errorFile = path;
}

// Holds the connection's writes for FDTable1 for the whole pass; the scope guard releases them on
// every exit. Workbook rows go into the data set's update cache. A second pass normalises each
// cached identifier and date and warns about short or repeated identifiers, and then applyUpdates
// writes everything at once.
DigitizationImport::Result DigitizationImport::run(const QString& fileName) {
    DataSet* table = m_dm.FDTable1;
    // The pass pumps the window's events; until it ends, no other command writes the database.
    Connection* connection = m_dm.NewconnectionConnection;
    connection->holdWritesFor(table);
    const auto release = qScopeGuard([connection] { connection->holdWritesFor(nullptr); });
    Result result;
    // detached records that the grid was told to let go, so attach binds it again exactly once, on
    // success or on error, and only if it was detached.
    bool detached = false;
    auto attach = [&] {
        if (detached && onGridAttached)
            onGridAttached(true);
        detached = false;
    };
    try {
        if (onProgress)
            onProgress(0);
        // With cached updates on, nothing reaches the database until applyUpdates, so a failed
        // pass can be undone with cancelUpdates.
        table->setCachedUpdates(true);
        if (!table->active())
            table->open();

        SpreadsheetImport workbook;
        workbook.fileName = fileName;
        // A row without a usable identifier fails the whole import, named by its workbook row:
        // the clerk mends the workbook and imports it again. A row with an identifier too long
        // for its column or a value wider than its column is refused alone; the rest is stored.
        QString fatalRow;
        workbook.rowCheck = [&](qint64 row, const QVector<QString>& cells) {
            bool fatal = false;
            QString reason = rowRefusal(cells, *table, workbook.map, &fatal);
            if (fatal) {
                fatalRow = refusedLine({row, reason});
                workbook.stop = true;
            }
            return reason;
        };
        if (onReadProgress)
            workbook.onRead = [this](qint64 done, qint64 total) {
                if (total > 0)
                    onReadProgress(int(std::min<qint64>(100, done * 100 / total)));
            };
        workbook.execute(table);
        // The fatal reason is thrown only once execute has returned, with the reader stopped and
        // the batch closed.
        if (!fatalRow.isEmpty())
            throw ImportError(fatalRow);
        result.refused = workbook.refused;

        const int rowCount = table->recordCount();
        // A divisor of 1 avoids dividing by zero when the set is empty; the loop then does not
        // run.
        const int divisor = rowCount == 0 ? 1 : rowCount;
        QSet<QString> seen;
        if (onGridAttached)
            onGridAttached(false);
        detached = true;

        Field* id = table->fieldByName(QStringLiteral("ideleve"));
        Field* date = table->fieldByName(QStringLiteral("dateN"));
        // Inside a batch rewritten rows keep their place, so each row is visited once.
        table->beginBatch();
        try {
            table->first();
            for (int n = 1; n <= rowCount; ++n) {
                QString normal;
                try {
                    // Every row of the data set is visited, so a failure here names the record by
                    // its position n and not by a workbook row.
                    normal = normalisedIdentifier(id->asString());
                } catch (const std::invalid_argument&) {
                    const QString raw = id->asString().trimmed();
                    throw ImportError(
                        raw.isEmpty()
                            ? QStringLiteral("رقم التعريف فارغ في السجل رقم %1").arg(n)
                            : QStringLiteral("رقم التعريف \"%1\" ليس عددا صحيحا (السجل رقم %2)")
                                  .arg(raw)
                                  .arg(n));
                }
                // Short and repeated identifiers only warn, and the row is still stored. A short
                // identifier is never added to seen, so a repeated short one warns as short each
                // time.
                if (normal.size() < 16) {
                    dialogs().message(
                        QStringLiteral("تحذير: رقم التعريف أقل من 16 خانة في السجل رقم ") +
                        QString::number(n));
                } else if (seen.contains(normal)) {
                    dialogs().message(QStringLiteral("تحذير: رقم التعريف مكرر: ") + normal);
                } else {
                    seen.insert(normal);
                }
                // The identifier is written back even when unchanged. The date is written only
                // when normalisedDate changed it.
                table->edit();
                id->setAsString(normal);
                table->post();
                const QString dateText = date->asString();
                const QString converted = normalisedDate(dateText);
                if (converted != dateText) {
                    table->edit();
                    date->setAsString(converted);
                    table->post();
                }
                if (onProgress)
                    onProgress(percentHalfEven(n, divisor));
                table->next();
            }
        } catch (...) {
            table->endBatch();
            throw;
        }
        table->endBatch();

        result.refusedByDatabase = table->applyUpdates(-1);
        if (result.refusedByDatabase > 0)
            table->cancelUpdates(); // refused rows are dropped, never written later
        // The count is read after any refused rows are dropped, so it gives the rows left in the
        // set.
        result.rowCount = table->recordCount();
        attach();
        // Called only after the grid is attached again. A write failure does not throw; it is
        // reported in result.
        writeErrorFile(result, fileName);
    } catch (const Error& e) {
        // Nothing of a failed import stays behind: its rows leave the cache.
        table->cancelUpdates();
        attach();
        // An ImportError thrown above also lands here. reason returns its text unchanged, so it is
        // not reworded.
        throw ImportError(reason(e));
    }
    return result;
}

// Maps an error to the clerk's text: the pass's own reasons as they are, workbook reading problems
// by their kind, and any other error as a database failure.
QString DigitizationImport::reason(const Error& e) {
    if (dynamic_cast<const ImportError*>(&e))
        return e.message(); // the pass's own reasons are already the clerk's
    if (const auto* x = dynamic_cast<const XlsxError*>(&e)) {
        switch (x->kind()) {
        case XlsxError::Kind::CannotOpen:
            return QStringLiteral("تعذر فتح الملف للقراءة");
        case XlsxError::Kind::Encrypted:
            return QStringLiteral("الملف محمي بكلمة سر أو محفوظ بصيغة xls القديمة؛ "
                                  "احفظه بصيغة xlsx دون كلمة سر ثم أعد المحاولة");
        case XlsxError::Kind::NotWorkbook:
            return QStringLiteral("الملف ليس مصنف Excel بصيغة xlsx");
        case XlsxError::Kind::NoSheet:
            return QStringLiteral("لا توجد في المصنف ورقة باسم Eleve");
        case XlsxError::Kind::Damaged:
            break;
        }
        // Damaged, and any kind not listed above, gives the general workbook text.
        return QStringLiteral("المصنف تالف أو أكبر مما يمكن قراءته");
    }
    const QString text = e.message();
    // The search is case-sensitive and matches SQLite wording such as "database is locked".
    if (text.contains(QLatin1String("locked")) || text.contains(QLatin1String("busy")))
        return QStringLiteral("قاعدة البيانات مشغولة ببرنامج آخر، فلم يحفظ أي سجل");
    return QStringLiteral("تعذر حفظ السجلات في قاعدة البيانات، فلم يحفظ أي سجل");
}

} // namespace zarvik
