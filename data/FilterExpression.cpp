/*
 * Parses a filter text into a tree of nodes and decides, row by row, whether the row passes. The
 * logic has three values: a comparison or LIKE on a NULL field is Unknown, and only True lets a
 * row pass. Field names are matched case-insensitively against the given fields. Syntax errors are
 * thrown as DatabaseError with a 1-based position. For a batch of rows, prepare can first scan
 * whole columns for LIKE nodes and fold logic nodes above them into per-row truth vectors indexed
 * by row ordinal; eval reads those when present, otherwise computes directly, and unprepare frees
 * them.
 */
#include "data/FilterExpression.h"

#include "data/DatabaseError.h"

#include <algorithm>

namespace zarvik {

namespace {

enum class Truth { False, True, Unknown };

// Unknown stays Unknown, so NOT over a comparison with a NULL field still does not let the row
// pass.
Truth negate(Truth t) {
    return t == Truth::True ? Truth::False : t == Truth::False ? Truth::True : Truth::Unknown;
}

enum class Tok { End, Ident, String, Number, Op, LParen, RParen };

// pos is the 0-based index where the token starts, used in error texts; the End token carries the
// string's length.
struct Token {
    Tok kind = Tok::End;
    QString text;
    int pos = 0;
};

// Holds only a reference to the text, so the string must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    // Leading whitespace is skipped; at the end of the text an End token is returned again on
    // every call.
    Token next() {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
        Token t;
        t.pos = m_i;
        if (m_i >= m_s.size())
            return t;
        const QChar c = m_s[m_i];
        if (c == QLatin1Char('(')) {
            ++m_i;
            t.kind = Tok::LParen;
        } else if (c == QLatin1Char(')')) {
            ++m_i;
            t.kind = Tok::RParen;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Either quote starts a string, and the same quote doubled stands for one: 'it''s'
            // gives it's, while the other quote needs no doubling inside.
            t.kind = Tok::String;
            ++m_i;
            for (;;) {
                if (m_i >= m_s.size())
                    fail(QStringLiteral("unterminated string"), t.pos);
                if (m_s[m_i] == c) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == c) {
                        t.text += c;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                t.text += m_s[m_i++];
            }
        } else if (c == QLatin1Char('[')) {
            // Everything up to the first ']' is taken verbatim as the name, spaces included, as in
            // [Net Price]; a name cannot contain ']'.
            t.kind = Tok::Ident;
            const int end = m_s.indexOf(QLatin1Char(']'), m_i);
            if (end < 0)
                fail(QStringLiteral("unterminated field name"), t.pos);
            t.text = m_s.mid(m_i + 1, end - m_i - 1);
            m_i = end + 1;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) &&
                                   m_i + 1 < m_s.size() && m_s[m_i + 1].isDigit())) {
            // A sign counts only when a digit follows it directly, so "-12" is one token and "-
            // 12" is refused; only whole numbers exist, and "1.5" stops at the '.' as an
            // unexpected character.
            t.kind = Tok::Number;
            t.text += m_s[m_i++];
            while (m_i < m_s.size() && m_s[m_i].isDigit())
                t.text += m_s[m_i++];
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Keywords come out as identifiers too; the parser tells them apart by their text.
            t.kind = Tok::Ident;
            while (m_i < m_s.size() &&
                   (m_s[m_i].isLetterOrNumber() || m_s[m_i] == QLatin1Char('_')))
                t.text += m_s[m_i++];
        } else if (c == QLatin1Char('=')) {
            ++m_i;
            t.kind = Tok::Op;
            t.text = QStringLiteral("=");
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            // Yields <, <=, <>, > or >=; "><" is read as two tokens.
            t.kind = Tok::Op;
            t.text = c;
            ++m_i;
            if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char('=') ||
                                     (c == QLatin1Char('<') && m_s[m_i] == QLatin1Char('>'))))
                t.text += m_s[m_i++];
        } else {
            fail(QStringLiteral("unexpected character '%1'").arg(c), t.pos);
        }
        return t;
    }

    [[noreturn]] void fail(const QString& what, int pos) const {
        throw DatabaseError(QStringLiteral("Filter expression error at position %1: %2 [%3]")
                                .arg(pos + 1)
                                .arg(what, m_s));
    }

private:
    const QString& m_s;
    int m_i = 0;
};

} // namespace

// One struct serves every kind; a and b own the operands, and NOT uses only a.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, Like, IsNull } kind;
    std::unique_ptr<Node> a, b;
    int depth = 1; // levels of nodes from here down
    // Compare / Like / IsNull: a field on the left, a field or constant on the right.
    int field = -1;
    FieldType fieldType = FieldType::Text;
    // -1 means the right side is the constant rather than a second field.
    int otherField = -1;
    QVariant constant;
    QString foldedConstant;
    QString op;
    bool negated = false;
    // Set by classifyLike so that simple patterns avoid the general matcher.
    enum LikeShape { General, Contains, Prefix, Suffix, Exact } shape = General;
    QString likeCore;
    // Prepared truth of this node per row ordinal (0 false, 1 true, 2 unknown), its own
    // negation included, so that AND, OR and NOT can combine them as they stand.
    std::vector<char> bits;

    // Runs children first so that a logic node can see whether its operands now hold vectors.
    void prepare(int rowCount, FilterColumns& columns) {
        if (a)
            a->prepare(rowCount, columns);
        if (b)
            b->prepare(rowCount, columns);
        // Compare and IsNull nodes never fill bits, so a logic node is combined here only when
        // every operand is a LIKE or an already combined node; otherwise it stays per-row
        // evaluation, and its LIKE children still answer from their own vectors.
        if ((kind == And || kind == Or || kind == Not) && !a->bits.empty() &&
            (!b || !b->bits.empty())) {
            // Both sides were scanned: combine them here, so a row costs one lookup.
            bits.resize(size_t(rowCount));
            for (size_t i = 0; i < bits.size(); ++i) {
                const Truth l = toTruth(a->bits[i]);
                Truth t;
                if (kind == Not) {
                    t = negate(l);
                } else {
                    const Truth r = toTruth(b->bits[i]);
                    if (kind == And)
                        t = (l == Truth::False || r == Truth::False) ? Truth::False
                            : (l == Truth::True && r == Truth::True) ? Truth::True
                                                                     : Truth::Unknown;
                    else
                        t = (l == Truth::True || r == Truth::True)     ? Truth::True
                            : (l == Truth::False && r == Truth::False) ? Truth::False
                                                                       : Truth::Unknown;
                }
                // Encoded as 1 true, 0 false, 2 unknown, the same code toTruth reads back.
                bits[i] = t == Truth::True ? 1 : t == Truth::False ? 0 : 2;
            }
            // The children's vectors are freed because this node's vector already holds their
            // combined result.
            a->unprepare();
            if (b)
                b->unprepare();
            return;
        }
        if (kind != Like)
            return;
        // Cell i occupies col.text from starts[i] up to starts[i+1], minus one character that
        // follows each cell, so starts holds rowCount + 1 entries.
        const FoldedColumn& col = columns.column(field);
        if (shape != Contains) {
            const QStringView text(col.text);
            bits.assign(size_t(rowCount), 0);
            for (int i = 0; i < rowCount; ++i) {
                if (col.null[size_t(i)]) {
                    bits[size_t(i)] = 2;
                    continue;
                }
                const QStringView cell = text.mid(
                    col.starts[size_t(i)], col.starts[size_t(i) + 1] - col.starts[size_t(i)] - 1);
                bool m;
                switch (shape) {
                case Prefix:
                    m = cell.startsWith(likeCore);
                    break;
                case Suffix:
                    m = cell.endsWith(likeCore);
                    break;
                case Exact:
                    m = cell == likeCore;
                    break;
                default:
                    m = likeMatch(cell, foldedConstant);
                }
                // m != negated flips the match for NOT LIKE; NULL cells were already set to 2 and
                // stay unknown.
                bits[size_t(i)] = m != negated ? 1 : 0;
            }
            return;
        }
        // Contains searches the whole column text once instead of cell by cell.
        bits.assign(size_t(rowCount), 0);
        for (int i = 0; i < rowCount; ++i)
            if (col.null[size_t(i)])
                bits[size_t(i)] = 2;
        // An empty core comes from the pattern "%%": every non-null row matches, and with NOT none
        // does.
        if (likeCore.isEmpty()) {
            for (char& bit : bits)
                if (bit == 0)
                    bit = negated ? 0 : 1;
            return;
        }
        const QStringView text(col.text);
        qsizetype from = 0;
        size_t row = 0;
        for (;;) {
            const qsizetype hit = text.indexOf(QStringView(likeCore), from);
            if (hit < 0)
                break;
            // Hits come in order, so the cell that holds one is found by walking forward.
            while (row < size_t(rowCount) && col.starts[row + 1] <= hit)
                ++row;
            if (row >= size_t(rowCount))
                break;
            // The hit must end inside its cell, not run across the following character into the
            // next cell: with starts {0, 4}, the cell "abc" and the core "bc", the hit is at 1 and
            // 1 + 2 = 3 < 4, so it counts.
            if (hit + likeCore.size() < col.starts[row + 1] && bits[row] == 0)
                bits[row] = 1;
            // The search resumes at the next cell, since further hits in this row add nothing.
            from = col.starts[row + 1];
        }
        // Negation is applied after all hits are marked; unknown rows keep 2.
        if (negated)
            for (char& bit : bits)
                if (bit != 2)
                    bit = bit == 1 ? 0 : 1;
    }

    // Frees the whole subtree's vectors, releasing their memory as well.
    void unprepare() {
        if (a)
            a->unprepare();
        if (b)
            b->unprepare();
        bits.clear();
        bits.shrink_to_fit();
    }

    static Truth toTruth(char bit) {
        return bit == 1 ? Truth::True : bit == 0 ? Truth::False : Truth::Unknown;
    }

    // A vector is used only when the row carries an ordinal inside it; other rows are evaluated
    // directly.
    Truth eval(const FilterRow& row) const {
        if (!bits.empty() && row.ordinal >= 0 && size_t(row.ordinal) < bits.size())
            return toTruth(bits[size_t(row.ordinal)]);
        switch (kind) {
        // False on either side decides at once, and the right side is then not evaluated; True
        // with Unknown gives Unknown.
        case And: {
            const Truth l = a->eval(row);
            if (l == Truth::False)
                return Truth::False;
            const Truth r = b->eval(row);
            if (r == Truth::False)
                return Truth::False;
            return (l == Truth::True && r == Truth::True) ? Truth::True : Truth::Unknown;
        }
        case Or: {
            const Truth l = a->eval(row);
            if (l == Truth::True)
                return Truth::True;
            const Truth r = b->eval(row);
            if (r == Truth::True)
                return Truth::True;
            return (l == Truth::False && r == Truth::False) ? Truth::False : Truth::Unknown;
        }
        case Not:
            return negate(a->eval(row));
        // IS NULL is never Unknown: a NULL field simply makes it True.
        case IsNull: {
            const bool isNull = row.value(field).isNull();
            return (isNull != negated) ? Truth::True : Truth::False;
        }
        case Like: {
            // A NULL field gives Unknown for NOT LIKE as well, so such rows pass neither form.
            if (row.value(field).isNull())
                return Truth::Unknown;
            // The folded field text is matched against the folded pattern, which makes LIKE
            // case-insensitive.
            const QString& text = row.folded(field);
            bool m;
            switch (shape) {
            case Contains:
                m = text.contains(likeCore);
                break;
            case Prefix:
                m = text.startsWith(likeCore);
                break;
            case Suffix:
                m = text.endsWith(likeCore);
                break;
            case Exact:
                m = text == likeCore;
                break;
            default:
                m = likeMatch(text, foldedConstant);
            }
            return (m != negated) ? Truth::True : Truth::False;
        }
        case Compare:
            return compare(row);
        }
        return Truth::Unknown;
    }

    Truth compare(const FilterRow& row) const {
        const QVariant& left = row.value(field);
        if (left.isNull())
            return Truth::Unknown;
        int c;
        if (otherField >= 0) {
            const QVariant& right = row.value(otherField);
            if (right.isNull())
                return Truth::Unknown;
            // Two fields compare as numbers when neither holds a string; otherwise their folded
            // texts are compared.
            if (left.typeId() != QMetaType::QString && right.typeId() != QMetaType::QString)
                c = left.toLongLong() < right.toLongLong() ? -1
                                                           : left.toLongLong() > right.toLongLong();
            else
                c = row.folded(field).compare(row.folded(otherField));
        } else if (fieldType == FieldType::Integer || constant.typeId() == QMetaType::LongLong) {
            // Numeric when the field is an integer field or the constant is a number; a text side
            // must parse as a whole number after trimming. Example: a text field holding " 42 "
            // against 42 gives equal; "4x" fails to parse, so "4x" and "42" are compared as folded
            // text.
            bool ok1 = true, ok2 = true;
            const qint64 l = fieldType == FieldType::Integer
                                 ? left.toLongLong()
                                 : left.toString().trimmed().toLongLong(&ok1);
            const qint64 r = constant.typeId() == QMetaType::LongLong
                                 ? constant.toLongLong()
                                 : constant.toString().trimmed().toLongLong(&ok2);
            if (ok1 && ok2)
                c = l < r ? -1 : (l > r ? 1 : 0);
            else
                c = row.folded(field).compare(foldedConstant);
        } else {
            // Text order by character codes, so a text field holding "10" is less than '9'.
            c = row.folded(field).compare(foldedConstant);
        }
        // The lexer makes only these six operators, so the last branch is ">=".
        bool r;
        if (op == QLatin1String("="))
            r = c == 0;
        else if (op == QLatin1String("<>"))
            r = c != 0;
        else if (op == QLatin1String("<"))
            r = c < 0;
        else if (op == QLatin1String("<="))
            r = c <= 0;
        else if (op == QLatin1String(">"))
            r = c > 0;
        else
            r = c >= 0;
        return r ? Truth::True : Truth::False;
    }
};

namespace {

// Nesting deeper than this is refused: the parser and the evaluation recurse once per level.
constexpr int kMaxDepth = 200;

// Recursive descent with precedence from loosest to tightest: OR, AND, NOT, then one comparison or
// a parenthesised expression.
class Parser {
public:
    Parser(const QString& text, const QList<FieldDef>& fields) : m_lex(text), m_fields(fields) {
        // Reads the first token so that every parse step starts with m_tok already filled.
        advance();
    }

    std::unique_ptr<FilterExpression::Node> parse() {
        auto n = parseOr();
        // Tokens left over after a complete expression are refused, as in "[a] = 1 [b] = 2".
        if (m_tok.kind != Tok::End)
            m_lex.fail(QStringLiteral("unexpected '%1'").arg(m_tok.text), m_tok.pos);
        return n;
    }

private:
    using Node = FilterExpression::Node;

    void advance() { m_tok = m_lex.next(); }

    // Counts one level of the parser's own recursion (a parenthesis or a NOT) while a part is
    // parsed; refuses the expression beyond the limit before the stack runs out.
    struct Level {
        Parser& p;
        // Made on entering a parenthesis or NOT and destroyed on leaving it, so m_depth tracks the
        // current nesting even when a deeper level throws.
        explicit Level(Parser& parser, int pos) : p(parser) {
            if (++p.m_depth > kMaxDepth)
                p.m_lex.fail(QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth), pos);
        }
        ~Level() { --p.m_depth; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
    };

    // A node over its operands is one level deeper than the deeper of them; a long AND or OR
    // chain deepens the tree one level a link, and the evaluation recurses as deep.
    void deepen(Node& n, int pos) {
        // Example: a leaf has depth 1 and each AND link adds one, so 200 links over 201 operands
        // give depth 201 and are refused.
        n.depth = 1 + std::max(n.a ? n.a->depth : 0, n.b ? n.b->depth : 0);
        if (n.depth > kMaxDepth)
            m_lex.fail(QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth), pos);
    }

    bool keyword(const char* kw) const {
        // Only identifier tokens qualify, so 'AND' in quotes is a string; a bracketed name such as
        // [Or] is an identifier and is taken as the keyword too.
        return m_tok.kind == Tok::Ident &&
               m_tok.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }

    // Chains are built left-associative: a OR b OR c becomes (a OR b) OR c.
    std::unique_ptr<Node> parseOr() {
        auto left = parseAnd();
        while (keyword("OR")) {
            const int pos = m_tok.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->a = std::move(left);
            n->b = parseAnd();
            deepen(*n, pos);
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd() {
        auto left = parseNot();
        while (keyword("AND")) {
            const int pos = m_tok.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->a = std::move(left);
            n->b = parseNot();
            deepen(*n, pos);
            left = std::move(n);
        }
        return left;
    }

    // NOT binds tighter than AND, and NOT NOT x nests one node per NOT.
    std::unique_ptr<Node> parseNot() {
        if (keyword("NOT")) {
            const Level level(*this, m_tok.pos);
            const int pos = m_tok.pos;
            advance();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->a = parseNot();
            deepen(*n, pos);
            return n;
        }
        return parsePrimary();
    }

    // The first field whose name matches without regard to case wins.
    int fieldIndex(const QString& name) const {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // A field or a constant. Returns the field index or -1 with the constant filled.
    int operand(QVariant& constant) {
        // Strings become text constants and numbers 64-bit integers; a number too long for qint64
        // is refused.
        if (m_tok.kind == Tok::String) {
            constant = m_tok.text;
            advance();
            return -1;
        }
        if (m_tok.kind == Tok::Number) {
            bool ok = false;
            constant = QVariant(m_tok.text.toLongLong(&ok));
            if (!ok)
                m_lex.fail(QStringLiteral("number out of range"), m_tok.pos);
            advance();
            return -1;
        }
        if (m_tok.kind == Tok::Ident && !keyword("AND") && !keyword("OR") && !keyword("NOT") &&
            !keyword("LIKE")) {
            const int idx = fieldIndex(m_tok.text);
            if (idx < 0)
                throw DatabaseError(QStringLiteral("Field '%1' not found").arg(m_tok.text));
            advance();
            return idx;
        }
        // fail never returns, so nothing is returned after it.
        m_lex.fail(m_tok.kind == Tok::End ? QStringLiteral("unexpected end of expression")
                                          : QStringLiteral("operand expected"),
                   m_tok.pos);
    }

    std::unique_ptr<Node> parsePrimary() {
        if (m_tok.kind == Tok::LParen) {
            const Level level(*this, m_tok.pos);
            advance();
            auto n = parseOr();
            if (m_tok.kind != Tok::RParen)
                m_lex.fail(QStringLiteral("')' expected"), m_tok.pos);
            advance();
            return n;
        }
        QVariant leftConst;
        const int startPos = m_tok.pos;
        const int left = operand(leftConst);
        auto n = std::make_unique<Node>();
        bool notLike = false;
        // NOT after an operand is accepted only as NOT LIKE; "[a] NOT = 1" is refused.
        if (keyword("NOT")) {
            advance();
            notLike = true;
            if (!keyword("LIKE"))
                m_lex.fail(QStringLiteral("LIKE expected"), m_tok.pos);
        }
        if (keyword("IS")) {
            advance();
            n->kind = Node::IsNull;
            if (keyword("NOT")) {
                n->negated = true;
                advance();
            }
            if (!keyword("NULL"))
                m_lex.fail(QStringLiteral("NULL expected"), m_tok.pos);
            advance();
            // IS NULL is checked for a field only after the whole phrase is read, and the error
            // points at the phrase's start.
            if (left < 0)
                m_lex.fail(QStringLiteral("a field must stand before IS"), startPos);
            n->field = left;
            return n;
        }
        if (keyword("LIKE")) {
            advance();
            QVariant pattern;
            const int patternPos = m_tok.pos;
            // The pattern must be a constant; a field there is refused. A number constant also
            // passes and is matched by its digits.
            if (operand(pattern) >= 0 || left < 0)
                m_lex.fail(QStringLiteral("LIKE compares a field with a quoted pattern"),
                           patternPos);
            n->kind = Node::Like;
            n->negated = notLike;
            n->field = left;
            n->fieldType = m_fields[left].type;
            n->foldedConstant = pattern.toString().toCaseFolded();
            classifyLike(*n);
            return n;
        }
        // Without IS or LIKE, an operator must follow.
        if (m_tok.kind != Tok::Op)
            m_lex.fail(m_tok.kind == Tok::End ? QStringLiteral("comparison expected")
                                              : QStringLiteral("unexpected '%1'").arg(m_tok.text),
                       m_tok.pos);
        QString op = m_tok.text;
        advance();
        QVariant rightConst;
        const int right = operand(rightConst);
        n->kind = Node::Compare;
        if (left < 0 && right < 0)
            m_lex.fail(QStringLiteral("a comparison needs a field"), startPos);
        // Example: 5 < [Age] becomes [Age] > 5; = and <> are left as they are because the table
        // falls back to the operator itself.
        if (left < 0) {
            // constant op field: mirror it so the field stands on the left.
            static const QHash<QString, QString> mirror{
                {"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="}};
            op = mirror.value(op, op);
            n->field = right;
            n->constant = leftConst;
        } else {
            n->field = left;
            n->otherField = right;
            n->constant = rightConst;
        }
        // The node takes the type of the field now on the left, which decides in compare whether
        // numbers are compared.
        n->fieldType = m_fields[n->field].type;
        n->op = op;
        // Folded once here, instead of once per row.
        if (n->otherField < 0)
            n->foldedConstant = n->constant.toString().toCaseFolded();
        return n;
    }

    // Examples: "%ab%" is Contains "ab", "ab%" is Prefix, "%ab" is Suffix, "ab" is Exact, and
    // "a_b" or "a%b" stays General. A lone "%" is too short for Contains and becomes a Prefix with
    // an empty core, which every text starts with.
    static void classifyLike(Node& n) {
        const QString& p = n.foldedConstant;
        auto plain = [](QStringView s) {
            return !s.contains(QLatin1Char('%')) && !s.contains(QLatin1Char('_'));
        };
        if (p.size() >= 2 && p.startsWith(QLatin1Char('%')) && p.endsWith(QLatin1Char('%')) &&
            plain(QStringView(p).mid(1, p.size() - 2))) {
            n.shape = Node::Contains;
            n.likeCore = p.mid(1, p.size() - 2);
        } else if (p.endsWith(QLatin1Char('%')) && plain(QStringView(p).left(p.size() - 1))) {
            n.shape = Node::Prefix;
            n.likeCore = p.left(p.size() - 1);
        } else if (p.startsWith(QLatin1Char('%')) && plain(QStringView(p).mid(1))) {
            n.shape = Node::Suffix;
            n.likeCore = p.mid(1);
        } else if (plain(p)) {
            n.shape = Node::Exact;
            n.likeCore = p;
        }
    }

    Lexer m_lex;
    const QList<FieldDef>& m_fields;
    Token m_tok;
    int m_depth = 0;
};

} // namespace

// '%' matches any run of characters and '_' exactly one; any other character must be equal.
// Example: "abXc" against "a%c": after 'a', the '%' first takes nothing, then 'b' fails against
// 'c', so the '%' takes one more character each time until the 'c' of the text matches and both
// ends are reached.
bool likeMatch(QStringView text, QStringView pattern) {
    // Iterative matcher with backtracking to the last '%'.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%')) {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('_') || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing '%' can match nothing: "" matches "%" but not "_".
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

FilterExpression::FilterExpression(const QString& text, const QList<FieldDef>& fields)
    : m_text(text) {
    // Parse errors leave the constructor as DatabaseError, so no expression exists without a tree.
    // The lexer keeps a reference to m_text, which outlives the parser.
    m_root = Parser(m_text, fields).parse();
}

FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

bool FilterExpression::matches(const FilterRow& row) const {
    // Unknown counts as not matching, as False does.
    return m_root->eval(row) == Truth::True;
}

// Vectors are indexed by row ordinal from 0 to rowCount - 1; columns must provide every field a
// LIKE node names.
void FilterExpression::prepare(int rowCount, FilterColumns& columns) {
    m_root->prepare(rowCount, columns);
}

// After this, every row is evaluated directly again.
void FilterExpression::unprepare() {
    m_root->unprepare();
}

} // namespace zarvik
