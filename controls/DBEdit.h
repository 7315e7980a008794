#pragma once

#include "controls/FieldLink.h"
#include "controls/MaskEngine.h"

#include <QLineEdit>
#include <QValidator>

namespace zarvik {

// A box in a right-to-left window keeps its text against the right edge whatever the text is;
// Qt would align numbers, dates and Latin names to the left by their own direction. A centred
// box stays centred.
void alignTextToLayout(QLineEdit* box, Qt::LayoutDirection direction);

// Keeps a single-line box to one line: text that arrives with line breaks (a paste, a drop)
// keeps only its first line, tabs become blanks and other control characters are dropped. The
// box's maximum length then applies to what is left.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& text, int& pos) const override;
};

// An edit box bound to one field of the current row. Accepts at most the field's size; an
// integer field takes only 0-9, + and -; a masked field follows its edit mask. Typing starts an
// edit (an insert on an empty data set); Escape brings back the row's value; leaving the box
// writes the text into the row, and text the field refuses keeps the focus.
class DBEdit : public QLineEdit, public FieldLink {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    using FieldLink::isModified; // whether typing is waiting to be written, not QLineEdit's flag
    void writeText() override;
    void reset() override;

signals:
    void exited(); // the box was left and its text written

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void alignToLayout();
    void maskedKey(QKeyEvent* e);
    void pasteMasked(const QString& text);
    void markModified();
    void setShown(const QString& text);

    MaskEngine m_mask;
    bool m_loading = false;
    bool m_refusing = false;
};

} // namespace zarvik
