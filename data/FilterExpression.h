#pragma once

#include "data/Schema.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace zarvik {

// Gives the filter access to the values of the row being tested.
class FilterRow {
public:
    virtual ~FilterRow() = default;
    // The row's position among the rows of a prepared evaluation; -1 outside one.
    int ordinal = -1;
    virtual const QVariant& value(int field) const = 0;
    // The field's text folded for caseless comparison (an integer through its decimal digits);
    // the row may cache it.
    virtual const QString& folded(int field) const = 0;
};

// One field's folded texts for a run of rows, laid end to end: cell i is
// text[starts[i], starts[i + 1] - 1), each followed by a NUL separator.
struct FoldedColumn {
    QString text;
    std::vector<qsizetype> starts;
    std::vector<char> null;
};

class FilterColumns {
public:
    virtual ~FilterColumns() = default;
    virtual const FoldedColumn& column(int field) = 0;
};

// A parsed filter expression: field names, quoted strings with doubled quotes, integers,
// = <> < <= > >=, [NOT] LIKE with % and _, IS [NOT] NULL, AND, OR, NOT and parentheses.
// Text compares without regard to case (Unicode case folding); a null field matches nothing.
class FilterExpression {
public:
    struct Node;
    // Throws DatabaseError when the text does not parse or names an unknown field.
    FilterExpression(const QString& text, const QList<FieldDef>& fields);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    bool matches(const FilterRow& row) const;
    // Evaluates the "contains" comparisons of the expression for rows 0..rowCount-1 in one scan
    // of each column, so that matches() on rows with ordinals in that range is fast.
    void prepare(int rowCount, FilterColumns& columns);
    void unprepare();
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
};

// Caseless LIKE matching on already folded text and pattern.
bool likeMatch(QStringView text, QStringView pattern);

} // namespace zarvik
