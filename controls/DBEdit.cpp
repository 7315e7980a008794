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

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new SingleLineValidator(this));
    connect(this, &QLineEdit::textEdited, this, [this] { markModified(); });
    setReadOnly(true);
    alignToLayout();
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
    if (f)
        setMaxLength(m_mask.isEmpty() ? (f->dataType() == FieldType::Text ? f->size() : 32767)
                                      : m_mask.length());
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
    const bool printable = !t.isEmpty() && t[0].isPrint();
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
    if (!startEdit()) {
        e->accept();
        return;
    }
    if (!m_mask.isEmpty()) {
        maskedKey(e);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!e->commitString().isEmpty() && !startEdit())
        return;
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::maskedKey(QKeyEvent* e) {
    e->accept();
    QString shown = text();
    if (shown.size() != m_mask.length())
        shown = m_mask.display(QString());
    int pos = cursorPosition();
    if (hasSelectedText() &&
        (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete || !e->text().isEmpty())) {
        const int start = selectionStart();
        for (int i = start; i < start + selectedText().size(); ++i)
            if (m_mask.isEditable(i))
                shown[i] = m_mask.blank();
        pos = start;
        if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
            setText(shown);
            setCursorPosition(pos);
            markModified();
            return;
        }
    }
    if (e->matches(QKeySequence::Paste)) {
        pasteMasked(QApplication::clipboard()->text());
        return;
    }
    if (e->matches(QKeySequence::Cut))
        return;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        // Backspace blanks the position before the cursor, Delete the one under it.
        const int p =
            e->key() == Qt::Key_Backspace ? m_mask.previousEditable(pos) : m_mask.nextEditable(pos);
        if (p >= 0) {
            shown[p] = m_mask.blank();
            setText(shown);
            setCursorPosition(p);
            markModified();
        }
        return;
    }
    for (QChar c : e->text()) {
        const int p = m_mask.nextEditable(pos);
        if (p < 0 || !m_mask.accepts(p, c)) {
            beep();
            return;
        }
        shown[p] = c;
        pos = p + 1;
    }
    setText(shown);
    const int next = m_mask.nextEditable(pos);
    setCursorPosition(next < 0 ? pos : next);
    markModified();
}

void DBEdit::pasteMasked(const QString& text) {
    QString shown = this->text();
    int pos = cursorPosition();
    for (QChar c : text) {
        const int p = m_mask.nextEditable(pos);
        if (p < 0)
            break;
        if (!m_mask.accepts(p, c))
            continue;
        shown[p] = c;
        pos = p + 1;
    }
    setText(shown);
    setCursorPosition(pos);
    markModified();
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
            throw DatabaseError(
                QStringLiteral("Invalid input value. Use escape key to abandon changes"));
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
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
            m_refusing = false;
        });
    }
}

} // namespace zarvik
