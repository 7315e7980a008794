#pragma once

#include "data/Connection.h"
#include "data/FilterExpression.h"
#include "data/Schema.h"

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <vector>

namespace zarvik {

class Connection;
class DataSet;
class DataSource;

// A field object: one column of a data set, reading and writing the current row.
class Field {
public:
    Field(DataSet* dataSet, int index, const FieldDef& def)
        : m_dataSet(dataSet), m_index(index), m_def(def) {}

    const QString& fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool autoIncrement() const { return m_def.autoIncrement; }
    const FieldDef& def() const { return m_def; }
    int index() const { return m_index; }
    DataSet* dataSet() const { return m_dataSet; }

    bool isKey = false;
    QString editMask; // in the notation "mask;1;_"
    int tag = 0;

    QVariant value() const;
    bool isNull() const;
    QString asString() const; // null reads as empty text
    qint64 asInteger() const; // null reads as 0
    void setValue(const QVariant& value);
    void
    setAsString(const QString& text); // an integer field refuses text that is not a whole number
    void clear();

    // Parses text as a whole number the way an integer field does; throws DatabaseError.
    static QVariant parseInteger(const QString& text);

private:
    friend class DataSet;
    void setSize(int size) { m_def.size = size; }
    DataSet* m_dataSet;
    int m_index;
    FieldDef m_def;
};

struct DataSetRow;

// A data set over a query or a table of the connection. Rows are fetched whole; filter and
// sort order work on the fetched rows; posts write single statements with bound values.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    DataSet(Connection* connection, const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    // --- configuration
    void setSql(const QString& sql) { m_sql = sql; }
    const QString& sql() const { return m_sql; }
    void setTableName(const QString& table); // a table data set: reads and updates the table
    const QString& updateTable() const { return m_updateTable; }
    void setUpdateTable(const QString& table) {
        m_updateTable = table;
        m_insertSql.clear();
    }
    // Persistent fields; without them the fields come from the result columns at each open.
    void setFieldDefs(const QList<FieldDef>& defs);
    void setFieldSize(const QString& field, int size);
    void setKeyFields(const QString& names); // "A;B;C"
    Connection* connection() const { return m_connection; }

    const QList<Field*>& fields() const { return m_fields; }
    QList<FieldDef> fieldDefs() const;
    Field* findField(const QString& name) const;
    Field* fieldByName(const QString& name) const; // throws when absent

    // --- lifecycle
    void open();
    void close();
    bool active() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    State state() const { return m_state; }
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }
    void refresh();

    // --- navigation
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const; // rows that pass the filter
    int recNo() const;       // 1-based; 0 when empty; -1 while inserting
    void setRecNo(int recNo);
    bool locate(const QString& fieldNames, const QVariantList& values);

    // --- editing
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return m_modified; }
    // Settles the pending record: asks the controls to write, then posts a written record and
    // drops an unchanged edit.
    void checkBrowseMode();
    void updateRecord(); // asks the bound controls to write what they hold

    // --- filter and sort order
    void setFilter(const QString& expression);
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setIndexFieldNames(const QString& names);
    const QString& indexFieldNames() const { return m_indexFieldNames; }

    // --- cached updates
    void setCachedUpdates(bool on);
    bool cachedUpdates() const { return m_cachedUpdates; }
    int updatesPending() const { return int(m_journal.size()); }
    // Replays the journal in one transaction. Returns how many changes failed; when more than
    // maxErrors fail (maxErrors >= 0) everything is rolled back and the journal kept whole.
    // Applied changes leave the journal. When the closing commit fails, nothing reaches the
    // file, the journal stays whole and the error is raised.
    int applyUpdates(int maxErrors = -1);
    void commitUpdates(); // forgets the journal
    void cancelUpdates(); // undoes every change held in the journal

    // --- batches: posts inside a batch keep rows where they stand (no re-sort, no re-filter)
    // until the batch ends, so a walk visits every row once even when a post moves it.
    void beginBatch() { ++m_batch; }
    void endBatch();

    // --- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- rows as the grid sees them (0-based view rows, the new row included while inserting)
    int viewCount() const { return int(m_view.size()); }
    int currentIndex() const { return m_cur; }
    QVariant valueAt(int viewRow, int field) const;
    int recNoAt(int viewRow) const;
    bool isInsertRow(int viewRow) const;

    // used by Field
    QVariant currentValue(int field) const;
    void setCurrentValue(Field* field, const QVariant& value);

private:
    friend class DataSource;
    enum class Event { Active, Changed, Scrolled, Record, Editing };
    struct JournalEntry {
        enum Kind { Insert, Modify, Delete } kind;
        DataSetRow* row;
        QVector<QVariant> original;
        std::unique_ptr<DataSetRow> deleted; // keeps a deleted row alive until applied
    };

    void checkActive() const;
    void fetch();
    void clearRows();
    void rebuildSorted();
    void rebuildView();
    void resortKeepingCurrent();
    void compileFilter();
    void applyFilter(const QString& expression, bool on);
    void notify(Event e, Field* field = nullptr);
    void setState(State s);
    void moved(int index, bool bof, bool eof);
    DataSetRow* currentRow() const;
    void writeInsert(DataSetRow* row);
    void writeUpdate(DataSetRow* row, const QVector<QVariant>& original);
    void writeDelete(const DataSetRow* row, const QVector<QVariant>& original);
    void forgetInsert(DataSetRow* row);
    void forgetInserts(const std::vector<bool>& applied);
    void checkSize(const Field* field, const QVariant& value) const;
    QString whereRow(const DataSetRow* row, const QVector<QVariant>& original,
                     QVariantList& binds) const;
    void keepEndsWithCurrent();
    void journal(JournalEntry::Kind kind, DataSetRow* row, const QVector<QVariant>& original);
    int locateRow(const DataSetRow* row) const;
    void removeRow(DataSetRow* row, std::unique_ptr<DataSetRow>* keep);
    QVector<QVariant> keyValues(const DataSetRow* row) const;

    QPointer<Connection> m_connection;
    QString m_sql;
    QString m_updateTable;
    bool m_persistentFields = false;
    QList<Field*> m_fields;
    QHash<QString, Field*> m_fieldIndex; // folded name -> field
    QList<int> m_keyFields;
    QHash<QBitArray, QString> m_insertSql; // INSERT text by the fields that hold a value
    QString m_keyFieldNames;

    State m_state = State::Inactive;
    std::vector<std::unique_ptr<DataSetRow>> m_rows; // fetch order
    std::vector<DataSetRow*> m_sorted;               // all rows in sort order
    std::vector<DataSetRow*> m_view;                 // rows that pass the filter, in sort order
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    std::unique_ptr<DataSetRow> m_newRow;
    QVector<QVariant> m_editOriginal;
    bool m_modified = false;

    QString m_filterText;
    bool m_filtered = false;
    std::optional<FilterExpression> m_filter;
    QString m_indexFieldNames;
    QList<QPair<int, bool>> m_sortKeys; // field, descending

    bool m_cachedUpdates = false;
    std::vector<JournalEntry> m_journal;
    QHash<const DataSetRow*, size_t> m_journalIndex;

    // Folded columns for the filter's scans, laid out in fetch order so that a new sort order
    // keeps them. A column is dropped when a value of its field changes; all of them when rows
    // come or go (the generation of m_rows moves).
    struct Columns : FilterColumns {
        DataSet* owner = nullptr;
        quint64 generation = 0;
        std::vector<DataSetRow*> rows; // the rows the columns were laid out over
        std::vector<std::unique_ptr<FoldedColumn>> cache;
        void sync(); // lays the rows out again when they changed
        const FoldedColumn& column(int field) override;
    } m_columns;
    quint64 m_rowsGeneration = 1;
    void rowsChanged() { ++m_rowsGeneration; }
    void invalidateColumn(int field) {
        if (size_t(field) < m_columns.cache.size())
            m_columns.cache[size_t(field)].reset();
    }
    void invalidateColumns() { m_columns.cache.clear(); }

    int m_batch = 0;
    int m_disableCount = 0;
    bool m_deferredChange = false;
    QList<DataSource*> m_sources;
};

} // namespace zarvik
