#include "digitization/DigitizationImport.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"
#include "data/Tdm.h"
#include "workbook/XlsxReader.h"

#include <QDate>
#include <QScopeGuard>
#include <QSet>

namespace zarvik {

int SpreadsheetImport::execute(DataSet* target) {
    QList<Field*> fields;
    for (const QString& name : map)
        fields.append(target->fieldByName(name));
    XlsxReader reader(fileName);
    reader.open();
    int count = 0;
    // The bound controls hear of the rows once, when the reading ends: a grid told of every
    // inserted row lays itself out again each time, which costs more than the reading itself.
    target->disableControls();
    target->beginBatch();
    try {
        reader.readSheet(
            sheetName,
            [&](qint64 row, const QVector<QString>& cells) {
                if (row < skipLines)
                    return true;
                bool any = false;
                for (int i = 0; i < cells.size() && i < fields.size() && !any; ++i)
                    any = !cells[i].isEmpty();
                if (!any)
                    return true;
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
    if (valid && i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ++i;
        valid = digits() > 0;
    }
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
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole == QLatin1String("0"))
        negative = false;
    return negative ? QLatin1Char('-') + whole : whole;
}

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

int percentHalfEven(qint64 n, qint64 divisor) {
    const qint64 q = n * 100;
    qint64 p = q / divisor;
    const qint64 rest = q % divisor;
    if (2 * rest > divisor || (2 * rest == divisor && (p % 2) == 1))
        ++p;
    return int(p);
}

QString DigitizationImport::successText(const Result& r) {
    QString text =
        QStringLiteral("تم استيراد البيانات بنجاح. عدد السجلات: ") + QString::number(r.rowCount);
    if (r.refused > 0)
        text = QStringLiteral("تم استيراد البيانات. عدد السجلات: ") + QString::number(r.rowCount) +
               QStringLiteral("\nرفضت قاعدة البيانات %1 من السجلات فلم تحفظ.").arg(r.refused);
    return text;
}

DigitizationImport::Result DigitizationImport::run(const QString& fileName) {
    DataSet* table = m_dm.FDTable1;
    // The pass pumps the window's events; until it ends, no other command writes the database.
    Connection* connection = m_dm.NewconnectionConnection;
    connection->holdWritesFor(table);
    const auto release = qScopeGuard([connection] { connection->holdWritesFor(nullptr); });
    Result result;
    bool detached = false;
    auto attach = [&] {
        if (detached && onGridAttached)
            onGridAttached(true);
        detached = false;
    };
    try {
        if (onProgress)
            onProgress(0);
        table->setCachedUpdates(true);
        if (!table->active())
            table->open();

        SpreadsheetImport workbook;
        workbook.fileName = fileName;
        workbook.execute(table);

        result.rowCount = table->recordCount();
        const int divisor = result.rowCount == 0 ? 1 : result.rowCount;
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
            for (int n = 1; n <= result.rowCount; ++n) {
                QString normal;
                try {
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
                if (normal.size() < 16) {
                    dialogs().message(
                        QStringLiteral("تحذير: رقم التعريف أقل من 16 خانة في السجل رقم ") +
                        QString::number(n));
                } else if (seen.contains(normal)) {
                    dialogs().message(QStringLiteral("تحذير: رقم التعريف مكرر: ") + normal);
                } else {
                    seen.insert(normal);
                }
                table->edit();
                id->setAsString(normal);
                table->post();
                const QString dateText = date->asString();
                const QString converted = dateFromSerial(dateText);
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

        result.refused = table->applyUpdates(-1);
        if (result.refused > 0)
            table->cancelUpdates(); // refused rows are dropped, never written later
        attach();
    } catch (const Error& e) {
        // Nothing of a failed import stays behind: its rows leave the cache.
        table->cancelUpdates();
        attach();
        throw ImportError(reason(e));
    }
    return result;
}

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
        return QStringLiteral("المصنف تالف أو أكبر مما يمكن قراءته");
    }
    const QString text = e.message();
    if (text.contains(QLatin1String("locked")) || text.contains(QLatin1String("busy")))
        return QStringLiteral("قاعدة البيانات مشغولة ببرنامج آخر، فلم يحفظ أي سجل");
    return QStringLiteral("تعذر حفظ السجلات في قاعدة البيانات، فلم يحفظ أي سجل");
}

} // namespace zarvik
