/*
 * Holds the field name a linked control is bound to and answers the data set's notices for it;
 * field() looks the field up by name on every call rather than keeping a pointer.
 */
#include "controls/FieldLink.h"

#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"

namespace zarvik {

void FieldLink::bind(DataSource* source, const QString& fieldName) {
    m_fieldName = fieldName;
    setDataSource(source);
    reset();
}

Field* FieldLink::field() const {
    DataSet* ds = dataSet();
    return ds ? ds->findField(m_fieldName) : nullptr;
}

void FieldLink::recordChanged(Field* f) {
    // A null field counts as a change of every field.
    if (!f || f == field())
        reset();
}

bool FieldLink::startEdit() {
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || !field())
        return false;
    if (ds->editing())
        return true;
    try {
        ds->edit();
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
    return ds->editing();
}

} // namespace zarvik
