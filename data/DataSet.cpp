#include "data/DataSet.h"

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/DatabaseError.h"

#include <algorithm>

namespace zarvik {

struct DataSetRow : FilterRow {
    QVector<QVariant> values;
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

namespace {

QString quoted(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

[[noreturn]] void closedError() {
    throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

} // namespace

// ---------------------------------------------------------------- Field

QVariant Field::value() const {
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const {
    return value().isNull();
}

QString Field::asString() const {
    const QVariant v = value();
    return v.isNull() ? QString() : v.toString();
}

qint64 Field::asInteger() const {
    return value().toLongLong();
}

QVariant Field::parseInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    // Only ASCII digits with an optional leading sign make a whole number.
    bool plain = true;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            plain = false;
    }
    const qint64 v = plain ? t.toLongLong(&ok) : 0;
    if (!plain || !ok || t == QLatin1String("+") || t == QLatin1String("-"))
        throw DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (v < INT32_MIN || v > INT32_MAX)
        throw DatabaseError(
            QStringLiteral("'%1' is not a valid integer value: out of range").arg(text));
    return QVariant(v);
}

void Field::setValue(const QVariant& value) {
    QVariant v = value;
    if (!v.isNull() && m_def.type == FieldType::Integer && v.typeId() != QMetaType::LongLong) {
        if (v.typeId() == QMetaType::QString)
            v = parseInteger(v.toString());
        else
            v = QVariant(v.toLongLong());
    } else if (!v.isNull() && m_def.type == FieldType::Text && v.typeId() != QMetaType::QString) {
        v = QVariant(v.toString());
    }
    m_dataSet->setCurrentValue(this, v);
}

void Field::setAsString(const QString& text) {
    if (m_def.type == FieldType::Integer)
        m_dataSet->setCurrentValue(this, parseInteger(text));
    else
        m_dataSet->setCurrentValue(this, QVariant(text));
}

void Field::clear() {
    m_dataSet->setCurrentValue(this, QVariant());
}

// ---------------------------------------------------------------- DataSet: configuration

DataSet::DataSet(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection) {
    setObjectName(name);
    m_columns.owner = this;
    if (m_connection)
        m_connection->attach(this);
}

DataSet::~DataSet() {
    // Whatever is still pending is dropped, never stored.
    m_newRow.reset();
    m_state = State::Inactive;
    if (m_connection)
        m_connection->detach(this);
    for (DataSource* src : QList<DataSource*>(m_sources))
        src->setDataSet(nullptr);
    qDeleteAll(m_fields);
}

void DataSet::setTableName(const QString& table) {
    setUpdateTable(table);
    m_sql = QStringLiteral("SELECT * FROM %1").arg(quoted(table));
}

void DataSet::setFieldDefs(const QList<FieldDef>& defs) {
    m_insertSql.clear();
    if (active())
        throw DatabaseError(QStringLiteral("Cannot change the fields of an open dataset"));
    qDeleteAll(m_fields);
    m_fields.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < defs.size(); ++i) {
        auto* f = new Field(this, i, defs[i]);
        m_fields.append(f);
        m_fieldIndex.insert(defs[i].name.toCaseFolded(), f);
    }
    m_persistentFields = !defs.isEmpty();
    if (!m_keyFieldNames.isEmpty())
        setKeyFields(m_keyFieldNames);
}

void DataSet::setFieldSize(const QString& field, int size) {
    fieldByName(field)->setSize(size);
}

void DataSet::setKeyFields(const QString& names) {
    m_keyFieldNames = names;
    m_keyFields.clear();
    for (Field* f : m_fields)
        f->isKey = false;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (Field* f = findField(n.trimmed())) {
            f->isKey = true;
            m_keyFields.append(f->index());
        }
    }
}

QList<FieldDef> DataSet::fieldDefs() const {
    QList<FieldDef> defs;
    for (const Field* f : m_fields)
        defs.append(f->def());
    return defs;
}

Field* DataSet::findField(const QString& name) const {
    return m_fieldIndex.value(name.toCaseFolded());
}

Field* DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f)
        throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
    return f;
}

// ---------------------------------------------------------------- lifecycle

void DataSet::checkActive() const {
    if (m_state == State::Inactive)
        closedError();
}

void DataSet::open() {
    if (active())
        return;
    if (!m_connection || !m_connection->connected())
        throw DatabaseError(QStringLiteral("%1: Connection is not open").arg(objectName()));
    if (m_sql.isEmpty())
        throw DatabaseError(QStringLiteral("%1: Command text must not be empty").arg(objectName()));
    BusyCursor busy;
    fetch();
    compileFilter();
    rebuildSorted();
    rebuildView();
    m_state = State::Browse;
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify(Event::Active);
}

void DataSet::fetch() {
    Statement st(m_connection->handle(), m_sql);
    const int columns = st.columnCount();
    if (!m_persistentFields) {
        m_insertSql.clear();
        qDeleteAll(m_fields);
        m_fields.clear();
        m_fieldIndex.clear();
        for (int i = 0; i < columns; ++i) {
            auto* f =
                new Field(this, i, Schema::parseColumn(st.columnName(i), st.columnDeclType(i)));
            m_fields.append(f);
            m_fieldIndex.insert(f->fieldName().toCaseFolded(), f);
        }
        if (!m_keyFieldNames.isEmpty())
            setKeyFields(m_keyFieldNames);
    }
    // Map each field to its result column by name.
    QVector<int> columnOf(m_fields.size(), -1);
    for (int c = 0; c < columns; ++c)
        if (Field* f = findField(st.columnName(c)))
            columnOf[f->index()] = c;
    for (int i = 0; i < m_fields.size(); ++i)
        if (columnOf[i] < 0)
            throw DatabaseError(QStringLiteral("%1: Field '%2' not found in the result")
                                    .arg(objectName(), m_fields[i]->fieldName()));
    clearRows();
    const int n = int(m_fields.size());
    while (st.step()) {
        auto row = std::make_unique<DataSetRow>();
        row->values.resize(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = st.column(columnOf[i]);
            if (!v.isNull()) {
                if (m_fields[i]->dataType() == FieldType::Integer &&
                    v.typeId() != QMetaType::LongLong)
                    v = QVariant(v.toLongLong());
                else if (m_fields[i]->dataType() == FieldType::Text &&
                         v.typeId() != QMetaType::QString)
                    v = QVariant(v.toString());
            }
            row->values[i] = std::move(v);
        }
        m_rows.push_back(std::move(row));
    }
    rowsChanged();
}

void DataSet::clearRows() {
    rowsChanged();
    m_view.clear();
    m_sorted.clear();
    m_rows.clear();
    m_newRow.reset();
    m_journal.clear();
    m_journalIndex.clear();
    m_cur = -1;
}

void DataSet::close() {
    if (!active())
        return;
    // Closing drops a pending record and the cached-update journal.
    clearRows();
    m_modified = false;
    m_state = State::Inactive;
    m_eof = m_bof = true;
    notify(Event::Active);
}

void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    if (!m_journal.empty())
        throw DatabaseError(QStringLiteral("%1: Cannot refresh while cached updates are pending")
                                .arg(objectName()));
    BusyCursor busy;
    const int oldCur = m_cur;
    const QVector<QVariant> keys = currentRow() ? keyValues(currentRow()) : QVector<QVariant>();
    fetch();
    rebuildSorted();
    rebuildView();
    int found = -1;
    if (!keys.isEmpty()) {
        for (int i = 0; i < int(m_view.size()) && found < 0; ++i)
            if (keyValues(m_view[i]) == keys)
                found = i;
    }
    if (found < 0)
        found = m_view.empty() ? -1 : std::clamp(oldCur, 0, int(m_view.size()) - 1);
    m_cur = found;
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    notify(Event::Changed);
}

QVector<QVariant> DataSet::keyValues(const DataSetRow* row) const {
    QVector<QVariant> keys;
    if (m_keyFields.isEmpty())
        return row->values;
    for (int k : m_keyFields)
        keys.append(row->values[k]);
    return keys;
}

// ---------------------------------------------------------------- notification

void DataSet::notify(Event e, Field* field) {
    if (m_disableCount > 0) {
        m_deferredChange = true;
        return;
    }
    for (DataSource* src : QList<DataSource*>(m_sources)) {
        for (DataLink* link : QList<DataLink*>(src->m_links)) {
            switch (e) {
            case Event::Active:
                link->activeChanged();
                break;
            case Event::Changed:
                link->dataSetChanged();
                break;
            case Event::Scrolled:
                link->dataSetScrolled();
                break;
            case Event::Record:
                link->recordChanged(field);
                break;
            case Event::Editing:
                link->editingChanged();
                break;
            }
        }
    }
}

// Sorts and filters the rows again; the current row stays current where it still passes.
void DataSet::resortKeepingCurrent() {
    DataSetRow* cur = currentRow();
    rebuildSorted();
    rebuildView();
    const int at = cur ? locateRow(cur) : -1;
    m_cur = at >= 0 ? at : (m_view.empty() ? -1 : 0);
    notify(Event::Changed);
}

void DataSet::endBatch() {
    if (m_batch == 0 || --m_batch > 0 || !active())
        return;
    resortKeepingCurrent();
}

void DataSet::disableControls() {
    ++m_disableCount;
}

void DataSet::enableControls() {
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_deferredChange) {
        m_deferredChange = false;
        notify(Event::Changed);
    }
}

void DataSet::setState(State s) {
    if (m_state == s)
        return;
    m_state = s;
    notify(Event::Editing);
}

void DataSet::updateRecord() {
    // Controls write what they hold even while the display is frozen.
    for (DataSource* src : QList<DataSource*>(m_sources))
        for (DataLink* link : QList<DataLink*>(src->m_links))
            link->updateData();
}

// ---------------------------------------------------------------- sort and filter

void DataSet::setIndexFieldNames(const QString& names) {
    QList<QPair<int, bool>> keys;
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
            if (m_persistentFields || active())
                throw DatabaseError(
                    QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
            continue;
        }
        keys.append({f->index(), desc});
    }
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
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t j = 0; j < k; ++j) {
            const Key& x = keys[a * k + j];
            const Key& y = keys[b * k + j];
            int c;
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

const FoldedColumn& DataSet::Columns::column(int field) {
    sync();
    if (cache.size() != size_t(owner->m_fields.size()))
        cache.resize(size_t(owner->m_fields.size()));
    auto& slot = cache[size_t(field)];
    if (!slot) {
        slot = std::make_unique<FoldedColumn>();
        slot->null.reserve(rows.size());
        QString raw;
        for (const DataSetRow* r : rows) {
            const QVariant& v = r->values[field];
            slot->null.push_back(v.isNull());
            if (!v.isNull())
                raw += v.toString();
            raw += QChar(0);
        }
        // One folding pass over the whole column; folding may change a cell's length but
        // keeps the separators, so the cells are found again by them.
        slot->text = raw.toCaseFolded();
        slot->starts.reserve(rows.size() + 1);
        slot->starts.push_back(0);
        const QChar* data = slot->text.constData();
        for (qsizetype i = 0, n = slot->text.size(); i < n; ++i)
            if (data[i].unicode() == 0)
                slot->starts.push_back(i + 1);
    }
    return *slot;
}

void DataSet::rebuildView() {
    m_view.clear();
    if (!m_filtered || !m_filter) {
        m_view = m_sorted;
        return;
    }
    m_view.reserve(m_sorted.size());
    m_columns.sync();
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
    if (m_filtered && !m_filterText.trimmed().isEmpty())
        m_filter.emplace(m_filterText, fieldDefs());
}

void DataSet::setFilter(const QString& expression) {
    if (expression == m_filterText)
        return;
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
    m_cur = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify(Event::Changed);
}

// ---------------------------------------------------------------- navigation

DataSetRow* DataSet::currentRow() const {
    if (m_cur < 0 || m_cur >= int(m_view.size()))
        return nullptr;
    return m_view[m_cur];
}

int DataSet::locateRow(const DataSetRow* row) const {
    for (int i = 0; i < int(m_view.size()); ++i)
        if (m_view[i] == row)
            return i;
    return -1;
}

bool DataSet::isEmpty() const {
    checkActive();
    return m_view.empty();
}

int DataSet::recordCount() const {
    checkActive();
    return int(m_view.size()) - (m_state == State::Insert ? 1 : 0);
}

int DataSet::recNo() const {
    checkActive();
    if (m_state == State::Insert)
        return -1;
    return m_cur < 0 ? 0 : m_cur + 1;
}

int DataSet::recNoAt(int viewRow) const {
    if (m_state == State::Insert) {
        // While inserting the record number is -1, whichever row is painted.
        return -1;
    }
    return viewRow + 1;
}

bool DataSet::isInsertRow(int viewRow) const {
    return m_state == State::Insert && viewRow == m_cur;
}

QVariant DataSet::valueAt(int viewRow, int field) const {
    if (viewRow < 0 || viewRow >= int(m_view.size()) || field < 0 || field >= m_fields.size())
        return {};
    return m_view[viewRow]->values[field];
}

void DataSet::moved(int index, bool bof, bool eof) {
    const bool changed = index != m_cur || bof != m_bof || eof != m_eof;
    m_cur = index;
    m_bof = bof;
    m_eof = eof;
    // A failed move still tells the links, so a navigator sees the end it ran into.
    if (changed)
        notify(Event::Scrolled);
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    moved(m_view.empty() ? -1 : 0, true, m_view.empty());
}

void DataSet::last() {
    checkActive();
    checkBrowseMode();
    moved(int(m_view.size()) - 1, m_view.empty(), true);
}

void DataSet::next() {
    checkActive();
    checkBrowseMode();
    if (m_cur + 1 < int(m_view.size()))
        moved(m_cur + 1, false, false);
    else
        moved(m_cur, m_bof, true);
}

void DataSet::prior() {
    checkActive();
    checkBrowseMode();
    if (m_cur > 0)
        moved(m_cur - 1, false, false);
    else
        moved(m_cur, true, m_eof);
}

void DataSet::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    if (m_view.empty())
        return;
    const int target = m_cur + distance;
    moved(std::clamp(target, 0, int(m_view.size()) - 1), target < 0, target >= int(m_view.size()));
}

void DataSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (m_view.empty())
        return;
    moved(std::clamp(recNo, 1, int(m_view.size())) - 1, false, false);
}

bool DataSet::locate(const QString& fieldNames, const QVariantList& values) {
    checkActive();
    QList<int> idx;
    for (const QString& n : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        idx.append(fieldByName(n.trimmed())->index());
    if (idx.size() != values.size())
        throw DatabaseError(
            QStringLiteral("%1: locate needs one value per field").arg(objectName()));
    checkBrowseMode();
    for (int i = 0; i < int(m_view.size()); ++i) {
        bool all = true;
        for (int k = 0; k < idx.size() && all; ++k) {
            const QVariant& v = m_view[i]->values[idx[k]];
            const QVariant& w = values[k];
            all = (v.isNull() && w.isNull()) ||
                  (!v.isNull() && !w.isNull() && v.toString() == w.toString());
        }
        if (all) {
            moved(i, false, false);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- editing

QVariant DataSet::currentValue(int field) const {
    checkActive();
    const DataSetRow* r = currentRow();
    return r ? r->values[field] : QVariant();
}

void DataSet::setCurrentValue(Field* field, const QVariant& value) {
    checkActive();
    if (!editing())
        throw DatabaseError(
            QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    DataSetRow* r = currentRow();
    r->values[field->index()] = value;
    r->invalidate(field->index());
    invalidateColumn(field->index());
    m_modified = true; // written, even with the same value
    notify(Event::Record, field);
}

void DataSet::checkBrowseMode() {
    checkActive();
    if (!editing())
        return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::insert() {
    checkActive();
    checkBrowseMode();
    auto row = std::make_unique<DataSetRow>();
    row->values.resize(m_fields.size());
    const int at = m_cur < 0 ? 0 : m_cur;
    m_view.insert(m_view.begin() + at, row.get());
    m_newRow = std::move(row);
    m_cur = at;
    m_modified = false;
    m_state = State::Insert;
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::append() {
    checkActive();
    checkBrowseMode();
    auto row = std::make_unique<DataSetRow>();
    row->values.resize(m_fields.size());
    m_view.push_back(row.get());
    m_newRow = std::move(row);
    m_cur = int(m_view.size()) - 1;
    m_modified = false;
    m_state = State::Insert;
    m_eof = true;
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::edit() {
    checkActive();
    if (editing())
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    m_editOriginal = currentRow()->values;
    m_modified = false;
    setState(State::Edit);
}

void DataSet::post() {
    checkActive();
    if (!editing())
        return;
    updateRecord();
    BusyCursor busy;
    DataSetRow* row = currentRow();
    if (m_state == State::Insert) {
        if (m_cachedUpdates)
            journal(JournalEntry::Insert, row, {});
        else
            writeInsert(row);
        m_rows.push_back(std::move(m_newRow));
        rowsChanged();
    } else {
        if (row->values != m_editOriginal) {
            if (m_cachedUpdates)
                journal(JournalEntry::Modify, row, m_editOriginal);
            else
                writeUpdate(row, m_editOriginal);
        }
    }
    m_modified = false;
    m_state = State::Browse;
    if (m_batch > 0) {
        notify(Event::Editing);
        return;
    }
    // The stored row takes its place in the sort order; the filter is applied again.
    rebuildSorted();
    rebuildView();
    int at = locateRow(row);
    if (at < 0)
        at = m_view.empty() ? -1 : std::clamp(m_cur, 0, int(m_view.size()) - 1);
    m_cur = at;
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::cancel() {
    checkActive();
    if (m_state == State::Insert) {
        const int at = m_cur;
        m_view.erase(m_view.begin() + at);
        m_newRow.reset();
        m_cur = m_view.empty() ? -1 : std::clamp(at, 0, int(m_view.size()) - 1);
    } else if (m_state == State::Edit) {
        DataSetRow* row = currentRow();
        row->values = m_editOriginal;
        row->invalidateAll();
        invalidateColumns();
    } else {
        return;
    }
    m_modified = false;
    m_state = State::Browse;
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::deleteRecord() {
    checkActive();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                .arg(objectName()));
    DataSetRow* row = currentRow();
    if (m_state == State::Edit) {
        // The unstored change goes with the row.
        row->values = m_editOriginal;
        row->invalidateAll();
    }
    BusyCursor busy;
    if (m_cachedUpdates) {
        std::unique_ptr<DataSetRow> keep;
        auto it = m_journalIndex.find(row);
        if (it != m_journalIndex.end() && m_journal[*it].kind == JournalEntry::Insert) {
            // A row inserted in the cache leaves no trace.
            const size_t pos = *it;
            m_journal.erase(m_journal.begin() + qsizetype(pos));
            m_journalIndex.clear();
            for (size_t i = 0; i < m_journal.size(); ++i)
                m_journalIndex.insert(m_journal[i].row, i);
            removeRow(row, nullptr);
        } else {
            journal(JournalEntry::Delete, row, row->values);
            removeRow(row, &m_journal[m_journalIndex.value(row)].deleted);
        }
    } else {
        writeDelete(row->values);
        removeRow(row, nullptr);
    }
    m_modified = false;
    m_state = State::Browse;
    rebuildSorted();
    rebuildView();
    m_cur = m_view.empty() ? -1 : std::clamp(m_cur, 0, int(m_view.size()) - 1);
    m_eof = m_view.empty();
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::removeRow(DataSetRow* row, std::unique_ptr<DataSetRow>* keep) {
    rowsChanged();
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (it->get() == row) {
            if (keep)
                *keep = std::move(*it);
            m_rows.erase(it);
            return;
        }
    }
}

// ---------------------------------------------------------------- SQL

QString DataSet::whereKeys(const QVector<QVariant>& original, QVariantList& binds) const {
    QStringList parts;
    const QList<int> keys = m_keyFields.isEmpty() ? [this] {
        QList<int> all;
        for (int i = 0; i < m_fields.size(); ++i)
            all.append(i);
        return all;
    }() : m_keyFields;
    for (int k : keys) {
        // IS compares nulls as equal, so a key field without a value still finds its row.
        parts.append(quoted(m_fields[k]->fieldName()) + QStringLiteral(" IS ?"));
        binds.append(original[k]);
    }
    return parts.join(QStringLiteral(" AND "));
}

void DataSet::writeInsert(DataSetRow* row) {
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    // The statement depends only on which fields hold a value; it is built once per pattern.
    QBitArray present(int(m_fields.size()));
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (row->values[i].isNull())
            continue;
        present.setBit(i);
        binds.append(row->values[i]);
    }
    QString& sql = m_insertSql[present];
    if (sql.isEmpty()) {
        QStringList names, marks;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!present.testBit(i))
                continue;
            names.append(quoted(m_fields[i]->fieldName()));
            marks.append(QStringLiteral("?"));
        }
        sql = names.isEmpty()
                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_updateTable))
                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quoted(m_updateTable), names.join(QLatin1Char(',')),
                             marks.join(QLatin1Char(',')));
    }
    m_connection->execSql(sql, binds);
    const qint64 id = m_connection->lastInsertId();
    for (Field* f : m_fields) {
        if (f->autoIncrement()) {
            row->values[f->index()] = QVariant(id);
            row->invalidate(f->index());
            invalidateColumn(f->index());
        }
    }
}

void DataSet::writeUpdate(DataSetRow* row, const QVector<QVariant>& original) {
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant& now = row->values[i];
        const QVariant& was = original[i];
        if (now.isNull() == was.isNull() && now == was)
            continue;
        sets.append(quoted(m_fields[i]->fieldName()) + QStringLiteral(" = ?"));
        binds.append(now);
    }
    if (sets.isEmpty())
        return;
    const QString where = whereKeys(original, binds);
    const int changed = m_connection->execSql(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(quoted(m_updateTable), sets.join(QStringLiteral(", ")), where),
        binds);
    if (changed == 0)
        throw DatabaseError(QStringLiteral("Update command updated [0] instead of [1] record."));
}

void DataSet::writeDelete(const QVector<QVariant>& original) {
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    QVariantList binds;
    const QString where = whereKeys(original, binds);
    const int changed = m_connection->execSql(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_updateTable), where), binds);
    if (changed == 0)
        throw DatabaseError(QStringLiteral("Delete command deleted [0] instead of [1] record."));
}

// ---------------------------------------------------------------- cached updates

void DataSet::setCachedUpdates(bool on) {
    if (on == m_cachedUpdates)
        return;
    if (!on && !m_journal.empty())
        throw DatabaseError(
            QStringLiteral("%1: cached updates are still pending").arg(objectName()));
    m_cachedUpdates = on;
}

void DataSet::journal(JournalEntry::Kind kind, DataSetRow* row, const QVector<QVariant>& original) {
    auto it = m_journalIndex.find(row);
    if (it != m_journalIndex.end()) {
        JournalEntry& e = m_journal[*it];
        // One entry per row, last change wins: an inserted row stays an insert; a modified
        // row keeps the values it had when it was read.
        if (kind == JournalEntry::Delete && e.kind == JournalEntry::Modify)
            e.kind = JournalEntry::Delete;
        return;
    }
    m_journalIndex.insert(row, m_journal.size());
    m_journal.push_back({kind, row, original, nullptr});
}

int DataSet::applyUpdates(int maxErrors) {
    checkActive();
    if (m_journal.empty())
        return 0;
    BusyCursor busy;
    const bool ownTransaction = !m_connection->inTransaction();
    if (ownTransaction)
        m_connection->startTransaction();
    int errors = 0;
    std::vector<bool> applied(m_journal.size(), false);
    try {
        for (size_t i = 0; i < m_journal.size(); ++i) {
            JournalEntry& e = m_journal[i];
            try {
                switch (e.kind) {
                case JournalEntry::Insert:
                    writeInsert(e.row);
                    break;
                case JournalEntry::Modify:
                    writeUpdate(e.row, e.original);
                    break;
                case JournalEntry::Delete:
                    writeDelete(e.original);
                    break;
                }
                applied[i] = true;
            } catch (const DatabaseError&) {
                ++errors;
                if (maxErrors >= 0 && errors > maxErrors)
                    break;
            }
        }
    } catch (...) {
        if (ownTransaction)
            m_connection->rollback();
        throw;
    }
    if (maxErrors >= 0 && errors > maxErrors) {
        if (ownTransaction)
            m_connection->rollback();
        return errors;
    }
    if (ownTransaction)
        m_connection->commit();
    // Applied changes are forgotten at once; failed ones stay for a later apply.
    std::vector<JournalEntry> kept;
    for (size_t i = 0; i < m_journal.size(); ++i)
        if (!applied[i])
            kept.push_back(std::move(m_journal[i]));
    m_journal = std::move(kept);
    m_journalIndex.clear();
    for (size_t i = 0; i < m_journal.size(); ++i)
        m_journalIndex.insert(m_journal[i].row, i);
    notify(Event::Changed);
    return errors;
}

void DataSet::commitUpdates() {
    m_journal.clear();
    m_journalIndex.clear();
}

void DataSet::cancelUpdates() {
    if (!active())
        return;
    if (editing())
        cancel();
    for (auto it = m_journal.rbegin(); it != m_journal.rend(); ++it) {
        switch (it->kind) {
        case JournalEntry::Insert:
            removeRow(it->row, nullptr);
            break;
        case JournalEntry::Modify:
            it->row->values = it->original;
            it->row->invalidateAll();
            break;
        case JournalEntry::Delete:
            it->deleted->values = it->original;
            it->deleted->invalidateAll();
            m_rows.push_back(std::move(it->deleted));
            rowsChanged();
            break;
        }
    }
    invalidateColumns(); // restored values
    m_journal.clear();
    m_journalIndex.clear();
    rebuildSorted();
    rebuildView();
    m_cur = m_view.empty() ? -1 : std::clamp(m_cur, 0, int(m_view.size()) - 1);
    notify(Event::Changed);
}

} // namespace zarvik
