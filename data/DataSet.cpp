/*
 * Implements the field objects and the data set's configuration, opening, fetching, control
 * notification, navigation and in-memory editing. A data set fetches every row of its query into
 * m_rows; rebuildSorted and rebuildView then order and filter them into m_view, and m_cur indexes
 * the current row there. Field reads and writes go through currentValue and setCurrentValue on
 * that row. Navigation and most editing calls first settle a pending record through
 * checkBrowseMode, so moving away posts a written record or drops an unchanged one. Every state
 * change reaches the bound controls through notify, unless controls are disabled, in which case a
 * single Changed notice waits for enableControls.
 */
#include "data/DataSet.h"

#include "data/Connection.h"
#include "data/DataSetRow.h"
#include "data/DataSource.h"
#include "data/DatabaseError.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace zarvik {

namespace {

// The one message for any call on an inactive data set; checkActive raises it.
[[noreturn]] void closedError() {
    throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// The name of the hidden first column that carries each row's rowid.
const QLatin1String kRowidColumn("zarvik_rowid");

// The query with the rowid of its table as a hidden first column, when the query reads the
// update table alone ("SELECT ... FROM table [WHERE ...] [ORDER BY ...]"); empty otherwise.
QString selectWithRowid(const QString& sql, const QString& table) {
    // Without an update table there is no table whose rowid could be added.
    if (table.isEmpty())
        return {};
    // The statement must start with SELECT, not followed by DISTINCT or ALL. FROM must name one
    // bare or double-quoted identifier; the \2 backreference makes the closing quote match the
    // opening one. After the name only a WHERE, ORDER BY or LIMIT tail and an optional semicolon
    // may follow. A join, a list of tables or a tail starting with GROUP BY fails the match.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*SELECT\s+(?!DISTINCT\b|ALL\b)(.+?)\s+FROM\s+("?)([A-Za-z_]\w*)\2)"
                       R"((\s+(WHERE|ORDER\s+BY|LIMIT)\b.*)?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(sql);
    // The table named in FROM must be the update table, compared case-insensitively.
    if (!m.hasMatch() || m.captured(3).compare(table, Qt::CaseInsensitive) != 0)
        return {};
    // Everything from the first selected column on is kept verbatim. For example, "SELECT * FROM
    // Clients WHERE x=1" becomes "SELECT <quoted Clients>.rowid AS zarvik_rowid, * FROM Clients
    // WHERE x=1".
    return QStringLiteral("SELECT %1.rowid AS %2, %3")
        .arg(quotedName(m.captured(3)), kRowidColumn, sql.mid(m.capturedStart(1)));
}

} // namespace

// ---------------------------------------------------------------- Field

QVariant Field::value() const {
    // Reads the data set's current row. It throws on an inactive set and gives null when there is
    // no current row.
    return m_dataSet->currentValue(m_index);
}

bool Field::isNull() const {
    return value().isNull();
}

QString Field::asString() const {
    const QVariant v = value();
    return v.isNull() ? QString() : v.toString();
}

// toLongLong turns a null value into 0.
qint64 Field::asInteger() const {
    return value().toLongLong();
}

// Blank or empty text gives a null value, not an error. "  -42 " gives -42, while "1.5", "12a" and
// a lone "+" all throw.
QVariant Field::parseInteger(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    // Only ASCII digits with an optional leading sign make a whole number.
    bool plain = true;
    // Any character other than an ASCII digit or a sign in first place marks the text as not
    // plain, so digits from other scripts are refused too.
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            plain = false;
    }
    const qint64 v = plain ? t.toLongLong(&ok) : 0;
    if (!plain || !ok || t == QLatin1String("+") || t == QLatin1String("-"))
        throw DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // The value is kept as qint64, but only the 32-bit range is accepted: "3000000000" throws.
    if (v < INT32_MIN || v > INT32_MAX)
        throw DatabaseError(
            QStringLiteral("'%1' is not a valid integer value: out of range").arg(text));
    return QVariant(v);
}

// Text given to an integer field goes through parseInteger, so it throws as setAsString does.
// Other non-null types are converted with toLongLong for integer fields and toString for text
// fields. Values for other field types are stored as given.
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

// Only integer fields parse the text. For every other type the text is stored unchanged, so empty
// text stays empty rather than null.
void Field::setAsString(const QString& text) {
    if (m_def.type == FieldType::Integer)
        m_dataSet->setCurrentValue(this, parseInteger(text));
    else
        m_dataSet->setCurrentValue(this, QVariant(text));
}

// Storing null still counts as a write, so it sets the modified flag.
void Field::clear() {
    m_dataSet->setCurrentValue(this, QVariant());
}

// ---------------------------------------------------------------- DataSet: configuration

DataSet::DataSet(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection) {
    setObjectName(name);
    // Lets the filter's column cache reach back to this data set's rows.
    m_columns.owner = this;
    if (m_connection)
        m_connection->attach(this);
}

// Pending work is dropped and the state made inactive before the data set leaves its connection
// and its sources.
DataSet::~DataSet() {
    // Whatever is still pending is dropped, never stored.
    m_newRow.reset();
    m_state = State::Inactive;
    if (m_connection)
        m_connection->detach(this);
    // Iterates a copy of m_sources, so the loop is unaffected if unbinding a source changes that
    // list.
    for (DataSource* src : QList<DataSource*>(m_sources))
        src->setDataSet(nullptr);
    qDeleteAll(m_fields);
}

void DataSet::setTableName(const QString& table) {
    setUpdateTable(table);
    // A table data set reads every column of the quoted table. That form matches selectWithRowid,
    // so its rows carry rowids.
    m_sql = QStringLiteral("SELECT * FROM %1").arg(quotedName(table));
}

// A non-empty list makes the fields persistent, so fetch maps result columns onto them by name. An
// empty list returns to fields built from the result at each open. Changing the fields of an open
// set is refused.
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
        // Names are case-folded so lookups ignore case. If two definitions fold to the same name,
        // the later one wins the lookup.
        m_fieldIndex.insert(defs[i].name.toCaseFolded(), f);
    }
    m_persistentFields = !defs.isEmpty();
    // Key fields are resolved again, because the old Field objects were just deleted.
    if (!m_keyFieldNames.isEmpty())
        setKeyFields(m_keyFieldNames);
}

void DataSet::setFieldSize(const QString& field, int size) {
    fieldByName(field)->setSize(size);
}

// Key names are kept as text so they can be applied again whenever the fields are rebuilt. Names
// that match no field are skipped without error, and key order follows the text.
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

// Unlike findField, an unknown name throws, with the data set's name in the message.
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

// Opening an open set does nothing and does not fetch again. After opening, the first row is
// current, bof is set and eof is set only for an empty result.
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

// The rowid form is tried first. If preparing it throws, the plain query is used and the rows
// carry no rowid.
void DataSet::fetch() {
    // Rows of the update table come with their rowid, so that a post finds exactly its row.
    std::optional<Statement> query;
    int rowidColumn = -1;
    if (const QString withRowid = selectWithRowid(m_sql, m_updateTable); !withRowid.isEmpty()) {
        try {
            query.emplace(m_connection->handle(), withRowid);
            rowidColumn = 0;
        } catch (const DatabaseError&) {
            // A view or another source without rowids: rows are found by their key fields.
        }
    }
    if (!query)
        query.emplace(m_connection->handle(), m_sql);
    Statement& st = *query;
    const int columns = st.columnCount();
    // Fields built from the result get consecutive indexes that skip the hidden rowid column.
    // Cached INSERT texts are dropped because they depend on the fields.
    if (!m_persistentFields) {
        m_insertSql.clear();
        qDeleteAll(m_fields);
        m_fields.clear();
        m_fieldIndex.clear();
        for (int i = 0; i < columns; ++i) {
            if (i == rowidColumn)
                continue;
            auto* f = new Field(this, int(m_fields.size()),
                                Schema::parseColumn(st.columnName(i), st.columnDeclType(i)));
            m_fields.append(f);
            m_fieldIndex.insert(f->fieldName().toCaseFolded(), f);
        }
        if (!m_keyFieldNames.isEmpty())
            setKeyFields(m_keyFieldNames);
    }
    // Map each field to its result column by name.
    QVector<int> columnOf(m_fields.size(), -1);
    // When several result columns share a name, the last one wins. The check below runs before
    // clearRows, so a persistent field missing from the result throws while the old rows are still
    // kept.
    for (int c = 0; c < columns; ++c)
        if (Field* f = c == rowidColumn ? nullptr : findField(st.columnName(c)))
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
            // Normalizes values as Field::setValue does, except that integers are converted
            // without parseInteger's range check.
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
        // A row gets a rowid only when the rowid form was used and the value is not null.
        if (rowidColumn >= 0) {
            const QVariant id = st.column(rowidColumn);
            if (!id.isNull())
                row->rowid = id.toLongLong();
        }
        m_rows.push_back(std::move(row));
    }
    // Moving the generation makes the filter columns lay the new rows out again.
    rowsChanged();
}

// The view and the sort order hold raw pointers into m_rows, so they are emptied before the rows
// are destroyed. The journal goes too.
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
    // After closing, the set is inactive and at both ends.
    m_modified = false;
    m_state = State::Inactive;
    m_eof = m_bof = true;
    notify(Event::Active);
}

// A pending edit is settled first, which may post it. Refresh is refused while cached updates
// wait, since refetching would discard them. Keys and rowid are captured before fetch destroys the
// rows.
void DataSet::refresh() {
    checkActive();
    checkBrowseMode();
    if (!m_journal.empty())
        throw DatabaseError(QStringLiteral("%1: Cannot refresh while cached updates are pending")
                                .arg(objectName()));
    BusyCursor busy;
    const int oldCur = m_cur;
    const QVector<QVariant> keys = currentRow() ? keyValues(currentRow()) : QVector<QVariant>();
    const std::optional<qint64> rowid = currentRow() ? currentRow()->rowid : std::nullopt;
    fetch();
    rebuildSorted();
    rebuildView();
    // The current row stays current: found by its rowid, which tells apart rows that share
    // their keys, or else by its key values.
    int found = -1;
    // The rowid is tried first, because two rows can share their key values.
    for (int i = 0; rowid && i < int(m_view.size()) && found < 0; ++i)
        if (m_view[i]->rowid == rowid)
            found = i;
    for (int i = 0; !keys.isEmpty() && i < int(m_view.size()) && found < 0; ++i)
        if (keyValues(m_view[i]) == keys)
            found = i;
    // If the row is gone, the old position is clamped to the new view: an old index of 7 in a view
    // of 5 rows becomes 4.
    if (found < 0)
        found = m_view.empty() ? -1 : std::clamp(oldCur, 0, int(m_view.size()) - 1);
    m_cur = found;
    m_eof = m_view.empty();
    // After a refresh, bof and eof are set only when the view is empty.
    m_bof = m_view.empty();
    notify(Event::Changed);
}

QVector<QVariant> DataSet::keyValues(const DataSetRow* row) const {
    QVector<QVariant> keys;
    // Without key fields every value of the row acts as the key, so refresh then matches a row by
    // all of its columns.
    if (m_keyFields.isEmpty())
        return row->values;
    for (int k : m_keyFields)
        keys.append(row->values[k]);
    return keys;
}

// ---------------------------------------------------------------- notification

void DataSet::notify(Event e, Field* field) {
    // While controls are disabled, only the fact of a change is recorded. Every kind of event
    // collapses into one Changed notice, sent later by enableControls.
    if (m_disableCount > 0) {
        m_deferredChange = true;
        return;
    }
    // Both lists are copied, so a link that unbinds itself during a notice does not disturb the
    // walk.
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

// Calls nest: each disableControls needs its own enableControls.
void DataSet::disableControls() {
    ++m_disableCount;
}

void DataSet::enableControls() {
    // An enable without a matching disable is ignored, so the count never goes negative.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_deferredChange) {
        m_deferredChange = false;
        notify(Event::Changed);
    }
}

// The Editing notice is sent only when the state really changes.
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
// ---------------------------------------------------------------- navigation

DataSetRow* DataSet::currentRow() const {
    // Gives null whenever m_cur lies outside the view, such as -1 for an empty set.
    if (m_cur < 0 || m_cur >= int(m_view.size()))
        return nullptr;
    return m_view[m_cur];
}

// Finds a row by pointer identity, scanning the view in order.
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
    // The new row sits in the view while inserting but is not counted: 10 rows plus an appended
    // row count as 10.
    return int(m_view.size()) - (m_state == State::Insert ? 1 : 0);
}

int DataSet::recNo() const {
    checkActive();
    if (m_state == State::Insert)
        return -1;
    return m_cur < 0 ? 0 : m_cur + 1;
}

// No active check here; painting uses view indexes directly.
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
    // Out-of-range rows or fields read as null, so the grid can ask freely.
    if (viewRow < 0 || viewRow >= int(m_view.size()) || field < 0 || field >= m_fields.size())
        return {};
    return m_view[viewRow]->values[field];
}

void DataSet::moved(int index, bool bof, bool eof) {
    // A call that changes nothing sends no notice, so a second next at the end stays silent.
    const bool changed = index != m_cur || bof != m_bof || eof != m_eof;
    m_cur = index;
    m_bof = bof;
    m_eof = eof;
    // A failed move still tells the links, so a navigator sees the end it ran into.
    if (changed)
        notify(Event::Scrolled);
}

// After rows come or go, or the current row moves with a post, the beginning and end flags
// stay set only while the current row is still the first or the last one; an empty set is
// at both ends.
void DataSet::keepEndsWithCurrent() {
    const bool empty = m_view.empty();
    m_bof = empty || (m_bof && m_cur == 0);
    m_eof = empty || (m_eof && m_cur == int(m_view.size()) - 1);
}

void DataSet::first() {
    checkActive();
    checkBrowseMode();
    // An empty view leaves no current row (-1) and sets both ends.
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
    // At the last row, or on an empty view, only eof is set.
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
    // With 5 rows and row 3 current, moveBy(4) clamps the target 7 to row 4 and sets eof, and
    // moveBy(-10) lands on row 0 with bof set. On an empty view nothing moves and no notice is
    // sent.
    moved(std::clamp(target, 0, int(m_view.size()) - 1), target < 0, target >= int(m_view.size()));
}

void DataSet::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (m_view.empty())
        return;
    // Record numbers are clamped into 1..count, so 0 or a negative number goes to the first row.
    // Both end flags are cleared even when the target is at an end.
    moved(std::clamp(recNo, 1, int(m_view.size())) - 1, false, false);
}

bool DataSet::locate(const QString& fieldNames, const QVariantList& values) {
    checkActive();
    QList<int> idx;
    // Field names and the value count are checked before the pending record is settled, so a
    // malformed call throws without posting anything.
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
            // Values compare as text, so 5 matches "5", and null matches only null. The first
            // matching row in view order becomes current. With no match the current row and flags
            // stay as they were.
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
    // Writes are accepted only in edit or insert state, where the current row is the edited row or
    // the new one.
    if (!editing())
        throw DatabaseError(
            QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
    DataSetRow* r = currentRow();
    r->values[field->index()] = value;
    // Drops the row's cached data and the field's folded column, so the filter sees the new value.
    r->invalidate(field->index());
    invalidateColumn(field->index());
    m_modified = true; // written, even with the same value
    notify(Event::Record, field);
}

void DataSet::checkBrowseMode() {
    checkActive();
    if (!editing())
        return;
    // Controls write first, so a value typed into a control but not yet written still counts as a
    // change.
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
    // The new row goes just before the current row, or to index 0 if there is none. It lives only
    // in the view and in m_newRow until it is posted: with row 2 current, the new row takes index
    // 2 and the old row moves to 3.
    const int at = m_cur < 0 ? 0 : m_cur;
    m_view.insert(m_view.begin() + at, row.get());
    m_newRow = std::move(row);
    m_cur = at;
    keepEndsWithCurrent();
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
    // The new row is the last view row, so eof stays set and bof holds only if it is the sole row.
    m_view.push_back(row.get());
    m_newRow = std::move(row);
    m_cur = int(m_view.size()) - 1;
    m_modified = false;
    m_state = State::Insert;
    m_eof = true;
    keepEndsWithCurrent();
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::edit() {
    checkActive();
    // Editing while already editing does nothing. On an empty view, edit starts an insert instead.
    if (editing())
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    // The original values are kept so that cancel can restore them.
    m_editOriginal = currentRow()->values;
    m_modified = false;
    setState(State::Edit);
}

void DataSet::cancel() {
    checkActive();
    if (m_state == State::Insert) {
        const int at = m_cur;
        // Removing the new row leaves the row that took its place current. If the new row was
        // last, the new last row becomes current: with 5 view rows and the new one at 4, row 3
        // becomes current.
        m_view.erase(m_view.begin() + at);
        m_newRow.reset();
        m_cur = m_view.empty() ? -1 : std::clamp(at, 0, int(m_view.size()) - 1);
        keepEndsWithCurrent();
    } else if (m_state == State::Edit) {
        DataSetRow* row = currentRow();
        // Restores the saved values and drops the cached data of the row and of every column.
        row->values = m_editOriginal;
        row->invalidateAll();
        invalidateColumns();
    } else {
        // In browse state, cancel sends no notices.
        return;
    }
    m_modified = false;
    m_state = State::Browse;
    notify(Event::Changed);
    notify(Event::Editing);
}

} // namespace zarvik
