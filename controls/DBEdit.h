#pragma once

#include "controls/MaskEngine.h"
#include "data/DataSource.h"

#include <QLineEdit>

namespace zarvik {

class Field;

// Starts an edit of the link's data set for a control that is about to change its field (an
// insert on an empty data set); reports a refusal. False when nothing can be edited.
bool startEditFor(DataLink& link, Field* field);

// A box in a right-to-left window keeps its text against the right edge whatever the text is;
// Qt would align numbers, dates and Latin names to the left by their own direction. A centred
// box stays centred.
void alignTextToLayout(QLineEdit* box, Qt::LayoutDirection direction);

// An edit box bound to one field of the current row. Accepts at most the field's size; an
// integer field takes only 0-9, + and -; a masked field follows its edit mask. Typing starts an
// edit (an insert on an empty data set); Escape brings back the row's value; leaving the box
// writes the text into the row, and text the field refuses keeps the focus.
class DBEdit : public QLineEdit, public DataLink {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void bind(DataSource* source, const QString& fieldName);
    QString dataField() const { return m_fieldName; }
    Field* field() const;
    bool isModified() const { return m_modified; }
    // Writes a changed text into the row; throws DatabaseError when the field refuses it.
    void writeText();
    // Shows the row's value again, dropping unwritten typing.
    void reset();

signals:
    void exited(); // the box was left and its text written

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;

    void activeChanged() override { reset(); }
    void dataSetChanged() override { reset(); }
    void dataSetScrolled() override { reset(); }
    void recordChanged(Field* f) override;
    void updateData() override { writeText(); }

private:
    bool startEdit();
    void alignToLayout();
    void maskedKey(QKeyEvent* e);
    void pasteMasked(const QString& text);
    void markModified();
    void setShown(const QString& text);

    QString m_fieldName;
    MaskEngine m_mask;
    bool m_modified = false;
    bool m_loading = false;
    bool m_refusing = false;
};

} // namespace zarvik
