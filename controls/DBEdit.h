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
// integer field takes only 0-9, + and -; a masked field follows its edit mask. Every way text
// enters the box (keys, the clipboard by key or menu, the selection by middle click, a drop, an
// input method) meets the same rule. Typing starts an edit (an insert on an empty data set);
// Escape brings back the row's value; leaving the box writes the text into the row, and text
// the field refuses keeps the focus, the text as it was and the cursor where typing goes on.
class DBEdit : public QLineEdit, public FieldLink {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    using FieldLink::isModified; // whether typing is waiting to be written, not QLineEdit's flag
    void writeText() override;
    void reset() override;
    // Shows the box empty (a masked box its guide, "__/__/____") without marking it typed.
    void showEmpty();
    const MaskEngine& mask() const { return m_mask; }

signals:
    void exited(); // the box was left and its text written

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    class InputRule;
    QValidator::State checkInput(QString& text, int& pos) const;
    void alignToLayout();
    void maskedKey(QKeyEvent* e);
    void pasteMasked(const QString& text);
    bool takes(const QString& added) const; // whether any of a text would enter the box
    void showTyped(const QString& shown, int cursor);
    void markModified();
    void setShown(const QString& text);

    MaskEngine m_mask;
    QString m_lastShown; // the text before the change the input rule is looking at
    bool m_loading = false;
    bool m_refusing = false;
};

} // namespace zarvik
