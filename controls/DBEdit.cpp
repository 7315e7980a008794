#include "controls/DBEdit.h"

#include "controls/Beep.h"
#include "data/DataSet.h"
#include "data/DatabaseError.h"
#include "data/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>

namespace zarvik {

namespace {
const QString kIncompleteEntry = QStringLiteral(
    "القيمة المدخلة غير مكتملة: أكمل الخانات الفارغة، أو اضغط مفتاح الهروب (Esc) للتراجع عن "
    "التعديل.");

bool isIntegerCharacter(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-');
}
} // namespace

QValidator::State SingleLineValidator::validate(QString& text, int& pos) const {
    auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\v') ||
               c == QLatin1Char('\f') || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    };
    qsizetype cut = -1;
    for (qsizetype i = 0; i < text.size() && cut < 0; ++i)
        if (isBreak(text[i]))
            cut = i;
    if (cut >= 0) {
        // What arrived ends at the cursor: its lines after the first go, the text that stood
        // after the cursor stays. A break after the cursor ends the box's text there.
        text = pos > cut ? text.left(cut) + text.mid(pos) : text.left(cut);
        pos = int(cut);
    }
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t')) {
            text[i] = QLatin1Char(' ');
        } else if (c.category() == QChar::Other_Control) {
            text.remove(i, 1);
            if (pos > i)
                --pos;
        }
    }
    return Acceptable;
}

// The box's own rule for every change of its text, whatever brought it: Qt hands each change
// (typed, pasted, dropped, committed by an input method) to the validator before it stands.
class DBEdit::InputRule : public QValidator {
public:
    explicit InputRule(DBEdit* box) : QValidator(box), m_box(box) {}
    State validate(QString& text, int& pos) const override { return m_box->checkInput(text, pos); }

private:
    DBEdit* m_box;
};

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new InputRule(this));
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != m_lastShown) // a change refused whole leaves the text as it was
            markModified();
    });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) { m_lastShown = t; });
    setReadOnly(true);
    alignToLayout();
}

QValidator::State DBEdit::checkInput(QString& text, int& pos) const {
    if (text == m_lastShown)
        return QValidator::Acceptable;
    // Which part of the text changed: the text before the change lost [from, to) and gained
    // `added`, which ends at the cursor.
    const QString& old = m_lastShown;
    const int cursor = std::clamp(pos, 0, int(text.size()));
    int to = int(old.size()) - (int(text.size()) - cursor);
    int from = 0;
    QString added;
    if (to >= 0 && QStringView(text).mid(cursor) == QStringView(old).mid(to)) {
        while (from < cursor && from < to && text[from] == old[from])
            ++from;
        added = text.mid(from, cursor - from);
    } else {
        to = int(old.size());
        added = text;
    }
    if (!m_mask.isEmpty()) {
        // An emptied box (the row's value gone) and the box's own shown forms stand as they are.
        if (text.isEmpty() || m_mask.isShownForm(text))
            return QValidator::Acceptable;
        const QString before = m_mask.isShownForm(old) ? old : m_mask.display(QString());
        const MaskEngine::Entry entry = m_mask.enter(m_mask.blanked(before, from, to), from, added);
        if (entry.refused > 0)
            beep();
        if (!added.isEmpty() && entry.placed == 0) {
            // Nothing of it fits: the text stays as it was, a selection included.
            text = before;
            pos = std::min(from, int(before.size()));
            return QValidator::Acceptable;
        }
        text = entry.shown;
        pos = added.isEmpty() ? from : entry.cursor;
        return QValidator::Acceptable;
    }
    const QValidator::State lines = SingleLineValidator().validate(text, pos);
    Field* f = field();
    if (f && f->dataType() == FieldType::Integer) {
        for (QChar c : text) {
            if (!isIntegerCharacter(c)) {
                // As with keys, a text with any other character is refused whole.
                beep();
                text = old;
                pos = std::min(from, int(old.size()));
                return QValidator::Acceptable;
            }
        }
    }
    return lines;
}

void alignTextToLayout(QLineEdit* box, Qt::LayoutDirection direction) {
    if (box->alignment() & Qt::AlignHCenter)
        return; // a box its window centres stays centred
    box->setAlignment((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                      Qt::AlignAbsolute | Qt::AlignVCenter);
}

void DBEdit::alignToLayout() {
    alignTextToLayout(this, layoutDirection());
}

void DBEdit::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    if (e->type() == QEvent::LayoutDirectionChange)
        alignToLayout();
}

void DBEdit::setShown(const QString& text) {
    m_loading = true;
    setText(text);
    setCursorPosition(0); // a text longer than the box shows its beginning
    m_loading = false;
}

void DBEdit::reset() {
    Field* f = field();
    const bool live = f && active();
    m_mask = MaskEngine(f ? f->editMask : QString());
    // A masked box holds its mask's length through its input rule; the limit stays open so that
    // the rule sees the whole of a pasted or dropped text.
    if (f)
        setMaxLength(m_mask.isEmpty() && f->dataType() == FieldType::Text ? f->size() : 32767);
    setReadOnly(!live);
    QString value;
    if (live) {
        try {
            value = f->asString();
        } catch (const DatabaseError&) {
        }
    }
    setShown(m_mask.isEmpty() ? value : (live ? m_mask.display(value) : QString()));
    m_modified = false;
}

void DBEdit::showEmpty() {
    setShown(m_mask.isEmpty() || isReadOnly() ? QString() : m_mask.display(QString()));
}

void DBEdit::markModified() {
    if (!m_loading)
        m_modified = true;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (m_modified) {
            reset();
            selectAll();
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    // Marks of direction and joining (typed on Arabic keyboards, or sent by an input method)
    // are text too: a masked or integer box refuses them like any other character.
    const bool printable =
        !t.isEmpty() && (t[0].isPrint() || t[0].category() == QChar::Other_Format);
    const bool editing = printable || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                         e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if (!editing) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    Field* f = field();
    if (f && m_mask.isEmpty() && f->dataType() == FieldType::Integer) {
        // A pasted text meets the same rule as typed keys (its first line is what a paste
        // brings into a single-line box).
        const QString added = printable ? t
                              : e->matches(QKeySequence::Paste)
                                  ? QApplication::clipboard()->text().section(
                                        QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0)
                                  : QString();
        for (QChar c : added) {
            if (!isIntegerCharacter(c)) {
                beep();
                e->accept();
                return;
            }
        }
    }
    if (!m_mask.isEmpty()) {
        maskedKey(e); // starts the edit only for a key that changes the text
        return;
    }
    if (!startEdit()) {
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool DBEdit::takes(const QString& added) const {
    if (!m_mask.isEmpty()) {
        QString shown = text();
        int pos = cursorPosition();
        if (hasSelectedText()) {
            pos = selectionStart();
            shown = m_mask.blanked(shown, pos, pos + int(selectedText().size()));
        }
        return m_mask.enter(shown, pos, added).placed > 0;
    }
    if (Field* f = field(); f && f->dataType() == FieldType::Integer)
        for (QChar c : added.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0))
            if (!isIntegerCharacter(c))
                return false;
    return true;
}

void DBEdit::inputMethodEvent(QInputMethodEvent* e) {
    // A commit that the box takes starts the edit first; one it refuses starts nothing, and the
    // input rule turns it away.
    const QString commit = e->commitString();
    if (!commit.isEmpty() && takes(commit) && !startEdit())
        return;
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::showTyped(const QString& shown, int cursor) {
    if (shown == text()) {
        setCursorPosition(cursor); // a separator only moves the cursor past it
        return;
    }
    if (!startEdit())
        return;
    setText(shown);
    setCursorPosition(cursor);
    markModified();
}

void DBEdit::maskedKey(QKeyEvent* e) {
    e->accept();
    QString shown = text();
    if (!m_mask.isShownForm(shown))
        shown = m_mask.display(QString());
    int pos = cursorPosition();
    if (e->matches(QKeySequence::Paste)) {
        pasteMasked(QApplication::clipboard()->text());
        return;
    }
    if (e->matches(QKeySequence::Cut))
        return;
    const bool erase = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    if (hasSelectedText() && erase) {
        const int start = selectionStart();
        showTyped(m_mask.blanked(shown, start, start + int(selectedText().size())), start);
        return;
    }
    if (erase) {
        // Backspace blanks the position before the cursor, Delete the one under it.
        const int p =
            e->key() == Qt::Key_Backspace ? m_mask.previousEditable(pos) : m_mask.nextEditable(pos);
        if (p >= 0) {
            shown[p] = m_mask.blank();
            showTyped(shown, p);
        }
        return;
    }
    if (hasSelectedText()) {
        pos = selectionStart();
        shown = m_mask.blanked(shown, pos, pos + int(selectedText().size()));
    }
    const MaskEngine::Entry entry = m_mask.enter(shown, pos, e->text());
    if (entry.refused > 0) {
        beep(); // a key its position does not allow changes nothing
        return;
    }
    showTyped(entry.shown, entry.cursor);
}

void DBEdit::pasteMasked(const QString& text) {
    // The keys' rule, character by character: what a position refuses is left out.
    QString shown = this->text();
    int pos = cursorPosition();
    if (hasSelectedText()) {
        pos = selectionStart();
        shown = m_mask.blanked(shown, pos, pos + int(selectedText().size()));
    }
    const MaskEngine::Entry entry = m_mask.enter(shown, pos, text);
    if (entry.refused > 0)
        beep();
    if (entry.placed == 0)
        return; // nothing of it fits: the box stays as it was
    showTyped(entry.shown, entry.cursor);
}

void DBEdit::writeText() {
    if (!m_modified)
        return;
    Field* f = field();
    DataSet* ds = dataSet();
    if (!f || !ds || !ds->active())
        return;
    QString value = text();
    if (!m_mask.isEmpty()) {
        if (!m_mask.isBlank(value) && !m_mask.isComplete(value))
            throw DatabaseError(kIncompleteEntry);
        value = m_mask.value(value);
    }
    if (!ds->editing())
        ds->edit();
    f->setAsString(value); // throws for text the field refuses
    m_modified = false;
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (m_refusing || e->reason() == Qt::PopupFocusReason ||
        e->reason() == Qt::ActiveWindowFocusReason)
        return;
    try {
        writeText();
        emit exited();
    } catch (const DatabaseError& err) {
        // Refused: the box keeps the focus and stays marked modified.
        m_refusing = true;
        reportError(err.message());
        // Back in the box with the text as it was, nothing selected, and the cursor where the
        // typing goes on, so that the next key completes the entry instead of replacing it.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            deselect();
            setCursorPosition(m_mask.isEmpty() ? int(text().size()) : m_mask.firstUnfilled(text()));
            m_refusing = false;
        });
    }
}

} // namespace zarvik
