#pragma once

#include <QString>
#include <QVector>

namespace zarvik {

// Edit masks in the notation "mask;literals;blank": in the mask 0 is a required digit, 9 an
// optional digit, # an optional digit or sign, L/l a required/optional letter, A/a a
// required/optional letter or digit, C/c a required/optional character, / and : the date and
// time separators, \ makes the next character a literal, and a leading ! puts missing optional
// characters at the left: each group of positions between literals keeps its filled characters
// in order against its right end, with blanks before them. ";1" stores the literals with the
// value; the third part is the character that shows an empty position.
class MaskEngine {
public:
    // What entering a text at a position makes of a shown text.
    struct Entry {
        QString shown;
        int cursor = 0;
        int placed = 0;  // characters that went into a position
        int refused = 0; // characters no position took
    };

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
    // A text the box can show as it is: the mask's length, its literals in place, every other
    // position blank or holding a character that position allows.
    bool isShownForm(const QString& shown) const;
    // Where the clerk goes on typing: the first required position left empty, else the first
    // empty position, else the end.
    int firstUnfilled(const QString& shown) const;
    // The shown text with the editable positions in [from, to) emptied; literals stay.
    QString blanked(QString shown, int from, int to) const;
    // Enters `text` into `shown` from `pos` as typed keys would: each character goes to the next
    // editable position if that position allows it and is refused otherwise; a character equal
    // to the next literal moves past that literal (typing "5/3/2016" fills the groups as
    // "5_/3_/2016"). A line break ends the text (a single-line box takes its first line).
    Entry enter(QString shown, int pos, const QString& text) const;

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
