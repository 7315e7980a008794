/*
 * Builds the two row lists the cursor moves over: m_sorted holds every row of m_rows in sort-key
 * order, and m_view holds the rows of m_sorted that pass the compiled filter. rebuildSorted has to
 * run before rebuildView, because the view is taken from the sorted list. Filtering reads
 * case-folded, column-wide text from Columns, which is laid out over m_rows and rebuilt only when
 * m_rowsGeneration changes, with each row keeping its slot in that layout. setIndexFieldNames,
 * setFilter and setFiltered rebuild at once while the data set is open, and only store the setting
 * while it is closed.
 */
#include "data/DataSet.h"

#include "data/Connection.h"
#include "data/DataSetRow.h"
#include "data/DataSource.h"
#include "data/DatabaseError.h"

#include <algorithm>

namespace zarvik {

// Sorting and filtering: the rows in sort order and the ones among them that pass the filter.

// Sorts and filters the rows again; the current row stays current where it still passes.
void DataSet::resortKeepingCurrent() {
    // The current row is taken as a pointer before the rebuild, because its index in the view may
    // change.
    DataSetRow* cur = currentRow();
    rebuildSorted();
    rebuildView();
    const int at = cur ? locateRow(cur) : -1;
    // A row that no longer passes the filter gives up its place, and the first row becomes
    // current.
    m_cur = at >= 0 ? at : (m_view.empty() ? -1 : 0);
    keepEndsWithCurrent();
    notify(Event::Changed);
}

void DataSet::endBatch() {
    // An endBatch with no open batch is ignored. With nested batches only the outermost end
    // resorts: after two begins, the first end only brings m_batch down to 1.
    if (m_batch == 0 || --m_batch > 0 || !active())
        return;
    resortKeepingCurrent();
}

// ---------------------------------------------------------------- sort and filter

void DataSet::setIndexFieldNames(const QString& names) {
    QList<QPair<int, bool>> keys;
    // The names are split at ';', each optionally followed by ':' and options. "City; Name:D"
    // sorts ascending by City, then descending by Name. An option holding D anywhere means
    // descending; empty, A or N mean ascending; anything else throws before any setting changes.
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString name = part.trimmed();
        bool desc = false;
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString opt = name.mid(colon + 1).trimmed().toUpper();
            name = name.left(colon).trimmed();
            if (opt.contains(QLatin1Char('D')))
                desc = true;
            else if (!opt.isEmpty() && opt != QLatin1String("A") && opt != QLatin1String("N"))
                throw DatabaseError(
                    QStringLiteral("%1: invalid sort option '%2'").arg(objectName(), part));
        }
        const Field* f = findField(name);
        if (!f) {
            // An unknown name is skipped only while the data set is closed and its fields are not
            // persistent; otherwise it throws.
            if (m_persistentFields || active())
                throw DatabaseError(
                    QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
            continue;
        }
        keys.append({f->index(), desc});
    }
    // The browse-mode check comes before the new keys are stored, so a refusal leaves the old sort
    // order in force.
    if (active())
        checkBrowseMode();
    m_indexFieldNames = names;
    m_sortKeys = keys;
    if (!active())
        return;
    resortKeepingCurrent();
}

void DataSet::rebuildSorted() {
    m_sorted.clear();
    m_sorted.reserve(m_rows.size());
    for (auto& r : m_rows)
        m_sorted.push_back(r.get());
    if (m_sortKeys.isEmpty())
        return;
    // Keys are read out once, so the comparisons touch no QVariant.
    struct Key {
        bool null;
        qint64 number;
        const QString* text;
    };
    const size_t n = m_sorted.size();
    const size_t k = size_t(m_sortKeys.size());
    std::vector<Key> keys(n * k);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < k; ++j) {
            const int field = m_sortKeys[qsizetype(j)].first;
            const QVariant& v = m_sorted[i]->values[field];
            Key& key = keys[i * k + j];
            key.null = v.isNull();
            key.number = 0;
            key.text = nullptr;
            if (key.null)
                continue;
            if (m_fields[field]->dataType() == FieldType::Integer)
                key.number = v.toLongLong();
            else
                key.text = &m_sorted[i]->folded(field);
        }
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    // A stable sort keeps rows with equal keys in their m_rows order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t j = 0; j < k; ++j) {
            const Key& x = keys[a * k + j];
            const Key& y = keys[b * k + j];
            int c;
            // A null sorts before any value when ascending and after it when descending; two nulls
            // count as equal.
            if (x.null || y.null)
                c = x.null == y.null ? 0 : (x.null ? -1 : 1);
            else if (x.text)
                c = x.text->compare(*y.text);
            else
                c = x.number < y.number ? -1 : (x.number > y.number ? 1 : 0);
            if (c != 0)
                return m_sortKeys[qsizetype(j)].second ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<DataSetRow*> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = m_sorted[order[i]];
    m_sorted = std::move(sorted);
}

void DataSet::Columns::sync() {
    // A layout built for the current generation is kept as it is; a newer generation drops every
    // cached column and renumbers the rows' slots.
    if (generation == owner->m_rowsGeneration)
        return;
    generation = owner->m_rowsGeneration;
    cache.clear();
    rows.clear();
    rows.reserve(owner->m_rows.size());
    for (auto& r : owner->m_rows) {
        r->slot = int(rows.size());
        rows.push_back(r.get());
    }
}

// Builds a field's column the first time it is asked for. Cells are laid end to end, each followed
// by U+0000, and starts holds each cell's first index. For cells "Ab", null and "c", the text is
// "ab\0\0c\0" and starts is 0, 3, 4, 6.
const FoldedColumn& DataSet::Columns::column(int field) {
    sync();
    if (cache.size() != size_t(owner->m_fields.size()))
        cache.resize(size_t(owner->m_fields.size()));
    auto& slot = cache[size_t(field)];
    if (!slot) {
        slot = std::make_unique<FoldedColumn>();
        slot->null.reserve(rows.size());
        slot->starts.reserve(rows.size() + 1);
        slot->starts.push_back(0);
        QString raw;
        for (const DataSetRow* r : rows) {
            const QVariant& v = r->values[field];
            slot->null.push_back(v.isNull());
            if (!v.isNull())
                raw += v.toString();
            raw += QChar(0);
        }
        // One separator per row proves that no cell holds U+0000 of its own.
        if (raw.count(QChar(0)) == qsizetype(rows.size())) {
            // One folding pass over the whole column; folding may change a cell's length but
            // keeps the separators (no other character folds to U+0000), so the cells are found
            // again by them.
            slot->text = raw.toCaseFolded();
            const QChar* data = slot->text.constData();
            for (qsizetype i = 0, n = slot->text.size(); i < n; ++i)
                if (data[i].unicode() == 0)
                    slot->starts.push_back(i + 1);
        } else {
            // A cell holds U+0000 itself (another tool wrote it): the cells are folded one by
            // one and their bounds kept as they are laid end to end, so no later row moves.
            raw.clear();
            QString& text = slot->text;
            for (const DataSetRow* r : rows) {
                const QVariant& v = r->values[field];
                if (!v.isNull())
                    text += v.toString().toCaseFolded();
                text += QChar(0);
                slot->starts.push_back(text.size());
            }
        }
    }
    return *slot;
}

void DataSet::rebuildView() {
    m_view.clear();
    // Without an active compiled filter the view is the sorted list as it stands.
    if (!m_filtered || !m_filter) {
        m_view = m_sorted;
        return;
    }
    m_view.reserve(m_sorted.size());
    m_columns.sync();
    // While the filter matches, each row's ordinal is its slot in the column layout; it is reset
    // to -1 afterwards.
    for (DataSetRow* r : m_sorted)
        r->ordinal = r->slot;
    m_filter->prepare(int(m_columns.rows.size()), m_columns);
    for (DataSetRow* r : m_sorted)
        if (m_filter->matches(*r))
            m_view.push_back(r);
    m_filter->unprepare();
    for (DataSetRow* r : m_sorted)
        r->ordinal = -1;
}

void DataSet::compileFilter() {
    m_filter.reset();
    // A blank expression leaves no compiled filter, so every row passes.
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        m_filter.emplace(m_filterText, fieldDefs());
}

void DataSet::setFilter(const QString& expression) {
    if (expression == m_filterText)
        return;
    // While the data set is closed or unfiltered, only the text is stored; it is compiled once
    // filtering applies.
    if (active() && m_filtered)
        applyFilter(expression, true);
    else
        m_filterText = expression;
}

void DataSet::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    if (active())
        applyFilter(m_filterText, on);
    else
        m_filtered = on;
}

void DataSet::applyFilter(const QString& expression, bool on) {
    checkBrowseMode();
    std::optional<FilterExpression> compiled;
    if (on && !expression.trimmed().isEmpty())
        compiled.emplace(expression, fieldDefs()); // throws before anything changes
    m_filterText = expression;
    m_filtered = on;
    m_filter = std::move(compiled);
    rebuildView();
    // A filter change always moves the cursor to the first row of the new view.
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify(Event::Changed);
}

} // namespace zarvik
