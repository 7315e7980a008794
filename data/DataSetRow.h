#pragma once

// The row type shared by the parts of the data set (navigation and state, posting and cached
// updates, the filtered and sorted view). Not for use outside data/.

#include "data/DataSet.h"

#include <QBitArray>
#include <optional>

namespace zarvik {

struct DataSetRow : FilterRow {
    QVector<QVariant> values;
    // SQLite's rowid of the stored row, fetched hidden with it: updates and deletes find the
    // row by it, so rows that share every value are still told apart. Empty for a row not
    // stored yet, or when the data set's query cannot give it.
    std::optional<qint64> rowid;
    int slot = -1; // position among the rows the filter columns were laid out over
    mutable QVector<QString> fold;
    mutable QBitArray foldValid;
    const QList<Field*>* fields = nullptr;

    const QVariant& value(int field) const override { return values[field]; }

    const QString& folded(int field) const override {
        if (fold.size() != values.size()) {
            fold.resize(values.size());
            foldValid.resize(values.size());
        }
        if (!foldValid.testBit(field)) {
            const QVariant& v = values[field];
            fold[field] =
                v.typeId() == QMetaType::QString ? v.toString().toCaseFolded() : v.toString();
            foldValid.setBit(field);
        }
        return fold[field];
    }

    void invalidate(int field) {
        if (field < foldValid.size())
            foldValid.clearBit(field);
    }
    void invalidateAll() { foldValid.fill(false); }
};

// A table or field name quoted for SQL.
inline QString quotedName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace zarvik
