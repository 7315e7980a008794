#pragma once

#include <QString>
#include <QVector>

namespace zarvik {

// Edit masks in the notation "mask;literals;blank": in the mask 0 is a required digit, 9 an
// optional digit, # an optional digit or sign, L/l a required/optional letter, A/a a
// required/optional letter or digit, C/c a required/optional character, / and : the date and
// time separators, \ makes the next character a literal, and a leading ! puts missing optional
// characters at the left. ";1" stores the literals with the value; the third part is the
// character that shows an empty position.
class MaskEngine {
public:
    MaskEngine() = default;
    explicit MaskEngine(const QString& editMask);

    bool isEmpty() const { return m_slots.isEmpty(); }
    int length() const { return int(m_slots.size()); }
    QChar blank() const { return m_blank; }
    bool isEditable(int pos) const {
        return pos >= 0 && pos < m_slots.size() && !m_slots[pos].literal;
    }
    bool accepts(int pos, QChar c) const;
    int nextEditable(int from) const; // first editable position at or after `from`, or -1
    int previousEditable(int before) const;

    QString display(const QString& value) const;   // the text the box shows for a stored value
    QString value(const QString& display) const;   // the value to store for a shown text
    bool isBlank(const QString& display) const;    // no position filled
    bool isComplete(const QString& display) const; // every required position filled

private:
    struct Slot {
        bool literal = false;
        QChar ch;   // the literal character
        QChar kind; // the mask character of an editable slot
        bool required = false;
    };
    QVector<Slot> m_slots;
    bool m_leftBlanks = false;
    bool m_storeLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

} // namespace zarvik
