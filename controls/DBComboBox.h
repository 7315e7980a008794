#pragma once

#include "controls/FieldLink.h"

#include <QComboBox>

namespace zarvik {

class Field;

// Gives the rows of a combo box's drop-down list room for Arabic letters below the line.
void giveListRowsRoom(QComboBox* box);

// A combo box bound to a text field: pick from its list or type any text. Typing or picking
// starts an edit; leaving the box writes the text into the row.
class DBComboBox : public QComboBox, public FieldLink {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void writeText() override;
    void reset() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool m_loading = false;
};

// A drop-down list of one data set's values (the list source): shows listField, keyed by
// keyField. Optionally bound to a field of another data source, which receives the key.
class DBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;
    void setListSource(DataSource* source, const QString& keyField, const QString& listField);
    void bind(DataSource* source, const QString& dataField);
    QString text() const { return currentText(); } // the shown text
    QVariant keyValue() const;
    void clearChoice();
    void reloadList();

signals:
    void picked(); // the user chose an entry

private:
    class ListLink;
    class ValueLink;
    ListLink* m_list;
    ValueLink* m_value;
    QString m_keyField, m_listField, m_dataField;
    void showValue();
    friend class ListLink;
    friend class ValueLink;
};

} // namespace zarvik
