/*
 * Stores a data set's edits in its SQLite table, either at once or through a journal of cached
 * updates. post and deleteRecord finish the current edit or remove the current row, then either
 * call writeInsert, writeUpdate or writeDelete, or record the change with journal; afterwards they
 * rebuild the sorted list and the filtered view and place the cursor again. applyUpdates replays
 * the journal inside a transaction, which it opens itself when none is running, and keeps the
 * failed entries for a later try. cancelUpdates undoes the journal in memory, newest entry first.
 * m_journalIndex maps each row to its entry's position in m_journal and is rebuilt whenever
 * entries are removed.
 */
#include "data/DataSet.h"

#include "data/Connection.h"
#include "data/DataSetRow.h"
#include "data/DataSource.h"
#include "data/DatabaseError.h"

#include <algorithm>
#include <sqlite3.h>

namespace zarvik {

// Storing changes: post and delete, the statements they write, and the cached-update journal.

void DataSet::post() {
    checkActive();
    // Outside Edit or Insert, post does nothing beyond the active check.
    if (!editing())
        return;
    updateRecord();
    BusyCursor busy;
    DataSetRow* row = currentRow();
    // If the write throws, the row is not added to m_rows and the state stays Insert, so the
    // values can be corrected and posted again.
    if (m_state == State::Insert) {
        if (m_cachedUpdates)
            journal(JournalEntry::Insert, row, {});
        else
            writeInsert(row);
        // Moving the unique_ptr leaves the row object where it is, so pointers to it taken
        // earlier, such as the journal's, stay valid.
        m_rows.push_back(std::move(m_newRow));
        rowsChanged();
    } else {
        // An edit that leaves every value as read writes nothing and adds no journal entry.
        if (row->values != m_editOriginal) {
            if (m_cachedUpdates)
                journal(JournalEntry::Modify, row, m_editOriginal);
            else
                writeUpdate(row, m_editOriginal);
        }
    }
    m_modified = false;
    m_state = State::Browse;
    // Inside a batch, sorting and filtering wait for endBatch; only the change of editing state is
    // announced.
    if (m_batch > 0) {
        notify(Event::Editing);
        return;
    }
    // The stored row takes its place in the sort order; the filter is applied again.
    rebuildSorted();
    rebuildView();
    // A negative result means the row no longer passes the filter. The cursor then keeps its
    // index, clamped to the view: with m_cur 4 and a view shrunk to 4 rows it becomes 3, and with
    // an empty view it becomes -1.
    int at = locateRow(row);
    if (at < 0)
        at = m_view.empty() ? -1 : std::clamp(m_cur, 0, int(m_view.size()) - 1);
    m_cur = at;
    keepEndsWithCurrent();
    notify(Event::Changed);
    notify(Event::Editing);
}

void DataSet::deleteRecord() {
    checkActive();
    // A row that was never posted is not in the table, so deleting it only drops the pending
    // insert.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DatabaseError(QStringLiteral("%1: Cannot perform this operation on an empty dataset")
                                .arg(objectName()));
    DataSetRow* row = currentRow();
    // Restoring the values as read before the delete means the WHERE clause and the journal entry
    // match what the table holds, not the unsaved edit.
    if (m_state == State::Edit) {
        // The unstored change goes with the row.
        row->values = m_editOriginal;
        row->invalidateAll();
    }
    BusyCursor busy;
    if (m_cachedUpdates) {
        std::unique_ptr<DataSetRow> keep;
        auto it = m_journalIndex.find(row);
        // Only an Insert entry is dropped here; a row with a Modify entry falls to the else branch
        // and becomes a Delete.
        if (it != m_journalIndex.end() && m_journal[*it].kind == JournalEntry::Insert) {
            // A row inserted in the cache leaves no trace.
            const size_t pos = *it;
            // Erasing shifts every later entry down by one, so the index is rebuilt from scratch:
            // with entries at 0, 1 and 2, erasing 1 moves the old 2 to 1.
            m_journal.erase(m_journal.begin() + qsizetype(pos));
            m_journalIndex.clear();
            for (size_t i = 0; i < m_journal.size(); ++i)
                m_journalIndex.insert(m_journal[i].row, i);
            // With no keep pointer the row object is destroyed when it leaves m_rows.
            removeRow(row, nullptr);
        } else {
            // The deleted row's object moves into its journal entry's deleted member, so
            // cancelUpdates can put it back.
            journal(JournalEntry::Delete, row, row->values);
            removeRow(row, &m_journal[m_journalIndex.value(row)].deleted);
        }
    } else {
        // The table is changed before the row leaves memory; if writeDelete throws, the row stays
        // in the data set.
        writeDelete(row, row->values);
        removeRow(row, nullptr);
    }
    m_modified = false;
    m_state = State::Browse;
    rebuildSorted();
    rebuildView();
    // The cursor keeps its index clamped to the shrunk view, or -1 when no row is left.
    m_cur = m_view.empty() ? -1 : std::clamp(m_cur, 0, int(m_view.size()) - 1);
    keepEndsWithCurrent();
    notify(Event::Changed);
    notify(Event::Editing);
}

// Finds the row by pointer. With keep, ownership of the row moves to *keep; without it, erasing
// destroys the row. A pointer that is not in m_rows leaves m_rows as it is.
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

QString DataSet::whereRow(const DataSetRow* row, const QVector<QVariant>& original,
                          QVariantList& binds) const {
    QStringList parts;
    // The rowid tells apart rows that share every value; the key fields as last read still
    // have to match, so a row that another program changed meanwhile is not overwritten.
    if (row && row->rowid) {
        parts.append(QStringLiteral("rowid = ?"));
        binds.append(QVariant(*row->rowid));
    }
    // With no key fields set, every field is compared, so the row must still hold all the values
    // it was read with. For fields a and b and rowid 7 this gives rowid = ? AND "a" IS ? AND "b"
    // IS ? with binds 7, old a and old b.
    const QList<int> keys = m_keyFields.isEmpty() ? [this] {
        QList<int> all;
        for (int i = 0; i < m_fields.size(); ++i)
            all.append(i);
        return all;
    }() : m_keyFields;
    for (int k : keys) {
        // IS compares nulls as equal, so a key field without a value still finds its row.
        parts.append(quotedName(m_fields[k]->fieldName()) + QStringLiteral(" IS ?"));
        // The values as read are bound, not the current ones, and they are appended after any
        // binds the caller has already added.
        binds.append(original[k]);
    }
    return parts.join(QStringLiteral(" AND "));
}

void DataSet::checkSize(const Field* field, const QVariant& value) const {
    // Only text fields with a positive size and a non-null value are checked. Length is counted in
    // QString UTF-16 units: for size 5, the value "abcdef" is 6 long and throws.
    if (field->dataType() != FieldType::Text || field->size() <= 0 || value.isNull())
        return;
    const qsizetype length = value.toString().size();
    if (length > field->size())
        throw DatabaseError(
            QStringLiteral("%1: the value of field '%2' is %3 characters long; the field takes "
                           "at most %4 characters")
                .arg(objectName(), field->fieldName())
                .arg(length)
                .arg(field->size()));
}

void DataSet::writeInsert(DataSetRow* row) {
    m_connection->checkWriteAllowed(this);
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    // The statement depends only on which fields hold a value; it is built once per pattern.
    QBitArray present(int(m_fields.size()));
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (row->values[i].isNull())
            continue;
        checkSize(m_fields[i], row->values[i]);
        present.setBit(i);
        binds.append(row->values[i]);
    }
    // operator[] adds an empty string for a pattern not seen before; it is filled below and reused
    // by later inserts with the same pattern.
    QString& sql = m_insertSql[present];
    if (sql.isEmpty()) {
        QStringList names, marks;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!present.testBit(i))
                continue;
            names.append(quotedName(m_fields[i]->fieldName()));
            marks.append(QStringLiteral("?"));
        }
        // A row with every field null has no column list, so it is inserted with DEFAULT VALUES.
        sql = names.isEmpty()
                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(m_updateTable))
                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quotedName(m_updateTable), names.join(QLatin1Char(',')),
                             marks.join(QLatin1Char(',')));
    }
    // A file's trigger may swallow an insert or a table may not be what it seems: an insert
    // that stores no row, or more than one, is undone and reported.
    const int changed = m_connection->execInsert(sql, binds);
    if (changed != 1)
        throw DatabaseError(
            QStringLiteral("Insert command inserted [%1] instead of [1] record.").arg(changed));
    // The new rowid is kept for later updates and deletes. Each auto-increment field takes the
    // same number, and the row's folded text and the column cache for that field are invalidated,
    // so sorting and filtering see it.
    const qint64 id = m_connection->lastInsertId();
    row->rowid = id;
    for (Field* f : m_fields) {
        if (f->autoIncrement()) {
            row->values[f->index()] = QVariant(id);
            row->invalidate(f->index());
            invalidateColumn(f->index());
        }
    }
}

void DataSet::forgetInsert(DataSetRow* row) {
    // The insert was rolled back: the row has no place in the file and no number yet.
    row->rowid.reset();
    // Auto-increment fields go back to null, as they were before writeInsert.
    for (Field* f : m_fields) {
        if (f->autoIncrement()) {
            row->values[f->index()] = QVariant();
            row->invalidate(f->index());
            invalidateColumn(f->index());
        }
    }
}

void DataSet::writeUpdate(DataSetRow* row, const QVector<QVariant>& original) {
    m_connection->checkWriteAllowed(this);
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    QStringList sets;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QVariant& now = row->values[i];
        const QVariant& was = original[i];
        // A field counts as unchanged only when both its nullness and its value match, so a change
        // to or from null is always written.
        if (now.isNull() == was.isNull() && now == was)
            continue;
        checkSize(m_fields[i], now);
        sets.append(quotedName(m_fields[i]->fieldName()) + QStringLiteral(" = ?"));
        binds.append(now);
    }
    // When nothing changed, no statement runs and no row count is checked.
    if (sets.isEmpty())
        return;
    // The WHERE binds follow the SET binds, matching the order of the placeholders. Changing b on
    // rowid 7 with key field a gives UPDATE "t" SET "b" = ? WHERE rowid = ? AND "a" IS ?, bound as
    // new b, 7, old a.
    const QString where = whereRow(row, original, binds);
    const int changed = m_connection->execSingleRow(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(quotedName(m_updateTable), sets.join(QStringLiteral(", ")), where),
        binds);
    // 0 means no row still held the values as read; the row in memory keeps its new values.
    if (changed != 1)
        throw DatabaseError(
            QStringLiteral("Update command updated [%1] instead of [1] record.").arg(changed));
}

void DataSet::writeDelete(const DataSetRow* row, const QVector<QVariant>& original) {
    m_connection->checkWriteAllowed(this);
    if (m_updateTable.isEmpty())
        throw DatabaseError(QStringLiteral("%1: the data set cannot be changed").arg(objectName()));
    QVariantList binds;
    // The row is found as writeUpdate finds it, by rowid and by the values it was read with.
    const QString where = whereRow(row, original, binds);
    const int changed = m_connection->execSingleRow(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedName(m_updateTable), where), binds);
    if (changed != 1)
        throw DatabaseError(
            QStringLiteral("Delete command deleted [%1] instead of [1] record.").arg(changed));
}

// ---------------------------------------------------------------- cached updates

void DataSet::setCachedUpdates(bool on) {
    if (on == m_cachedUpdates)
        return;
    // Switching on is always allowed; switching off is refused while entries wait, since they
    // could then neither be applied nor cancelled.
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
    // deleted stays null until deleteRecord moves the removed row into it.
    m_journal.push_back({kind, row, original, nullptr});
}

int DataSet::applyUpdates(int maxErrors) {
    checkActive();
    if (m_journal.empty())
        return 0;
    BusyCursor busy;
    // Inside a caller's transaction nothing here commits or rolls back; that is left to the
    // caller.
    const bool ownTransaction = !m_connection->inTransaction();
    if (ownTransaction)
        m_connection->startTransaction();
    int errors = 0;
    // Marks which entries were written, so a rollback can undo their inserts in memory and a
    // commit can drop exactly those entries.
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
                    writeDelete(e.row, e.original);
                    break;
                }
                applied[i] = true;
            } catch (const DatabaseError&) {
                // A full disk or an I/O error can make SQLite roll the whole transaction back
                // itself; going on would store the later rows one by one, outside it.
                if (ownTransaction && sqlite3_get_autocommit(m_connection->handle()))
                    throw;
                ++errors;
                // A negative maxErrors means no limit. With maxErrors 0 the first failure makes
                // errors 1, which is over the limit, and the loop stops; with 2 it stops at the
                // third failure.
                if (maxErrors >= 0 && errors > maxErrors)
                    break;
            }
        }
    } catch (...) {
        if (ownTransaction) {
            m_connection->rollback();
            // The rollback removed the rows these inserts stored, so their rowids and
            // auto-increment values are cleared again.
            forgetInserts(applied);
        }
        throw;
    }
    // Over the limit in its own transaction, every write is rolled back and the journal stays
    // whole; the error count is returned rather than thrown.
    if (maxErrors >= 0 && errors > maxErrors) {
        if (ownTransaction) {
            m_connection->rollback();
            forgetInserts(applied);
        }
        return errors;
    }
    if (ownTransaction) {
        try {
            m_connection->commit();
        } catch (const DatabaseError&) {
            // Nothing reached the file: the journal stays whole, as before the apply.
            forgetInserts(applied);
            throw;
        }
    }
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

void DataSet::forgetInserts(const std::vector<bool>& applied) {
    for (size_t i = 0; i < m_journal.size(); ++i)
        if (applied[i] && m_journal[i].kind == JournalEntry::Insert)
            forgetInsert(m_journal[i].row);
}

void DataSet::commitUpdates() {
    // Drops the journal without writing anything: rows keep their current values, and the deleted
    // rows held by the entries are destroyed with them.
    m_journal.clear();
    m_journalIndex.clear();
}

void DataSet::cancelUpdates() {
    if (!active())
        return;
    // A pending edit is cancelled first, so it does not mix with the values restored below.
    if (editing())
        cancel();
    // Going from newest to oldest undoes the changes in the reverse of the order they were made.
    // Inserted rows are destroyed, modified rows take back their read values, and deleted rows
    // return at the end of m_rows, where the rebuild below sorts them in again.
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
    keepEndsWithCurrent();
    notify(Event::Changed);
}

} // namespace zarvik
