/*
 * Parses an edit mask into one slot per shown position and converts between stored values and the
 * text a masked box shows. The constructor fills m_slots and the three options. display turns a
 * value into shown text and value turns it back. enter applies typed or pasted characters, using
 * accepts and nextEditable to place each one. Every other method is const and works only on the
 * strings it is given.
 */
#include "controls/MaskEngine.h"

#include <QStringList>

#include <algorithm>

namespace zarvik {

MaskEngine::MaskEngine(const QString& editMask) {
    if (editMask.isEmpty())
        return;
    // The mask may itself hold ';' only escaped; the last two parts are the options.
    QStringList parts = editMask.split(QLatin1Char(';'));
    QString mask = parts.value(0);
    if (parts.size() > 1)
        m_storeLiterals = parts[1].trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts[2].isEmpty())
        m_blank = parts[2][0];
    if (mask.startsWith(QLatin1Char('!'))) {
        m_leftBlanks = true;
        mask.remove(0, 1);
    }
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        Slot s;
        switch (c.unicode()) {
        // Upper-case kinds mark a required position; the lower-case ones, 9 and # mark an optional
        // one.
        case '0':
        case 'L':
        case 'A':
        case 'C':
            s.kind = c;
            s.required = true;
            break;
        case '9':
        case '#':
        case 'l':
        case 'a':
        case 'c':
            s.kind = c;
            break;
        case '>':
        case '<':
            // Case markers take no position and are dropped.
            continue;
        case '\\':
            s.literal = true;
            s.ch = i + 1 < mask.size() ? mask[++i] : c;
            break;
        default:
            s.literal = true;
            s.ch = c;
        }
        m_slots.append(s);
    }
}

bool MaskEngine::accepts(int pos, QChar c) const {
    if (!isEditable(pos))
        return false;
    // Only ASCII digits count for 0, 9 and #.
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (m_slots[pos].kind.unicode()) {
    case '0':
    case '9':
        return digit;
    case '#':
        return digit || c == QLatin1Char('+') || c == QLatin1Char('-');
    case 'L':
    case 'l':
        return c.isLetter();
    case 'A':
    case 'a':
        return c.isLetterOrNumber();
    // Only C and c reach here: any printable character.
    default:
        return c.isPrint();
    }
}

int MaskEngine::nextEditable(int from) const {
    for (int i = std::max(0, from); i < m_slots.size(); ++i)
        if (!m_slots[i].literal)
            return i;
    return -1;
}

int MaskEngine::previousEditable(int before) const {
    for (int i = std::min(before, int(m_slots.size())) - 1; i >= 0; --i)
        if (!m_slots[i].literal)
            return i;
    return -1;
}

QString MaskEngine::display(const QString& value) const {
    QString out;
    for (const Slot& s : m_slots)
        out += s.literal ? s.ch : m_blank;
    if (value.isEmpty())
        return out;
    // A space in the value shows as the blank character.
    auto put = [&](int pos, QChar c) { out[pos] = (c == QLatin1Char(' ')) ? m_blank : c; };
    // A value stored with literals and exactly the mask's length maps position by position: mask
    // "00/00;1" and value "12/34" show "12/34"; only its non-literal positions are copied.
    if (m_storeLiterals && value.size() == m_slots.size()) {
        for (int i = 0; i < m_slots.size(); ++i)
            if (!m_slots[i].literal)
                put(i, value[i]);
        return out;
    }
    // Groups of editable positions between literals, filled from the value's groups.
    QVector<QVector<int>> groups(1);
    QString separators;
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].literal) {
            separators += m_slots[i].ch;
            groups.append(QVector<int>());
        } else {
            groups.last().append(i);
        }
    }
    QStringList pieces;
    // Without stored literals, pieces stays empty and can never match the group count, so such
    // values take the fallback below.
    if (m_storeLiterals && !separators.isEmpty()) {
        QString rest = value;
        for (QChar sep : separators) {
            const int at = int(rest.indexOf(sep));
            if (at < 0)
                break;
            pieces.append(rest.left(at));
            rest = rest.mid(at + 1);
        }
        pieces.append(rest);
    }
    // Each piece is cut to its group's size. With "!00/00/0000;1" the value "5/3/2016" gives "5",
    // "3", "2016" and shows "_5/_3/2016"; without ! it shows "5_/3_/2016".
    if (pieces.size() == groups.size()) {
        for (int g = 0; g < groups.size(); ++g) {
            const QVector<int>& positions = groups[g];
            const QString piece = pieces[g].left(positions.size());
            const int offset = m_leftBlanks ? int(positions.size() - piece.size()) : 0;
            for (int k = 0; k < piece.size(); ++k)
                put(positions[offset + k], piece[k]);
        }
        return out;
    }
    // Otherwise the value's characters fill the editable positions in order.
    QVector<int> editable;
    for (int i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i].literal)
            editable.append(i);
    // Separators are removed only when literals are stored, and characters beyond the editable
    // count are dropped: "1234567" under "00/00" shows "12/34".
    QString chars = value;
    if (m_storeLiterals)
        for (QChar sep : separators)
            chars.remove(sep);
    chars.truncate(editable.size());
    const int offset = m_leftBlanks ? int(editable.size() - chars.size()) : 0;
    for (int k = 0; k < chars.size(); ++k)
        put(editable[offset + k], chars[k]);
    return out;
}

QString MaskEngine::value(const QString& display) const {
    // A shown text with nothing filled stores as an empty string, not as blanks and literals.
    if (isBlank(display))
        return QString();
    QString out;
    QString group; // the editable positions since the last literal
    auto endGroup = [&] {
        // With !, "5_" in a two-slot group stores as " 5": the filled characters are packed to the
        // right.
        if (m_leftBlanks) {
            // The group's filled characters, in order, against its right end.
            QString filled;
            for (QChar c : group)
                if (c != QLatin1Char(' '))
                    filled += c;
            out += filled.rightJustified(group.size(), QLatin1Char(' '));
        } else {
            out += group;
        }
        group.clear();
    };
    for (int i = 0; i < m_slots.size() && i < display.size(); ++i) {
        const QChar c = display[i];
        if (m_slots[i].literal) {
            endGroup();
            if (m_storeLiterals)
                out += m_slots[i].ch;
        } else {
            group += (c == m_blank) ? QLatin1Char(' ') : c;
        }
    }
    endGroup();
    // Without !, trailing spaces go: "12/__" under "00/00;1" stores "12/".
    if (!m_leftBlanks)
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
    return out;
}

bool MaskEngine::isShownForm(const QString& shown) const {
    if (shown.size() != m_slots.size())
        return false;
    for (int i = 0; i < m_slots.size(); ++i) {
        const Slot& s = m_slots[i];
        if (s.literal ? shown[i] != s.ch : (shown[i] != m_blank && !accepts(i, shown[i])))
            return false;
    }
    return true;
}

int MaskEngine::firstUnfilled(const QString& shown) const {
    auto empty = [&](int i) {
        return i >= shown.size() || shown[i] == m_blank || shown[i] == QLatin1Char(' ');
    };
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].required && empty(i))
            return i;
    for (int i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i].literal && empty(i))
            return i;
    return int(m_slots.size());
}

QString MaskEngine::blanked(QString shown, int from, int to) const {
    for (int i = std::max(0, from); i < to && i < shown.size(); ++i)
        if (isEditable(i))
            shown[i] = m_blank;
    return shown;
}

MaskEngine::Entry MaskEngine::enter(QString shown, int pos, const QString& text) const {
    // A text not in shown form is replaced by the all-blank form before entry.
    if (!isShownForm(shown))
        shown = display(QString());
    pos = std::clamp(pos, 0, int(m_slots.size()));
    const int start = pos;
    Entry out;
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            break;
        const int p = nextEditable(pos);
        if (p >= 0 && accepts(p, c)) {
            shown[p] = c;
            pos = p + 1;
            ++out.placed;
            continue;
        }
        // The separator that the cursor has just passed by itself (typing "05" moves it past
        // the "/"): the typed or pasted separator is already in place.
        if (out.placed == 0 && pos == start && pos > 0 && m_slots[pos - 1].literal &&
            m_slots[pos - 1].ch == c) {
            // Swallowed only as the first character, with nothing placed and the cursor right
            // after a matching literal: after "05" in "00/00" the cursor is at 3, so a typed "/"
            // is skipped, not refused.
            continue;
        }
        // The group's separator typed or pasted: go on after it.
        int literal = pos;
        while (literal < m_slots.size() && !m_slots[literal].literal)
            ++literal;
        if (literal < m_slots.size() && m_slots[literal].ch == c) {
            pos = literal + 1;
            continue;
        }
        ++out.refused;
    }
    out.shown = shown;
    // The cursor lands on the next editable position, or stays at pos when none is left.
    const int next = nextEditable(pos);
    out.cursor = next < 0 ? pos : next;
    return out;
}

bool MaskEngine::isBlank(const QString& display) const {
    // Spaces count as empty too, and only positions present in both the mask and the text are
    // checked.
    for (int i = 0; i < m_slots.size() && i < display.size(); ++i)
        if (!m_slots[i].literal && display[i] != m_blank && display[i] != QLatin1Char(' '))
            return false;
    return true;
}

bool MaskEngine::isComplete(const QString& display) const {
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].required &&
            (i >= display.size() || display[i] == m_blank || display[i] == QLatin1Char(' ')))
            return false;
    return true;
}

} // namespace zarvik
