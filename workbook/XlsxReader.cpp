#include "workbook/XlsxReader.h"

#include "platform/NativePath.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <exception>
#include <expat.h>
#include <limits>
#include <zip.h>

namespace zarvik {

namespace {

const char* localName(const char* name) {
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

// The sheet's element names that matter, told apart without string comparisons.
enum class Tag { Other, Row, C, V, Is, T, RPh };

Tag tagOf(const char* n) {
    switch (n[0]) {
    case 'c':
        return n[1] == 0 ? Tag::C : Tag::Other;
    case 'v':
        return n[1] == 0 ? Tag::V : Tag::Other;
    case 't':
        return n[1] == 0 ? Tag::T : Tag::Other;
    case 'i':
        return n[1] == 's' && n[2] == 0 ? Tag::Is : Tag::Other;
    case 'r':
        if (n[1] == 'o' && n[2] == 'w' && n[3] == 0)
            return Tag::Row;
        return n[1] == 'P' && n[2] == 'h' && n[3] == 0 ? Tag::RPh : Tag::Other;
    default:
        return Tag::Other;
    }
}

// "AB12" -> 27; -1 when malformed.
int columnOf(const char* ref) {
    int col = 0, letters = 0;
    for (; *ref; ++ref) {
        const char c = *ref;
        if (c >= 'A' && c <= 'Z')
            col = col * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            col = col * 26 + (c - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// A count or index written in plain decimal digits: no sign, no blank, no exponent. Returns -1
// when the text is empty or holds anything else, -2 when its value exceeds max.
qint64 parseDigits(const char* s, qint64 max) {
    if (!s || !*s)
        return -1;
    qint64 value = 0;
    bool tooLarge = false;
    for (; *s; ++s) {
        if (*s < '0' || *s > '9')
            return -1;
        if (!tooLarge) {
            value = value * 10 + (*s - '0');
            tooLarge = value > max;
        }
    }
    return tooLarge ? -2 : value;
}

// An int attribute such as a style or format id; `fallback` when it is not plain digits.
int parseId(const char* s, int fallback) {
    const qint64 v = parseDigits(s, std::numeric_limits<int>::max());
    return v < 0 ? fallback : int(v);
}

bool is(const char* name, const char* wanted) {
    return std::strcmp(localName(name), wanted) == 0;
}

// The value of the attribute whose local name is `wanted`, or nullptr.
const char* attr(const char** attrs, const char* wanted) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(localName(attrs[i]), wanted) == 0)
            return attrs[i + 1];
    return nullptr;
}

QString lastSegment(const QString& type) {
    return type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
}

// Part names compare without regard to case, with backslashes read as slashes.
QString partKey(QString name) {
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name.toLower();
}

QString dirOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Resolves a relationship target against the folder of the part that names it.
QString resolve(const QString& baseDir, QString target) {
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : baseDir + target;
    QStringList out;
    for (const QString& seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(seg);
    }
    return out.join(QLatin1Char('/'));
}

// A SAX handler over one part; fail() stops the parse with a reason.
class Handler {
public:
    virtual ~Handler() = default;
    virtual void start(const char* name, const char** attrs) = 0;
    virtual void end(const char* name) = 0;
    virtual void text(const char*, int) {}

    void fail(const QString& reason) {
        if (error.isEmpty())
            error = reason;
        XML_StopParser(parser, XML_FALSE);
    }
    void stop() {
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }
    // Once a parse has failed or been stopped, expat may still report the element it was in;
    // no handler sees anything after that.
    bool done() const { return stopped || !error.isEmpty(); }
    // Character data is delivered only while a handler asks for it (the sheet asks for the
    // text of <v> and <is> only), which spares a call for every run of blanks.
    void captureText(bool on) {
        if (on != m_capturing) {
            m_capturing = on;
            XML_SetCharacterDataHandler(parser, on ? &Handler::onText : nullptr);
        }
    }
    static void onText(void* ud, const char* s, int len) {
        auto* h = static_cast<Handler*>(ud);
        if (!h->done())
            h->text(s, len);
    }
    bool textAlways = true;
    bool m_capturing = false;
    XML_Parser parser = nullptr;
    QString error;
    bool stopped = false;
    std::exception_ptr thrown; // from a row callback, raised again once the parser is freed
};

struct Relationship {
    QString id, type, target;
};

class RelsHandler : public Handler {
public:
    explicit RelsHandler(int maxRelationships) : m_max(maxRelationships) {}
    QList<Relationship> rels;
    void start(const char* name, const char** attrs) override {
        if (!is(name, "Relationship"))
            return;
        if (++m_count > m_max)
            return fail(
                QStringLiteral("a part of the workbook has more than %1 relationships").arg(m_max));
        const char* id = attr(attrs, "Id");
        const char* type = attr(attrs, "Type");
        const char* target = attr(attrs, "Target");
        const char* mode = attr(attrs, "TargetMode");
        if (mode && std::strcmp(mode, "External") == 0)
            return;
        if (id && type && target)
            rels.append(
                {QString::fromUtf8(id), QString::fromUtf8(type), QString::fromUtf8(target)});
    }
    void end(const char*) override {}

private:
    int m_max;
    int m_count = 0;
};

struct SheetEntry {
    QString name, relId;
};

class WorkbookHandler : public Handler {
public:
    explicit WorkbookHandler(int maxSheets) : m_max(maxSheets) {}
    QList<SheetEntry> sheets;
    bool date1904 = false;
    void start(const char* name, const char** attrs) override {
        if (is(name, "workbookPr")) {
            const char* v = attr(attrs, "date1904");
            date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (is(name, "sheet")) {
            if (sheets.size() >= m_max)
                return fail(QStringLiteral("the workbook has more than %1 sheets").arg(m_max));
            const char* n = attr(attrs, "name");
            const char* id = attr(attrs, "id");
            if (n)
                sheets.append({QString::fromUtf8(n), id ? QString::fromUtf8(id) : QString()});
        }
    }
    void end(const char*) override {}

private:
    int m_max;
};

class StylesHandler : public Handler {
public:
    explicit StylesHandler(int maxFormats) : m_max(maxFormats) {}
    QHash<int, QString> formats;
    QVector<int> xfFormat;
    bool inCellXfs = false;
    void start(const char* name, const char** attrs) override {
        const char* n = localName(name);
        const bool numFmt = std::strcmp(n, "numFmt") == 0;
        const bool xf = std::strcmp(n, "xf") == 0;
        // Every format counts, also those that are not kept, so that the parse stays short.
        if ((numFmt || xf) && ++m_count > m_max)
            return fail(QStringLiteral("the styles part has more than %1 cell formats").arg(m_max));
        if (numFmt) {
            const int id = parseId(attr(attrs, "numFmtId"), -1);
            const char* code = attr(attrs, "formatCode");
            if (id >= 0 && code)
                formats.insert(id, QString::fromUtf8(code));
        } else if (std::strcmp(n, "cellXfs") == 0) {
            inCellXfs = true;
        } else if (inCellXfs && xf) {
            xfFormat.append(parseId(attr(attrs, "numFmtId"), 0));
        }
    }
    void end(const char* name) override {
        if (is(name, "cellXfs"))
            inCellXfs = false;
    }

private:
    int m_max;
    int m_count = 0;
};

// Text of <si> or <is>: the <t> elements, phonetic runs left out.
class RichText {
public:
    void start(const char* name) {
        if (is(name, "rPh"))
            ++phonetic;
        else if (is(name, "t") && phonetic == 0)
            capturing = true;
    }
    void end(const char* name) {
        if (is(name, "rPh"))
            --phonetic;
        else if (is(name, "t"))
            capturing = false;
    }
    void text(const char* s, int len) {
        if (capturing)
            value.append(s, size_t(len));
    }
    void clear() {
        value.clear();
        capturing = false;
        phonetic = 0;
    }
    std::string value;

private:
    bool capturing = false;
    int phonetic = 0;
};

class SharedStringsHandler : public Handler {
public:
    explicit SharedStringsHandler(const XlsxLimits& limits)
        : m_maxChars(limits.maxCellChars), m_maxStrings(limits.maxSharedStrings),
          m_maxTotal(limits.maxSharedChars) {}
    QVector<QString> strings;
    void start(const char* name, const char**) override {
        if (is(name, "si")) {
            if (strings.size() >= m_maxStrings)
                return fail(QStringLiteral("the shared-strings table has more than %1 entries")
                                .arg(m_maxStrings));
            m_in = true;
            m_text.clear();
        } else if (m_in) {
            m_text.start(name);
        }
    }
    void end(const char* name) override {
        if (is(name, "si")) {
            m_in = false;
            QString s = QString::fromUtf8(m_text.value.data(), qsizetype(m_text.value.size()));
            if (s.size() > m_maxChars)
                return fail(QStringLiteral("a shared string holds more than %1 characters")
                                .arg(m_maxChars));
            m_total += s.size();
            if (m_total > m_maxTotal)
                return fail(QStringLiteral("the shared-strings table holds more than %1 characters")
                                .arg(m_maxTotal));
            strings.append(std::move(s));
        } else if (m_in) {
            m_text.end(name);
        }
    }
    void text(const char* s, int len) override {
        if (m_in) {
            m_text.text(s, len);
            // UTF-8 takes at most three bytes for each UTF-16 unit.
            if (m_text.value.size() > size_t(m_maxChars) * 3)
                fail(QStringLiteral("a shared string holds more than %1 characters")
                         .arg(m_maxChars));
        }
    }

private:
    int m_maxChars;
    int m_maxStrings;
    qint64 m_maxTotal;
    qint64 m_total = 0;
    bool m_in = false;
    RichText m_text;
};

} // namespace

struct XlsxReader::Impl {
    QString path;
    Limits limits;
    zip_t* zip = nullptr;
    QHash<QString, zip_uint64_t> entries; // part key -> index
    QString workbookPart;
    QList<SheetEntry> sheets;
    QHash<QString, QString> sheetTargets; // rel id -> part
    QString sharedStringsPart, stylesPart;
    bool date1904 = false;
    bool loaded = false;
    qint64 inflated = 0; // bytes inflated so far, all parts together
    QVector<QString> sharedStrings;
    QVector<bool> dateStyle;

    ~Impl() {
        if (zip)
            zip_discard(zip);
    }

    bool has(const QString& part) const { return entries.contains(partKey(part)); }
    QString sheetPart(const QString& name) const; // throws when the workbook has no such sheet

    void parse(const QString& part, Handler& h) {
        const auto it = entries.constFind(partKey(part));
        if (it == entries.constEnd())
            throw XlsxError(QStringLiteral("the workbook has no part %1").arg(part));
        // The size the directory declares is checked first, so that an honest large part is
        // refused before anything is inflated; the bytes actually inflated are counted below.
        zip_stat_t st;
        zip_stat_init(&st);
        const bool sized = zip_stat_index(zip, *it, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
        if (sized &&
            st.size > zip_uint64_t(std::max<qint64>(0, limits.maxInflatedBytes - inflated)))
            throw inflationError();
        zip_file_t* f = zip_fopen_index(zip, *it, 0);
        if (!f)
            throw XlsxError(QStringLiteral("cannot read the part %1: %2")
                                .arg(part, QString::fromUtf8(zip_strerror(zip))));
        XML_Parser p = XML_ParserCreate(nullptr);
        h.parser = p;
        XML_SetUserData(p, &h);
        XML_SetElementHandler(
            p,
            [](void* ud, const char* n, const char** a) {
                auto* h = static_cast<Handler*>(ud);
                if (!h->done())
                    h->start(n, a);
            },
            [](void* ud, const char* n) {
                auto* h = static_cast<Handler*>(ud);
                if (!h->done())
                    h->end(n);
            });
        h.m_capturing = false;
        if (h.textAlways)
            h.captureText(true);
        // A document type declaration can define entities that expand without bound: refused.
        XML_SetStartDoctypeDeclHandler(p, [](void* ud, const char*, const char*, const char*, int) {
            static_cast<Handler*>(ud)->fail(QStringLiteral(
                "the XML declares a document type (entity declarations are refused)"));
        });
        XML_SetEntityDeclHandler(p, [](void* ud, const char*, int, const char*, int, const char*,
                                       const char*, const char*, const char*) {
            static_cast<Handler*>(ud)->fail(
                QStringLiteral("the XML declares entities, which are refused"));
        });
        QString error;
        zip_uint64_t partBytes = 0;
        constexpr int kChunk = 1 << 16;
        for (;;) {
            // Inflate straight into the parser's own buffer: no copy between the two.
            void* buf = XML_GetBuffer(p, kChunk);
            if (!buf) {
                error = QStringLiteral("out of memory while reading the part %1").arg(part);
                break;
            }
            const zip_int64_t n = zip_fread(f, buf, kChunk);
            if (n < 0) {
                error = QStringLiteral("the part %1 is damaged: %2")
                            .arg(part, QString::fromUtf8(zip_file_strerror(f)));
                break;
            }
            inflated += n;
            if (inflated > limits.maxInflatedBytes) {
                error = inflationError().message();
                break;
            }
            // A part that inflates beyond the size its directory declares is damaged (the
            // check at its end would fail); stopping here keeps a lying package from inflating
            // the whole budget before it is refused.
            partBytes += zip_uint64_t(n);
            if (sized && partBytes > st.size) {
                error = QStringLiteral("the part %1 is damaged: it inflates beyond the %2 bytes "
                                       "that the package declares")
                            .arg(part)
                            .arg(st.size);
                break;
            }
            const XML_Status st = XML_ParseBuffer(p, int(n), n == 0);
            if (st == XML_STATUS_ERROR) {
                if (!h.error.isEmpty())
                    error = h.error;
                else if (!h.stopped)
                    error = QStringLiteral("damaged XML in part %1: %2 at line %3")
                                .arg(part, QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p))))
                                .arg(XML_GetCurrentLineNumber(p));
                break;
            }
            if (st == XML_STATUS_SUSPENDED || h.stopped || n == 0)
                break;
        }
        if (error.isEmpty() && !h.error.isEmpty())
            error = h.error;
        XML_ParserFree(p);
        zip_fclose(f);
        if (h.thrown)
            std::rethrow_exception(h.thrown);
        if (!error.isEmpty())
            throw XlsxError(error);
    }

    XlsxError inflationError() const {
        return XlsxError(
            QStringLiteral("the workbook inflates beyond %1 bytes").arg(limits.maxInflatedBytes));
    }

    QList<Relationship> relsOf(const QString& part) {
        const QString relsPart = dirOf(part) + QStringLiteral("_rels/") +
                                 part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
                                 QStringLiteral(".rels");
        RelsHandler h(limits.maxRelationships);
        if (has(relsPart))
            parse(relsPart, h);
        return h.rels;
    }

    void loadSharedData() {
        if (loaded)
            return;
        loaded = true;
        if (!stylesPart.isEmpty() && has(stylesPart)) {
            StylesHandler h(limits.maxCellFormats);
            parse(stylesPart, h);
            dateStyle.reserve(h.xfFormat.size());
            for (int id : h.xfFormat)
                dateStyle.append(XlsxReader::isDateFormat(id, h.formats.value(id)));
        }
        if (!sharedStringsPart.isEmpty() && has(sharedStringsPart)) {
            SharedStringsHandler h(limits);
            parse(sharedStringsPart, h);
            sharedStrings = std::move(h.strings);
        }
    }
};

namespace {

class SheetHandler : public Handler {
public:
    SheetHandler(XlsxReader::Impl& d, const XlsxReader::RowHandler& onRow, int maxColumns)
        : m_d(d), m_onRow(onRow), m_maxColumns(maxColumns) {
        textAlways = false;
    }

    void start(const char* name, const char** attrs) override {
        const char* n = localName(name);
        if (m_inInline) {
            m_rich.start(n);
            if (tagOf(n) == Tag::T)
                m_capture = true;
            return;
        }
        switch (tagOf(n)) {
        case Tag::Row: {
            // A new row starts clean, whatever came before it.
            m_inRow = false;
            m_cells.clear();
            m_col = -1;
            m_used = 0;
            m_any = false;
            const char* r = attr(attrs, "r");
            // Rows are numbered from 1 in plain digits; a row without a number follows the last.
            const qint64 number = r ? parseDigits(r, m_d.limits.maxRows) : m_row + 2;
            if (number == 0 || number == -1)
                return fail(QStringLiteral("a row has an invalid number"));
            if (number == -2 || number > m_d.limits.maxRows)
                return fail(
                    QStringLiteral("the sheet has more than %1 rows").arg(m_d.limits.maxRows));
            m_row = number - 1;
            m_inRow = true;
            break;
        }
        case Tag::C: {
            // The cell's state is reset before anything can fail, so that nothing of the
            // previous cell is left to be stored.
            m_value.clear();
            m_rich.clear();
            m_hasValue = false;
            m_type = Type::Number;
            m_style = 0;
            const char* r = nullptr;
            for (int i = 0; attrs[i]; i += 2) {
                const char* a = localName(attrs[i]);
                if (a[1] != 0)
                    continue;
                if (a[0] == 'r')
                    r = attrs[i + 1];
                else if (a[0] == 's')
                    m_style = parseId(attrs[i + 1], 0);
                else if (a[0] == 't')
                    m_type = typeOf(attrs[i + 1]);
            }
            const int col = r ? columnOf(r) : m_col + 1;
            if (col < 0)
                return fail(QStringLiteral("a cell has an invalid reference"));
            m_col = col;
            break;
        }
        case Tag::V:
            m_capture = m_type != Type::Inline;
            m_hasValue = m_hasValue || m_capture;
            captureText(m_capture);
            break;
        case Tag::Is:
            captureText(true);
            m_inInline = true;
            m_hasValue = true;
            m_rich.clear();
            break;
        default:
            break;
        }
    }

    void end(const char* name) override {
        const char* n = localName(name);
        const Tag tag = tagOf(n);
        if (m_inInline) {
            if (tag == Tag::Is) {
                captureText(false);
                m_inInline = false;
                m_value = m_rich.value;
            } else {
                m_rich.end(n);
            }
            m_capture = false;
            return;
        }
        if (tag == Tag::V) {
            m_capture = false;
            captureText(false);
        } else if (tag == Tag::C) {
            finishCell();
        } else if (tag == Tag::Row && m_inRow) {
            m_inRow = false;
            if (m_any) {
                m_cells.resize(m_used);
                bool more = false;
                try {
                    more = m_onRow(m_row, m_cells);
                } catch (...) {
                    // Raised again once the parser is freed, never through expat's frames.
                    thrown = std::current_exception();
                }
                if (!more)
                    stop();
                m_cells.clear();
            }
        }
    }

    void text(const char* s, int len) override {
        // The length is checked while the text is collected, never after a huge text is whole.
        // UTF-8 takes at most three bytes for each UTF-16 unit.
        const size_t most = size_t(m_d.limits.maxCellChars) * 3;
        if (m_inInline) {
            m_rich.text(s, len);
            if (m_rich.value.size() > most)
                tooLong();
        } else if (m_capture) {
            m_value.append(s, size_t(len));
            if (m_value.size() > most)
                tooLong();
        }
    }

private:
    void tooLong() {
        fail(QStringLiteral("a cell holds more than %1 characters").arg(m_d.limits.maxCellChars));
    }

    void finishCell() {
        // A cell outside a row, or one whose reference failed, is never stored.
        if (!m_inRow || m_col < 0 || !m_hasValue || m_col >= m_maxColumns)
            return;
        if (m_value.empty() && m_type != Type::Inline)
            return; // <v/>: an empty cell, whatever its type says
        QString text;
        if (m_type == Type::Shared) {
            bool ok = false;
            const int index = QByteArray::fromRawData(m_value.data(), qsizetype(m_value.size()))
                                  .trimmed()
                                  .toInt(&ok);
            if (!ok || index < 0 || index >= m_d.sharedStrings.size())
                return fail(
                    QStringLiteral("a cell refers to shared string %1, which does not exist")
                        .arg(QString::fromStdString(m_value)));
            text = m_d.sharedStrings[index];
        } else if (m_type == Type::Boolean) {
            text = m_value == "1" || m_value == "true" ? QStringLiteral("True")
                                                       : QStringLiteral("False");
        } else if (m_type == Type::Date) {
            text = QString::fromUtf8(m_value.data(), qsizetype(m_value.size())).trimmed();
            const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
            if (date.isValid())
                text = date.toString(QStringLiteral("dd/MM/yyyy"));
        } else if (m_type == Type::Number) {
            text = XlsxReader::plainNumber(
                QString::fromLatin1(m_value.data(), qsizetype(m_value.size())).trimmed());
            if (m_style >= 0 && m_style < m_d.dateStyle.size() && m_d.dateStyle[m_style]) {
                const QString date = XlsxReader::serialToDate(text, m_d.date1904);
                if (!date.isEmpty())
                    text = date;
            }
        } else { // inlineStr, str, e
            text = QString::fromUtf8(m_value.data(), qsizetype(m_value.size()));
        }
        if (text.size() > m_d.limits.maxCellChars)
            return tooLong();
        if (text.isEmpty())
            return;
        if (m_col >= m_cells.size())
            m_cells.resize(m_col + 1);
        m_cells[m_col] = std::move(text);
        m_used = std::max(m_used, m_col + 1);
        m_any = true;
    }

    XlsxReader::Impl& m_d;
    const XlsxReader::RowHandler& m_onRow;
    int m_maxColumns;
    qint64 m_row = -1;
    int m_col = -1;
    int m_used = 0;
    bool m_any = false;
    bool m_inRow = false;
    enum class Type { Number, Shared, Boolean, Date, Inline, Text };
    static Type typeOf(const char* t) {
        if (std::strcmp(t, "s") == 0)
            return Type::Shared;
        if (std::strcmp(t, "n") == 0)
            return Type::Number;
        if (std::strcmp(t, "b") == 0)
            return Type::Boolean;
        if (std::strcmp(t, "d") == 0)
            return Type::Date;
        if (std::strcmp(t, "inlineStr") == 0)
            return Type::Inline;
        return Type::Text; // str, e
    }
    Type m_type = Type::Number;
    int m_style = 0;
    std::string m_value;
    bool m_capture = false;
    bool m_hasValue = false;
    bool m_inInline = false;
    RichText m_rich;
    QVector<QString> m_cells;
};

} // namespace

XlsxReader::XlsxReader(const QString& path, Limits limits) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->limits = limits;
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::open() {
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError(QStringLiteral("cannot open the file: %1").arg(file.errorString()),
                        XlsxError::Kind::CannotOpen);
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        throw XlsxError(
            QStringLiteral("the workbook is encrypted (protected by a password) or in the old .xls "
                           "format: it is a compound file, not an .xlsx package"),
            XlsxError::Kind::Encrypted);
    if (!head.startsWith("PK"))
        throw XlsxError(QStringLiteral("the file is not an .xlsx workbook (not a ZIP package)"),
                        XlsxError::Kind::NotWorkbook);
    int err = 0;
    d->zip = zip_open(platform::libraryPath(d->path).constData(), ZIP_RDONLY, &err);
    if (!d->zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw XlsxError(QStringLiteral("the file is not a readable .xlsx workbook: %1").arg(reason),
                        XlsxError::Kind::NotWorkbook);
    }
    const zip_int64_t count = zip_get_num_entries(d->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(d->zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name)
            continue;
        const QString key = partKey(QString::fromUtf8(name));
        if (d->entries.contains(key))
            throw XlsxError(QStringLiteral("the package holds two entries named %1").arg(key));
        d->entries.insert(key, zip_uint64_t(i));
    }

    // _rels/.rels names the workbook part.
    d->workbookPart = QStringLiteral("xl/workbook.xml");
    if (d->has(QStringLiteral("_rels/.rels"))) {
        RelsHandler h(d->limits.maxRelationships);
        d->parse(QStringLiteral("_rels/.rels"), h);
        for (const Relationship& r : h.rels)
            if (lastSegment(r.type) == QLatin1String("officeDocument"))
                d->workbookPart = resolve(QString(), r.target);
    }
    if (!d->has(d->workbookPart))
        throw XlsxError(
            QStringLiteral("the file is not an .xlsx workbook (it has no workbook part)"),
            XlsxError::Kind::NotWorkbook);
    WorkbookHandler wb(d->limits.maxSheets);
    d->parse(d->workbookPart, wb);
    d->sheets = wb.sheets;
    d->date1904 = wb.date1904;
    const QString base = dirOf(d->workbookPart);
    for (const Relationship& r : d->relsOf(d->workbookPart)) {
        const QString kind = lastSegment(r.type);
        const QString target = resolve(base, r.target);
        if (kind == QLatin1String("worksheet"))
            d->sheetTargets.insert(r.id, target);
        else if (kind == QLatin1String("sharedStrings"))
            d->sharedStringsPart = target;
        else if (kind == QLatin1String("styles"))
            d->stylesPart = target;
    }
    if (d->sharedStringsPart.isEmpty() && d->has(base + QStringLiteral("sharedStrings.xml")))
        d->sharedStringsPart = base + QStringLiteral("sharedStrings.xml");
    if (d->stylesPart.isEmpty() && d->has(base + QStringLiteral("styles.xml")))
        d->stylesPart = base + QStringLiteral("styles.xml");
}

QStringList XlsxReader::sheetNames() const {
    QStringList names;
    for (const SheetEntry& s : d->sheets)
        names.append(s.name);
    return names;
}

bool XlsxReader::date1904() const {
    return d->date1904;
}

QString XlsxReader::Impl::sheetPart(const QString& name) const {
    int index = -1;
    for (int i = 0; i < sheets.size() && index < 0; ++i)
        if (sheets[i].name == name)
            index = i;
    if (index < 0)
        throw XlsxError(QStringLiteral("the workbook has no sheet \"%1\"").arg(name),
                        XlsxError::Kind::NoSheet);
    QString part = sheetTargets.value(sheets[index].relId);
    if (part.isEmpty())
        part = dirOf(workbookPart) + QStringLiteral("worksheets/sheet%1.xml").arg(index + 1);
    return part;
}

void XlsxReader::readSheet(const QString& name, const RowHandler& onRow, int maxColumns) {
    const QString part = d->sheetPart(name);
    d->loadSharedData();
    SheetHandler h(*d, onRow, maxColumns);
    d->parse(part, h);
}

bool XlsxReader::sheetRightToLeft(const QString& name) {
    // The sheet views come before the cells: the parse stops at the first view or the data.
    class ViewHandler : public Handler {
    public:
        bool rightToLeft = false;
        void start(const char* n, const char** attrs) override {
            if (is(n, "sheetView")) {
                const char* v = attr(attrs, "rightToLeft");
                rightToLeft = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
                stop();
            } else if (is(n, "sheetData")) {
                stop();
            }
        }
        void end(const char*) override {}
    } h;
    h.textAlways = false;
    d->parse(d->sheetPart(name), h);
    return h.rightToLeft;
}

QString XlsxReader::expandExponent(const QString& number) {
    const int e = int(number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    if (e < 0)
        return number;
    static const QRegularExpression form(
        QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?[eE]([+-]?\d+)$)"));
    const auto m = form.match(number);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return number;
    const QString sign = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    const QString intPart = m.captured(2);
    const QString digits = intPart + m.captured(3);
    bool ok = false;
    const int exponent = m.captured(4).toInt(&ok);
    if (!ok || exponent > 400 || exponent < -400)
        return number;
    const int point = int(intPart.size()) + exponent;
    QString whole, fraction;
    if (point <= 0) {
        whole = QStringLiteral("0");
        fraction = QString(-point, QLatin1Char('0')) + digits;
    } else if (point >= digits.size()) {
        whole = digits + QString(point - digits.size(), QLatin1Char('0'));
    } else {
        whole = digits.left(point);
        fraction = digits.mid(point);
    }
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString out = whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    if (out == QLatin1String("0"))
        return out;
    return sign + out;
}

QString XlsxReader::plainNumber(const QString& number) {
    QString text = expandExponent(number);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text;
    const qsizetype start =
        text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (point == start)
        return text; // no whole part: not the form this rule rewrites
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (i < point ? !digit : (i > point && c != QLatin1Char('0')))
            return text;
    }
    // Only digits before the point and zeros after it: the whole number, digits kept exactly.
    text.truncate(point);
    if (text.startsWith(QLatin1Char('+')))
        text.remove(0, 1);
    bool zero = true;
    for (qsizetype i = start; i < text.size() && zero; ++i)
        zero = text[i] == QLatin1Char('0');
    return zero && text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
}

QString XlsxReader::serialToDate(const QString& serial, bool date1904) {
    static const QRegularExpression number(QStringLiteral(R"(^\d+(?:\.\d*)?$)"));
    if (!number.match(serial).hasMatch())
        return {};
    bool ok = false;
    const qint64 days = serial.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
    if (!ok || days > 2958465)
        return {};
    if (date1904)
        return QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("dd/MM/yyyy"));
    if (days == 60) // the 29 February 1900 that the 1900 date system counts
        return QStringLiteral("29/02/1900");
    const QDate date =
        days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

bool XlsxReader::isDateFormat(int id, const QString& code) {
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    QString plain;
    bool quoted = false;
    int bracket = 0;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != QLatin1Char('"');
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            plain += c.toLower();
        }
    }
    if (plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y')))
        return true;
    return plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')) &&
           !plain.contains(QLatin1Char('s'));
}

int XlsxReader::columnIndex(QStringView ref) {
    return columnOf(ref.toLatin1().constData());
}

} // namespace zarvik
