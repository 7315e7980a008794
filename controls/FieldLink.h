#pragma once

#include "data/DataSource.h"

#include <QString>

namespace zarvik {

class Field;

// What an edit box and a combo box bound to one field of the current row share: the binding,
// the field, and the answers to the data set's notices (show the row's value again when the
// set opens, moves, is re-read or the field changes; write the text when the row is stored).
class FieldLink : public DataLink {
public:
    void bind(DataSource* source, const QString& fieldName);
    QString dataField() const { return m_fieldName; }
    Field* field() const;
    bool isModified() const { return m_modified; }
    // Writes a changed text into the row; throws DatabaseError when the field refuses it.
    virtual void writeText() = 0;
    // Shows the row's value again, dropping unwritten typing.
    virtual void reset() = 0;

protected:
    // Starts an edit of the data set for a control about to change its field (an insert on an
    // empty data set); reports a refusal. False when nothing can be edited.
    bool startEdit();

    void activeChanged() override { reset(); }
    void dataSetChanged() override { reset(); }
    void dataSetScrolled() override { reset(); }
    void recordChanged(Field* f) override;
    void updateData() override { writeText(); }

    bool m_modified = false;

private:
    QString m_fieldName;
};

} // namespace zarvik
