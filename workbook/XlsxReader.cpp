/*
 * Reads an .xlsx package through libzip and expat. open() indexes the ZIP entries and follows
 * _rels/.rels to the workbook part; from there it takes the sheet list and the workbook's
 * relationships to find each sheet, the shared strings and the styles. readSheet() loads styles
 * and shared strings once, then streams one sheet's XML into a SheetHandler. That stream goes
 * through the hand-written SheetScanner when the part is UTF-8, and through expat otherwise. The
 * handler turns cells into text and hands each row that holds text to the caller. Every part is
 * inflated through PartStream, which charges its bytes to one budget in Impl::inflated, and each
 * exceeded limit ends the read with an XlsxError.
 */
#include "workbook/XlsxReader.h"

#include "platform/NativePath.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <cstring>
#include <exception>
#include <expat.h>
#include <limits>
#include <string_view>
#include <vector>
#include <zip.h>

namespace zarvik {

namespace {

// Used by both the expat path and SheetScanner, so a document type is refused with the same
// message whichever reads the part.
const char* const kDoctypeRefused =
    "the XML declares a document type (entity declarations are refused)";

// Keeps what follows the last colon: "x:row" gives "row". The result points into the same string,
// so nothing is copied.
const char* localName(const char* name) {
    const char* local = name;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            local = p + 1;
    return local;
}

// The sheet's element names that matter, told apart without string comparisons.
enum class Tag { Other, Row, C, V, Is, T, RPh };

// Looks only at the leading bytes and the terminator, so "c" is a cell while "col" and "cols" are
// Other. "row" and "rPh" share their first letter and are told apart by the second byte. Callers
// pass a local name, without prefix.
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
    // Letters accumulate in base 26 with A as 1. For "AB12", A gives 1, B gives 1*26+2 = 28, the
    // digit ends the loop, and 28-1 = 27. The digits after the letters are not read. A fourth
    // letter returns -1, which caps the result at 18277 for "ZZZ".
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
    // Once the value passes max, later characters are still checked but no longer multiplied, so
    // the value cannot overflow. parseDigits("123", 100) reaches 123 > 100 and returns -2, while
    // "12a" returns -1 whatever its length.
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
    // Both -1 and -2 become fallback, so an id too large for int is treated like a missing or
    // malformed one.
    const qint64 v = parseDigits(s, std::numeric_limits<int>::max());
    return v < 0 ? fallback : int(v);
}

// Compares local names, so "x:sheet" and "sheet" both match "sheet".
bool is(const char* name, const char* wanted) {
    return std::strcmp(localName(name), wanted) == 0;
}

// The value of the attribute whose local name is `wanted`, or nullptr.
const char* attr(const char** attrs, const char* wanted) {
    // The list is name, value, name, value and so on, ended by a null name, as expat gives it and
    // as SheetScanner builds it. The first attribute with a matching local name wins, so "r:id" is
    // found as "id".
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(localName(attrs[i]), wanted) == 0)
            return attrs[i + 1];
    return nullptr;
}

// Only what follows the last slash of a relationship type is compared, for example "worksheet" or
// "styles". With no slash, lastIndexOf gives -1 and the whole string is kept.
QString lastSegment(const QString& type) {
    return type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
}

// Part names compare without regard to case, with backslashes read as slashes.
QString partKey(QString name) {
    // Keys are built once for each ZIP entry in open() and again for each lookup. So
    // "\XL\Workbook.xml" and "/xl/workbook.xml" both find the entry keyed "xl/workbook.xml".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name.toLower();
}

QString dirOf(const QString& part) {
    // Keeps the trailing slash so the result can be prefixed directly: "xl/workbook.xml" gives
    // "xl/", and a name with no folder gives an empty string.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Resolves a relationship target against the folder of the part that names it.
QString resolve(const QString& baseDir, QString target) {
    // A leading slash means a path from the package root; otherwise the target joins baseDir.
    // Empty and "." segments are dropped, and ".." removes the previous segment but never climbs
    // above the root. From "xl/worksheets/", "../styles.xml" gives "xl/styles.xml", and "/../x"
    // gives "x".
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

    // Only the first reason is kept, so a later failure reported while the parse unwinds cannot
    // replace it. Under expat, XML_StopParser ends the parse. Under SheetScanner, parser is null
    // and the scanner notices through done().
    void fail(const QString& reason) {
        if (error.isEmpty())
            error = reason;
        if (parser)
            XML_StopParser(parser, XML_FALSE);
    }
    // Ends the parse without an error; the readers treat a stopped parse as a normal end. A row
    // callback returning false and the view handler both end their reads this way.
    void stop() {
        stopped = true;
        if (parser)
            XML_StopParser(parser, XML_FALSE);
    }
    // Once a parse has failed or been stopped, expat may still report the element it was in;
    // no handler sees anything after that.
    bool done() const { return stopped || !error.isEmpty(); }
    // Character data is delivered only while a handler asks for it (the sheet asks for the
    // text of <v> and <is> only), which spares a call for every run of blanks.
    void captureText(bool on) {
        // Acts only on a change, so the expat callback is installed or removed once for each
        // switch rather than for each element. SheetScanner reads m_capturing directly instead.
        if (on != m_capturing) {
            m_capturing = on;
            if (parser)
                XML_SetCharacterDataHandler(parser, on ? &Handler::onText : nullptr);
        }
    }
    // Static because expat takes a plain C function; the user data is the Handler that parse()
    // registered.
    static void onText(void* ud, const char* s, int len) {
        auto* h = static_cast<Handler*>(ud);
        if (!h->done())
            h->text(s, len);
    }
    // When true, parse() turns text delivery on for the whole part. SheetHandler and the view
    // handler clear it, so they get text only when they ask for it.
    bool textAlways = true;
    // Whether text is delivered now. parse() resets it before each parse, since a value left from
    // an earlier parse says nothing about a new parser.
    bool m_capturing = false;
    // Set by parse() for one parse and cleared once the parser is freed, so later fail() or stop()
    // calls do not reach a freed parser.
    XML_Parser parser = nullptr;
    QString error;
    bool stopped = false;
    std::exception_ptr thrown; // from a row callback, raised again once the parser is freed
};

struct Relationship {
    QString id, type, target;
};

// Keeps the Id, Type and Target of each internal relationship. Those with TargetMode External are
// skipped, and so are those lacking any of the three attributes, but every Relationship element
// counts towards the limit.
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

// Reads the epoch flag from workbookPr and, in document order, the name and relationship id of
// each sheet. A sheet without a name is left out of the list. A sheet without an id gets an empty
// one, which sheetPart() then resolves by its position in the list.
class WorkbookHandler : public Handler {
public:
    explicit WorkbookHandler(int maxSheets) : m_max(maxSheets) {}
    QList<SheetEntry> sheets;
    bool date1904 = false;
    void start(const char* name, const char** attrs) override {
        if (is(name, "workbookPr")) {
            const char* v = attr(attrs, "date1904");
            // Only "1" and "true" turn the 1904 date system on; any other value, or no attribute,
            // leaves the 1900 system.
            date1904 = v && (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0);
        } else if (is(name, "sheet")) {
            // Checked before the new entry is added, and only kept sheets count. So at most m_max
            // named sheets are accepted, and nameless sheet elements do not use up the limit.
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

// Gathers custom number formats by id, and for each xf inside cellXfs the format id it uses, in
// order; a cell's s attribute indexes that list. An xf without a plain numFmtId maps to format 0.
// inCellXfs keeps xf elements outside cellXfs out of the list.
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
            // A format without a plain id or without a code still counts towards the limit but is
            // not kept.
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
    // Called at each <si>, <c> and <is>, so the text, the capture flag and the rPh depth start
    // fresh for every value.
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

// Builds the shared-string table in document order, so a cell's index is a position in strings.
// Three limits apply: the number of entries, the characters of one string, and the characters of
// all strings together.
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
            // The length checked below is in UTF-16 units, as QString::size counts them, after
            // decoding the collected UTF-8.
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
    // Refuses a growing string early. With a limit of 1000 characters, more than 3000 bytes cannot
    // decode to 1000 units or fewer, so the parse stops there instead of after the whole string is
    // in memory. The exact count follows at </si>.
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

// Holds what open() learns and what readSheet() needs. entries maps part keys to ZIP indexes, and
// sheets together with sheetTargets lead from a sheet name to its part. inflated only grows,
// across every part this reader inflates, including the header reads of isUtf8Part, so the budget
// covers the reader's whole life.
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
    // Indexed by a cell's style id: true when that xf's number format is a date format.
    QVector<bool> dateStyle;
    XlsxReader::ProgressHandler progress; // told while the sheet is read
    // When true, sheets are always parsed by expat rather than SheetScanner.
    bool expatForSheets = false;

    // zip_discard closes the archive without writing anything back.
    ~Impl() {
        if (zip)
            zip_discard(zip);
    }

    bool has(const QString& part) const { return entries.contains(partKey(part)); }
    QString sheetPart(const QString& name) const; // throws when the workbook has no such sheet

    // One part of the package, inflated chunk by chunk under the package's budget; a part
    // that inflates beyond the size its directory declares is refused at once.
    class PartStream {
    public:
        PartStream(Impl& d, const QString& part) : m_d(d), m_part(part) {
            const auto it = d.entries.constFind(partKey(part));
            if (it == d.entries.constEnd())
                throw XlsxError(QStringLiteral("the workbook has no part %1").arg(part));
            // The size the directory declares is checked first, so that an honest large part
            // is refused before anything is inflated; the bytes actually inflated are counted
            // as they come.
            zip_stat_t st;
            zip_stat_init(&st);
            // The declared size is used only when libzip reports it as valid; otherwise the part
            // is read unsized and only the overall budget applies.
            m_sized = zip_stat_index(d.zip, *it, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
            m_declared = m_sized ? st.size : 0;
            // With a budget of 100 MB and 90 MB already inflated, a part declaring 20 MB is
            // refused before a byte is read. The std::max keeps the remaining budget from going
            // negative before the unsigned conversion, since inflated can pass the limit by one
            // read.
            if (m_sized && m_declared > zip_uint64_t(std::max<qint64>(0, d.limits.maxInflatedBytes -
                                                                             d.inflated)))
                throw d.inflationError();
            m_file = zip_fopen_index(d.zip, *it, 0);
            if (!m_file)
                throw XlsxError(QStringLiteral("cannot read the part %1: %2")
                                    .arg(part, QString::fromUtf8(zip_strerror(d.zip))));
        }
        // m_file is never null here, because the constructor throws before an object exists when
        // zip_fopen_index fails.
        ~PartStream() { zip_fclose(m_file); }
        PartStream(const PartStream&) = delete;
        PartStream& operator=(const PartStream&) = delete;

        // Up to n bytes into buf; 0 at the end; -1 with error set.
        qint64 read(void* buf, int n, QString& error) {
            // Each read is charged to the reader-wide counter first, then to this part. A limit
            // reports through error rather than an exception, so the caller can free its parser
            // before throwing.
            const zip_int64_t got = zip_fread(m_file, buf, zip_uint64_t(n));
            if (got < 0) {
                error = QStringLiteral("the part %1 is damaged: %2")
                            .arg(m_part, QString::fromUtf8(zip_file_strerror(m_file)));
                return -1;
            }
            m_d.inflated += got;
            if (m_d.inflated > m_d.limits.maxInflatedBytes) {
                error = m_d.inflationError().message();
                return -1;
            }
            m_bytes += zip_uint64_t(got);
            if (m_sized && m_bytes > m_declared) {
                error = QStringLiteral("the part %1 is damaged: it inflates beyond the %2 bytes "
                                       "that the package declares")
                            .arg(m_part)
                            .arg(m_declared);
                return -1;
            }
            // Reports this part's bytes so far against its declared size; the second figure is 0
            // when the size is unknown.
            if (m_progress && *m_progress)
                (*m_progress)(qint64(m_bytes), qint64(m_declared));
            return got;
        }
        void setProgress(const XlsxReader::ProgressHandler* p) { m_progress = p; }

    private:
        Impl& m_d;
        QString m_part;
        zip_file_t* m_file = nullptr;
        bool m_sized = false;
        zip_uint64_t m_declared = 0;
        zip_uint64_t m_bytes = 0;
        const XlsxReader::ProgressHandler* m_progress = nullptr;
    };

    // Runs one expat parse of a part into h. The element callbacks are capture-less lambdas, which
    // convert to the C function pointers expat takes, and each checks done(). Errors from the
    // stream, expat and the handler are gathered into one message. The parser is freed before
    // anything is thrown, so no C++ exception crosses expat's frames.
    void parse(const QString& part, Handler& h,
               const XlsxReader::ProgressHandler* progress = nullptr) {
        PartStream in(*this, part);
        in.setProgress(progress);
        // With no encoding given, expat takes the encoding from the document itself, which is how
        // parts that isUtf8Part rejects are still read here.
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
        // Reset first because captureText() acts only on a change. A true value left from an
        // earlier parse would otherwise keep the text callback off this new parser.
        h.m_capturing = false;
        if (h.textAlways)
            h.captureText(true);
        // A document type declaration can define entities that expand without bound: refused.
        XML_SetStartDoctypeDeclHandler(p, [](void* ud, const char*, const char*, const char*, int) {
            static_cast<Handler*>(ud)->fail(QString::fromLatin1(kDoctypeRefused));
        });
        // Any entity declaration also fails the parse. Since fail() keeps the first reason, the
        // document-type message stays when that came first.
        XML_SetEntityDeclHandler(p, [](void* ud, const char*, int, const char*, int, const char*,
                                       const char*, const char*, const char*) {
            static_cast<Handler*>(ud)->fail(
                QStringLiteral("the XML declares entities, which are refused"));
        });
        QString error;
        // 64 KiB per read. expat keeps any unparsed tail of a buffer itself, so no bytes are
        // carried over here.
        constexpr int kChunk = 1 << 16;
        for (;;) {
            // Inflate straight into the parser's own buffer: no copy between the two.
            void* buf = XML_GetBuffer(p, kChunk);
            if (!buf) {
                error = QStringLiteral("out of memory while reading the part %1").arg(part);
                break;
            }
            const qint64 n = in.read(buf, kChunk, error);
            if (n < 0)
                break;
            // The last call has length 0 and marks the input final, which lets expat report a
            // document that is not closed.
            const XML_Status st = XML_ParseBuffer(p, int(n), n == 0);
            // A stop or failure from the handler makes expat return an error status. The handler's
            // reason then wins, and a plain stop leaves error empty, so the parse ends normally.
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
        // Catches a handler failure recorded while expat still returned success.
        if (error.isEmpty() && !h.error.isEmpty())
            error = h.error;
        XML_ParserFree(p);
        h.parser = nullptr;
        if (h.thrown)
            std::rethrow_exception(h.thrown);
        if (!error.isEmpty())
            throw XlsxError(error);
    }

    // Whether a part is UTF-8 (or plain ASCII), judged from its first bytes: a byte-order mark
    // of UTF-16 or an XML declaration naming another encoding says it is not.
    bool isUtf8Part(const QString& part) {
        QByteArray head(256, Qt::Uninitialized);
        QString error;
        qint64 got = 0;
        {
            PartStream in(*this, part);
            while (got < head.size()) {
                const qint64 n = in.read(head.data() + got, int(head.size() - got), error);
                if (n < 0)
                    throw XlsxError(error);
                if (n == 0)
                    break;
                got += n;
            }
        }
        head.truncate(got);
        if (head.startsWith("\xFE\xFF") || head.startsWith("\xFF\xFE"))
            return false;
        if (head.startsWith("\xEF\xBB\xBF"))
            head.remove(0, 3);
        // After any UTF-8 byte-order mark is removed, a zero among the first two bytes marks a
        // wider encoding, since ASCII characters such as '<' carry zero bytes there.
        if (head.size() >= 2 && (head[0] == 0 || head[1] == 0))
            return false; // UTF-16 or UTF-32 without a byte-order mark
        if (!head.startsWith("<?xml"))
            return true;
        const qsizetype close = head.indexOf("?>");
        const QByteArray decl = head.left(close < 0 ? head.size() : close);
        const qsizetype at = decl.indexOf("encoding");
        if (at < 0)
            return true;
        // at + 8 skips the word "encoding". A declaration where no '=' follows, or whose value is
        // not quoted, reads as not UTF-8.
        QByteArray name = decl.mid(at + 8).trimmed();
        if (!name.startsWith('='))
            return false;
        name = name.mid(1).trimmed();
        if (name.isEmpty() || (name[0] != '"' && name[0] != '\''))
            return false;
        // The value ends at the matching quote; a value not closed within the 256 bytes reads as
        // not UTF-8.
        const qsizetype quote = name.indexOf(name[0], 1);
        if (quote < 0)
            return false;
        const QByteArray enc = name.mid(1, quote - 1).toLower();
        return enc == "utf-8" || enc == "utf8" || enc == "us-ascii";
    }

    // The sheet's XML through the lean scanner (SheetScanner below), which gives the handler
    // the same calls as expat does for the elements a sheet holds.
    void scanSheet(const QString& part, Handler& h, const XlsxReader::ProgressHandler* progress);

    XlsxError inflationError() const {
        return XlsxError(
            QStringLiteral("the workbook inflates beyond %1 bytes").arg(limits.maxInflatedBytes));
    }

    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". A missing relationships part gives an
    // empty list rather than an error.
    QList<Relationship> relsOf(const QString& part) {
        const QString relsPart = dirOf(part) + QStringLiteral("_rels/") +
                                 part.mid(part.lastIndexOf(QLatin1Char('/')) + 1) +
                                 QStringLiteral(".rels");
        RelsHandler h(limits.maxRelationships);
        if (has(relsPart))
            parse(relsPart, h);
        return h.rels;
    }

    // Runs on the first readSheet() and serves every later sheet. Styles are read before shared
    // strings, and a part that is unnamed or absent from the package is skipped, leaving its table
    // empty.
    void loadSharedData() {
        if (loaded)
            return;
        loaded = true;
        if (!stylesPart.isEmpty() && has(stylesPart)) {
            StylesHandler h(limits.maxCellFormats);
            parse(stylesPart, h);
            dateStyle.reserve(h.xfFormat.size());
            // Each xf gets its format id and that id's custom code, or an empty string when the
            // styles part defines none. So an xf with a built-in date id is a date even without a
            // code.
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

// Turns sheet XML events into rows. <row> sets the row number; <c> sets the column, type and
// style; <v> or <is> collects the value; </c> converts and stores it; </row> hands the row to
// onRow when some cell holds text. expat and SheetScanner make the same calls. m_onRow is a
// reference, so the RowHandler must outlive the handler, as it does inside readSheet().
class SheetHandler : public Handler {
public:
    SheetHandler(XlsxReader::Impl& d, const XlsxReader::RowHandler& onRow, int maxColumns)
        : m_d(d), m_onRow(onRow), m_maxColumns(maxColumns) {
        // Text is delivered only while a <v> or <is> asks for it.
        textAlways = false;
    }

    void start(const char* name, const char** attrs) override {
        const char* n = localName(name);
        // Inside <is>, every element goes to RichText; a <t> there also sets m_capture.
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
            // r="5" sets m_row to 4, and a following row without r gets 4+2 = 6. parseDigits gives
            // -1 for anything but digits and -2 beyond maxRows, and 0 is no row number.
            if (number == 0 || number == -1)
                return fail(QStringLiteral("a row has an invalid number"));
            if (number == -2 || number > m_d.limits.maxRows)
                return fail(
                    QStringLiteral("the sheet has more than %1 rows").arg(m_d.limits.maxRows));
            // Rows are kept 0-based; the callback receives this 0-based number.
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
            // Only attributes with a one-letter local name are looked at: r for the reference, s
            // for the style index, t for the type.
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
            // A cell without r takes the column after the previous cell. The first such cell in a
            // row gets column 0, since <row> resets m_col to -1. "C7" gives 2.
            const int col = r ? columnOf(r) : m_col + 1;
            if (col < 0)
                return fail(QStringLiteral("a cell has an invalid reference"));
            m_col = col;
            break;
        }
        case Tag::V:
            // A <v> in an inlineStr cell is ignored. Any other <v> marks the cell as having a
            // value, even an empty one, which finishCell() then drops.
            m_capture = m_type != Type::Inline;
            m_hasValue = m_hasValue || m_capture;
            captureText(m_capture);
            break;
        // The inline text is gathered by RichText from the <t> children, with delivery on until
        // </is>.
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
                // The collected inline text becomes the cell's value; it is converted and stored
                // later, at </c>.
                m_value = m_rich.value;
            } else {
                m_rich.end(n);
            }
            m_capture = false;
            return;
        }
        // Delivery is turned off so that blanks between cells cost nothing.
        if (tag == Tag::V) {
            m_capture = false;
            captureText(false);
        } else if (tag == Tag::C) {
            finishCell();
        } else if (tag == Tag::Row && m_inRow) {
            m_inRow = false;
            if (m_any) {
                // Columns the row never filled stay empty strings: cells in A and C only give
                // three entries, the middle one empty.
                m_cells.resize(m_used);
                bool more = false;
                try {
                    // Returning false stops the parse without an error. An exception is kept in
                    // thrown, and the parse also stops, because more stays false.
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

    // Cells at or beyond maxColumns are dropped without an error, so a wider sheet is cut rather
    // than refused.
    void finishCell() {
        // A cell outside a row, or one whose reference failed, is never stored.
        if (!m_inRow || m_col < 0 || !m_hasValue || m_col >= m_maxColumns)
            return;
        if (m_value.empty() && m_type != Type::Inline)
            return; // <v/>: an empty cell, whatever its type says
        QString text;
        // The index is read as trimmed decimal text, so " 12 " finds entry 12. Anything else, or
        // an index past the table, fails the whole read.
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
            // Only "1" and "true" read as True; any other non-empty value reads as False.
            text = m_value == "1" || m_value == "true" ? QStringLiteral("True")
                                                       : QStringLiteral("False");
        } else if (m_type == Type::Date) {
            // The first ten characters are read as an ISO yyyy-MM-dd date and rewritten as
            // dd/MM/yyyy, dropping any time. Text that is no valid date is kept as written,
            // trimmed.
            text = QString::fromUtf8(m_value.data(), qsizetype(m_value.size())).trimmed();
            const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
            if (date.isValid())
                text = date.toString(QStringLiteral("dd/MM/yyyy"));
        } else if (m_type == Type::Number) {
            // Numbers are ASCII, so Latin-1 decoding is enough. plainNumber turns exponents and
            // zero-only fractions into plain digits before any date conversion.
            text = XlsxReader::plainNumber(
                QString::fromLatin1(m_value.data(), qsizetype(m_value.size())).trimmed());
            // A style outside the table is treated as not a date. serialToDate gives an empty
            // string for text such as "-1" or ".5", so those values stay numbers even under a date
            // style.
            if (m_style >= 0 && m_style < m_d.dateStyle.size() && m_d.dateStyle[m_style]) {
                const QString date = XlsxReader::serialToDate(text, m_d.date1904);
                if (!date.isEmpty())
                    text = date;
            }
        } else { // inlineStr, str, e
            text = QString::fromUtf8(m_value.data(), qsizetype(m_value.size()));
        }
        // Decoded values and converted values are checked here in UTF-16 units, after text()
        // bounded the raw bytes.
        if (text.size() > m_d.limits.maxCellChars)
            return tooLong();
        // An empty result, such as an empty shared string, stores nothing and does not set m_any.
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
    // One past the highest column stored in the current row.
    int m_used = 0;
    bool m_any = false;
    bool m_inRow = false;
    enum class Type { Number, Shared, Boolean, Date, Inline, Text };
    // Any type other than these five reads as Text, so its value is taken as written.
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

// A lean reader of a worksheet's XML. The sheet is by far the largest part of a workbook, and a
// general parser spends most of its time on what a sheet never holds; this one gives the sheet's
// handler the same calls as expat (start with the attributes, end, character data while the
// handler asks for it) at a fraction of the cost. It decodes the predefined entities and
// character references, normalises line ends, reads CDATA sections, passes over comments and
// processing instructions, refuses a document type, and checks that elements nest and close,
// that attribute values are quoted and hold no '<', and that nothing but blanks lies outside
// the root element. Names and values are ended in place: the buffer is the scanner's own.
// A single markup (tag, comment, section) longer than kMaxMarkup is refused, which bounds the
// memory whatever the part holds.
class SheetScanner {
public:
    // kMaxDepth bounds the stack of open elements. kMaxMarkup bounds scanSheet's buffer, which
    // grows only while one markup waits for its end.
    static constexpr size_t kMaxMarkup = size_t(1) << 20;
    static constexpr size_t kMaxDepth = 10000;
    static constexpr size_t kMaxReference = 32; // "&#x0010FFFF;" with room for leading zeros

    SheetScanner(Handler& h, const QString& part) : m_h(h), m_part(part) {}

    // Scans buf[0, end) and returns how far it got; the rest comes again with more bytes.
    // `last` when no bytes follow.
    size_t scan(char* buf, size_t end, bool last) {
        // Text up to the next '<' goes to text(); markup goes to markup(), which returns its own
        // start when it needs more bytes. When more bytes may follow, a text run with no '<' after
        // it is cut by safeTextEnd. That way a reference or a CR split across chunks is decoded
        // whole on the next call.
        size_t p = 0;
        while (p < end && !m_h.done()) {
            if (buf[p] != '<') {
                const char* lt = static_cast<const char*>(std::memchr(buf + p, '<', end - p));
                const size_t stop = lt ? size_t(lt - buf) : end;
                const size_t upto = lt || last ? stop : safeTextEnd(buf, p, end);
                if (upto > p)
                    text(buf + p, upto - p);
                p = upto;
                if (!lt)
                    break;
                continue;
            }
            const size_t next = markup(buf, p, end);
            // next == p means the markup is incomplete or failed. With last set, nothing more will
            // come, so it is damage; otherwise the unscanned rest waits for the next call unless
            // it already exceeds kMaxMarkup.
            if (next == p) {
                if (m_h.done())
                    break;
                if (last)
                    damaged("unclosed token");
                else if (end - p > kMaxMarkup)
                    damaged("a tag, comment or section longer than 1 MiB");
                break;
            }
            p = next;
        }
        return p;
    }

    // After the last bytes: the document must be whole.
    void finish() {
        // Called once, after the final chunk has been scanned without failure.
        if (m_h.done())
            return;
        if (!m_rootSeen)
            damaged("no element found");
        else if (!m_open.empty())
            damaged("an element is not closed");
    }

private:
    struct Span {
        size_t name, nameEnd, value, valueEnd;
    };

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    // Bytes that end a name here; quotes, '<' and '&' also stop it, so the caller can report them
    // as damage.
    static bool endsName(char c) {
        return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '"' || c == '\'' ||
               c == '<' || c == '&';
    }
    // 1 when buf[p...] starts with the literal, 0 when it does not, -1 when too few bytes say.
    static int startsWith(const char* buf, size_t p, size_t end, const char* literal) {
        // The -1 lets markup wait for more bytes: "<!-" at the end of a chunk cannot yet say
        // whether "<!--" follows.
        for (size_t i = 0; literal[i]; ++i) {
            if (p + i >= end)
                return -1;
            if (buf[p + i] != literal[i])
                return 0;
        }
        return 1;
    }
    // Returns an index into buf, not into the searched range, or npos.
    static size_t find(const char* buf, size_t from, size_t end, const char* what) {
        const std::string_view hay(buf + from, end - from);
        const size_t at = hay.find(what);
        return at == std::string_view::npos ? std::string_view::npos : from + at;
    }

    void damaged(const char* what) {
        m_h.fail(
            QStringLiteral("damaged XML in part %1: %2").arg(m_part, QString::fromLatin1(what)));
    }

    // Where text that is not whole yet can be cut: before an unfinished reference and before a
    // carriage return whose line feed may follow.
    static size_t safeTextEnd(const char* buf, size_t p, size_t end) {
        // Looks back at most kMaxReference bytes. A ';' seen first means the last reference is
        // complete, and a '&' seen first cuts there. Text ending "x &am" is cut before the '&', so
        // "&am" waits for its "p;". A final CR is held back too, so a CR LF split across chunks
        // still reads as one line end.
        size_t upto = end;
        const size_t from = end - p > kMaxReference ? end - kMaxReference : p;
        for (size_t i = end; i-- > from;) {
            if (buf[i] == ';')
                break;
            if (buf[i] == '&') {
                upto = i;
                break;
            }
        }
        if (upto > p && buf[upto - 1] == '\r')
            --upto;
        return upto;
    }

    // Character data between markup.
    void text(char* s, size_t n) {
        // Outside the root, only blanks are allowed, and they are never delivered.
        if (m_open.empty()) {
            for (size_t i = 0; i < n; ++i)
                if (!isSpace(s[i]))
                    return damaged("text outside the root element");
            return;
        }
        // Text nobody captures is neither decoded nor checked for references.
        if (!m_h.m_capturing)
            return;
        const size_t len = decode(s, n, false);
        if (len != std::string_view::npos && len > 0)
            m_h.text(s, int(len));
    }

    // Decodes references and line ends in place; returns the new length, npos when damaged.
    // In an attribute value every blank character reads as a space.
    size_t decode(char* s, size_t n, bool attribute) {
        // The first loop covers the common case, with nothing to rewrite. After the first change,
        // r reads and w writes in the same buffer; w never passes r, since each rewrite is no
        // longer than what it replaces. "a\r\nb" becomes "a\nb" with length 3, and in an attribute
        // "a\tb" becomes "a b".
        size_t r = 0;
        while (r < n && s[r] != '&' && s[r] != '\r' &&
               !(attribute && (s[r] == '\n' || s[r] == '\t')))
            ++r;
        if (r == n)
            return n;
        size_t w = r;
        while (r < n) {
            const char c = s[r];
            if (c == '&') {
                const size_t used = reference(s, r, n, s + w, w);
                if (used == 0) {
                    damaged("an undefined entity or a bad character reference");
                    return std::string_view::npos;
                }
                r += used;
            } else if (c == '\r') {
                // Both CR LF and a lone CR become one line feed, or one space inside an attribute
                // value.
                s[w++] = attribute ? ' ' : '\n';
                ++r;
                if (r < n && s[r] == '\n')
                    ++r;
            } else if (attribute && (c == '\n' || c == '\t')) {
                s[w++] = ' ';
                ++r;
            } else {
                s[w++] = s[r++];
            }
        }
        return w;
    }

    // The reference at s[r] ('&'): writes its character at out (w grows) and returns how many
    // bytes it took, 0 when it is not one XML knows. Its UTF-8 is never longer than the
    // reference itself, so decoding in place never overtakes the reading.
    static size_t reference(const char* s, size_t r, size_t n, char* out, size_t& w) {
        // The ';' must come within kMaxReference bytes of the '&'. The five predefined names write
        // one byte; &#...; is decimal, &#x...; is hexadecimal with a lowercase x only, and at
        // least one digit is needed. "&#233;" is 0xE9, below 0x800, so it writes 0xC3 0xA9 and
        // returns 6.
        const size_t limit = std::min(n, r + kMaxReference);
        size_t semi = r + 1;
        while (semi < limit && s[semi] != ';')
            ++semi;
        if (semi >= limit)
            return 0;
        const std::string_view name(s + r + 1, semi - r - 1);
        char single = 0;
        if (name == "lt")
            single = '<';
        else if (name == "gt")
            single = '>';
        else if (name == "amp")
            single = '&';
        else if (name == "quot")
            single = '"';
        else if (name == "apos")
            single = '\'';
        if (single) {
            *out = single;
            ++w;
            return semi - r + 1;
        }
        if (name.size() < 2 || name[0] != '#')
            return 0;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        uint32_t code = 0;
        for (const char c : digits) {
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            if (v < 0)
                return 0;
            code = code * (hex ? 16 : 10) + uint32_t(v);
            // Stops as soon as the value passes the Unicode range, so a long run of digits cannot
            // overflow code, while leading zeros within the window are accepted.
            if (code > 0x10FFFF)
                return 0;
        }
        // The characters XML allows.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                             (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!allowed)
            return 0;
        // UTF-8 by size: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, else 4.
        if (code < 0x80) {
            out[0] = char(code);
            w += 1;
        } else if (code < 0x800) {
            out[0] = char(0xC0 | (code >> 6));
            out[1] = char(0x80 | (code & 0x3F));
            w += 2;
        } else if (code < 0x10000) {
            out[0] = char(0xE0 | (code >> 12));
            out[1] = char(0x80 | ((code >> 6) & 0x3F));
            out[2] = char(0x80 | (code & 0x3F));
            w += 3;
        } else {
            out[0] = char(0xF0 | (code >> 18));
            out[1] = char(0x80 | ((code >> 12) & 0x3F));
            out[2] = char(0x80 | ((code >> 6) & 0x3F));
            out[3] = char(0x80 | (code & 0x3F));
            w += 4;
        }
        return semi - r + 1;
    }

    // The markup at buf[p] ('<'); returns the position after it, p when it is not whole yet
    // (or the scan failed).
    size_t markup(char* buf, size_t p, size_t end) {
        // Dispatches on the byte after '<': an end tag, a processing instruction skipped whole, a
        // start tag, or one of comment, CDATA and DOCTYPE. Comments and instructions are skipped
        // wherever they stand, root or not.
        if (p + 1 >= end)
            return p;
        const char c = buf[p + 1];
        if (c == '/')
            return endTag(buf, p, end);
        if (c == '?') {
            const size_t close = find(buf, p + 2, end, "?>");
            return close == std::string_view::npos ? p : close + 2;
        }
        if (c != '!')
            return startTag(buf, p, end);
        int is = startsWith(buf, p, end, "<!--");
        if (is < 0)
            return p;
        if (is > 0) {
            const size_t close = find(buf, p + 4, end, "-->");
            return close == std::string_view::npos ? p : close + 3;
        }
        is = startsWith(buf, p, end, "<![CDATA[");
        if (is < 0)
            return p;
        if (is > 0) {
            const size_t close = find(buf, p + 9, end, "]]>");
            if (close == std::string_view::npos)
                return p;
            if (m_open.empty()) {
                damaged("a CDATA section outside the root element");
                return p;
            }
            // CDATA text is delivered only while the handler captures, like other text, and is
            // rewritten in place over the section's own bytes.
            if (m_h.m_capturing) {
                // No references in a section; only the line ends are normalised.
                char* s = buf + p + 9;
                size_t n = close - p - 9, w = 0;
                for (size_t r = 0; r < n; ++r) {
                    if (s[r] == '\r') {
                        s[w++] = '\n';
                        if (r + 1 < n && s[r + 1] == '\n')
                            ++r;
                    } else {
                        s[w++] = s[r];
                    }
                }
                if (w > 0)
                    m_h.text(s, int(w));
            }
            return close + 3;
        }
        is = startsWith(buf, p, end, "<!DOCTYPE");
        if (is < 0)
            return p;
        // DOCTYPE fails with the shared message, and any other "<!" form is damage. Either way p
        // is returned, and scan() stops on done().
        if (is > 0)
            m_h.fail(QString::fromLatin1(kDoctypeRefused));
        else
            damaged("a declaration XML does not allow here");
        return p;
    }

    // The name must equal the innermost open element's name byte for byte, prefix included, as
    // m_names stores it; blanks may follow it. The 0 written at nameEnd lands on a blank or on the
    // '>', which has already been passed.
    size_t endTag(char* buf, size_t p, size_t end) {
        size_t i = p + 2;
        const size_t nameStart = i;
        while (i < end && !endsName(buf[i]))
            ++i;
        const size_t nameEnd = i;
        while (i < end && isSpace(buf[i]))
            ++i;
        if (i >= end)
            return p;
        if (buf[i] != '>' || nameEnd == nameStart) {
            damaged("a damaged end tag");
            return p;
        }
        const std::string_view name(buf + nameStart, nameEnd - nameStart);
        if (m_open.empty() || std::string_view(m_names).substr(m_open.back()) != name) {
            damaged("mismatched tag");
            return p;
        }
        m_names.resize(m_open.back());
        m_open.pop_back();
        buf[nameEnd] = 0;
        m_h.end(buf + nameStart);
        return i + 1;
    }

    // First checks that the whole tag is present and well formed, recording attribute positions as
    // Spans without writing anything. Only a complete tag has its values decoded and its names
    // ended in place, so a tag that needs more bytes is read again, unchanged, after the next
    // read.
    size_t startTag(char* buf, size_t p, size_t end) {
        size_t i = p + 1;
        const size_t nameStart = i;
        while (i < end && !endsName(buf[i]))
            ++i;
        if (i >= end)
            return p;
        const size_t nameEnd = i;
        if (nameEnd == nameStart) {
            damaged("a tag without a name");
            return p;
        }
        m_spans.clear();
        bool selfClosing = false;
        size_t close = 0;
        for (;;) {
            const size_t before = i;
            while (i < end && isSpace(buf[i]))
                ++i;
            if (i >= end)
                return p;
            if (buf[i] == '>') {
                close = i;
                break;
            }
            if (buf[i] == '/') {
                if (i + 1 >= end)
                    return p;
                if (buf[i + 1] != '>') {
                    damaged("a damaged tag");
                    return p;
                }
                selfClosing = true;
                close = i + 1;
                break;
            }
            // i == before means no blank came after the element name or the previous value, as in
            // a="1"b="2", which is damage.
            if (i == before) { // attributes are parted by blanks
                damaged("a damaged tag");
                return p;
            }
            Span a{i, 0, 0, 0};
            while (i < end && !endsName(buf[i]))
                ++i;
            a.nameEnd = i;
            while (i < end && isSpace(buf[i]))
                ++i;
            if (i >= end)
                return p;
            if (a.nameEnd == a.name || buf[i] != '=') {
                damaged("an attribute without a value");
                return p;
            }
            ++i;
            while (i < end && isSpace(buf[i]))
                ++i;
            if (i >= end)
                return p;
            const char quote = buf[i];
            if (quote != '"' && quote != '\'') {
                damaged("an attribute value without quotes");
                return p;
            }
            // The value ends at the next matching quote; without one the tag is incomplete and
            // waits for more bytes.
            const char* q = static_cast<const char*>(std::memchr(buf + i + 1, quote, end - i - 1));
            if (!q)
                return p;
            a.value = i + 1;
            a.valueEnd = size_t(q - buf);
            if (std::memchr(buf + a.value, '<', a.valueEnd - a.value)) {
                damaged("'<' in an attribute value");
                return p;
            }
            m_spans.push_back(a);
            i = a.valueEnd + 1;
        }
        // The tag is whole: its names and values are ended in place.
        if (m_open.empty() && m_rootSeen) {
            damaged("junk after the document element");
            return p;
        }
        if (m_open.size() >= kMaxDepth) {
            damaged("elements nested too deeply");
            return p;
        }
        m_rootSeen = true;
        m_pointers.clear();
        for (const Span& a : m_spans) {
            // Decoding only shortens, so the 0 written at a.value + len stays inside the value's
            // own bytes, and the 0 at a.nameEnd lands on a blank or the '='.
            const size_t len = decode(buf + a.value, a.valueEnd - a.value, true);
            if (len == std::string_view::npos)
                return p;
            buf[a.nameEnd] = 0;
            buf[a.value + len] = 0;
            m_pointers.push_back(buf + a.name);
            m_pointers.push_back(buf + a.value);
        }
        m_pointers.push_back(nullptr);
        // The offset is pushed before the name is appended, so m_open.back() always marks where
        // the innermost name starts.
        m_open.push_back(m_names.size());
        m_names.append(buf + nameStart, nameEnd - nameStart);
        buf[nameEnd] = 0;
        m_h.start(buf + nameStart, const_cast<const char**>(m_pointers.data()));
        // A self-closing tag gets its end at once, unless the handler stopped or failed in
        // start().
        if (selfClosing) {
            m_names.resize(m_open.back());
            m_open.pop_back();
            if (!m_h.done())
                m_h.end(buf + nameStart);
        }
        return close + 1;
    }

    Handler& m_h;
    QString m_part;
    bool m_rootSeen = false;
    std::string m_names;                 // the open elements' names, one after another
    std::vector<size_t> m_open;          // where each open element's name starts in m_names
    std::vector<const char*> m_pointers; // the attributes as expat gives them
    std::vector<Span> m_spans;
};

} // namespace

// Reads the part in 64 KiB chunks into a buffer that keeps the unscanned tail at its front. After
// each scan() the tail is moved down and more bytes are appended, so the buffer grows only while
// one markup is unfinished. Errors are gathered as in parse(), and a callback exception is raised
// before any other error.
void XlsxReader::Impl::scanSheet(const QString& part, Handler& h,
                                 const XlsxReader::ProgressHandler* progress) {
    PartStream in(*this, part);
    in.setProgress(progress);
    SheetScanner scanner(h, part);
    constexpr size_t kChunk = size_t(1) << 16;
    std::vector<char> buf;
    size_t have = 0;
    bool first = true;
    QString error;
    for (;;) {
        if (buf.size() < have + kChunk)
            buf.resize(have + kChunk);
        const qint64 n = in.read(buf.data() + have, int(kChunk), error);
        if (n < 0)
            break;
        have += size_t(n);
        size_t from = 0;
        if (first && have >= 3 && std::memcmp(buf.data(), "\xEF\xBB\xBF", 3) == 0)
            from = 3; // the UTF-8 byte-order mark
        first = false;
        // n == 0 tells the scanner that no bytes follow, so unfinished text is flushed and
        // unfinished markup is damage.
        const size_t used = from + scanner.scan(buf.data() + from, have - from, n == 0);
        if (h.done())
            break;
        if (n == 0) {
            scanner.finish();
            break;
        }
        std::memmove(buf.data(), buf.data() + used, have - used);
        have -= used;
    }
    // A stop, as from a row callback returning false, ends the read without an error.
    if (error.isEmpty() && !h.stopped)
        error = h.error;
    if (h.thrown)
        std::rethrow_exception(h.thrown);
    if (!error.isEmpty())
        throw XlsxError(error);
}

XlsxReader::XlsxReader(const QString& path, Limits limits) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->limits = limits;
}

XlsxReader::~XlsxReader() = default;

// Reads the first eight bytes before libzip sees the file, so a compound file or a file that is no
// ZIP package gets its own error kind.
void XlsxReader::open() {
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError(QStringLiteral("cannot open the file: %1").arg(file.errorString()),
                        XlsxError::Kind::CannotOpen);
    const QByteArray head = file.read(8);
    file.close();
    // The eight-byte signature compared here is the one that the message below calls a compound
    // file.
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
    // Every entry is keyed by partKey, so two names differing only in case or in the kind of slash
    // collide, and the package is refused. Entries whose name libzip cannot give are skipped.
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
    // Worksheet targets are keyed by relationship id, which the sheet entries' relIds refer to. A
    // later sharedStrings or styles relationship replaces an earlier one.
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
    // When no relationship names them, parts with these names beside the workbook part are used if
    // the package holds them.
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

// The first sheet with exactly this name, compared with case, is used. When its relationship id
// leads nowhere, the part is taken from its position: the second listed sheet gives
// worksheets/sheet2.xml beside the workbook part.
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

// The sheet is looked up first, so an unknown name fails before any shared data is loaded. Styles
// and shared strings then load, and the handler reads them through Impl while rows are converted.
// The UTF-8 check inflates the part's first bytes once more before the full read.
void XlsxReader::readSheet(const QString& name, const RowHandler& onRow, int maxColumns) {
    const QString part = d->sheetPart(name);
    d->loadSharedData();
    SheetHandler h(*d, onRow, maxColumns);
    if (!d->expatForSheets && d->isUtf8Part(part))
        d->scanSheet(part, h, &d->progress);
    else
        d->parse(part, h, &d->progress);
}

void XlsxReader::setSheetProgress(ProgressHandler progress) {
    d->progress = std::move(progress);
}

void XlsxReader::setExpatForSheets(bool on) {
    d->expatForSheets = on;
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
    // No text is needed here, and the parse goes through expat whatever expatForSheets says. Only
    // the first sheetView decides.
    h.textAlways = false;
    d->parse(d->sheetPart(name), h);
    return h.rightToLeft;
}

// Rewrites scientific notation as plain decimal digits. Text without an 'e', text not of the form,
// or an exponent outside ±400 is returned unchanged. For "1.5e3", the digits are "15" and the
// point lands at 1+3 = 4, past both digits, giving "1500". For "-1.5e-3", the point lands at -2,
// giving "-0.0015".
QString XlsxReader::expandExponent(const QString& number) {
    const int e = int(number.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive));
    if (e < 0)
        return number;
    static const QRegularExpression form(
        QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?[eE]([+-]?\d+)$)"));
    const auto m = form.match(number);
    // A mantissa with no digits at all, such as "e5" or ".e5", is left as it stands.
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
    // A result of zero drops the sign, so "-0e5" gives "0".
    if (out == QLatin1String("0"))
        return out;
    return sign + out;
}

// Expands exponents, then drops a fraction made only of zeros: "12.000" gives "12", "+5.0" gives
// "5" and "-0.0" gives "0". A fraction with any other digit, or anything but digits before the
// point, leaves the text as expandExponent gave it.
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

// Only unsigned decimal text is converted. The whole days before the point are used, so any time
// of day is dropped. Serials above 2958465, and anything that is not such a number, give an empty
// string. In the 1904 system, day 0 is 01/01/1904.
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
    // Below 60 the count starts at 31/12/1899, so serial 1 is 01/01/1900. Above 60 it starts one
    // day earlier to absorb the counted 29 February, so 61 gives 01/03/1900.
    const QDate date =
        days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// A listed built-in id is a date whatever its code. Otherwise the code loses quoted text, the
// character after a backslash, underscore or asterisk, and anything in square brackets, and is
// lowercased. Then any d or y makes it a date, and m counts only without h or s. "[Red]0.00"
// leaves "0.00", no date; "mm:ss" is none either; "mmm yy" is one.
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

// Same rules as columnOf: "AB12" gives 27, and a reference with no letters or more than three
// gives -1.
int XlsxReader::columnIndex(QStringView ref) {
    return columnOf(ref.toLatin1().constData());
}

} // namespace zarvik
