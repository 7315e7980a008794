#include "reportengine/ReportEngine.h"

#include "data/DataSet.h"
#include "fonts/Fonts.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace zarvik {

QStringList PreparedDocument::texts(int page) const {
    QStringList out;
    if (page < 0 || page >= pages.size())
        return out;
    for (const PreparedItem& item : pages[page].items)
        if (item.kind == PreparedItem::Text)
            out.append(item.text());
    return out;
}

// ---------------------------------------------------------------- layout

namespace {
// Marks that set the direction of the text around them; they print nothing.
void removeDirectionMarks(QString& text) {
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
               (u >= 0x2066 && u <= 0x2069);
    });
}
} // namespace

QString shortDate(const QDate& date, const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    removeDirectionMarks(format);
    QString text = locale.toString(date, format);
    removeDirectionMarks(text);
    return text;
}

namespace layout {

QFont font(const FontSpec& face) {
    QFont f = printFont(face.family, face.points, face.style != FontStyle::Regular);
    f.setPixelSize(qRound(face.points / 72.0 * kDpi));
    f.setUnderline(face.style == FontStyle::BoldUnderline);
    if (face.stretch != 100) {
        const int base = f.stretch() > 0 ? f.stretch() : 100;
        f.setStretch(std::max(1, qRound(base * face.stretch / 100.0)));
    }
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

namespace {
QPaintDevice* layoutDevice() {
    static QImage image = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kDpi / 0.0254));
        return i;
    }();
    return &image;
}
} // namespace

Result breakText(const QString& text, const FontSpec& face, double innerWidthMm, bool rightToLeft,
                 bool singleLine) {
    Result r;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout tl(t, font(face), layoutDevice());
    QTextOption opt;
    opt.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Text wraps at the blanks between words only: a single word (a date, a number) stays whole.
    const bool oneWord = !t.contains(QLatin1Char(' ')) && !t.contains(QChar::LineSeparator);
    opt.setWrapMode(singleLine || oneWord ? QTextOption::NoWrap : QTextOption::WordWrap);
    tl.setTextOption(opt);
    tl.beginLayout();
    const double width = innerWidthMm * kPxPerMm;
    double height = 0;
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(singleLine ? 1e9 : std::max(1.0, width));
        QString piece = t.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() &&
               (piece.back() == QChar::LineSeparator || piece.back() == QLatin1Char(' ')))
            piece.chop(1);
        r.lines.append(piece);
        height = std::max(height, line.height());
        r.naturalWidthMm = std::max(r.naturalWidthMm, line.naturalTextWidth() / kPxPerMm);
    }
    tl.endLayout();
    // Lines are spaced by the face the document names (its first family), as the original
    // face holds its Arabic glyphs itself; a taller companion does not push the lines apart.
    QFont primary = font(face);
    primary.setFamilies({primary.families().value(0)});
    height = QFontMetricsF(primary, layoutDevice()).height() * lineSpacingFactor(face.family);
    r.lineHeightMm = height / kPxPerMm + kLeadingMm;
    return r;
}

namespace {
// The Naskh face joins lam and alef as two glyphs placed by cursive attachment; it carries a
// composite of each pair, as the shaper places it, under the code point of the lam-alef
// ligature (built with the face). Drawing the composite in place of the pair looks the same and
// lets a PDF map the glyph back to the pair's text: the two glyphs alone map to nothing.
struct LamAlef {
    quint32 lam = 0, alef = 0, ligature = 0;
};

QList<LamAlef> lamAlefPairs(const QRawFont& raw) {
    static QHash<QString, QList<LamAlef>> known;
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName();
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    QList<LamAlef> pairs;
    QFont f(raw.familyName());
    f.setStyleName(raw.styleName());
    f.setPixelSize(100);
    // Each alef (plain, with hamza above or below, with madda) after an initial lam, then after
    // a joining lam: the two leftmost glyphs are the pair.
    QList<std::pair<QString, QChar>> samples;
    const QList<std::pair<char16_t, char16_t>> alefs{
        {0x0627, 0xFEFB}, {0x0623, 0xFEF7}, {0x0625, 0xFEF9}, {0x0622, 0xFEF5}};
    for (const auto& [alef, ligature] : alefs) {
        const QString lam(QChar(0x0644));
        samples.append({lam + QChar(alef), QChar(ligature)});
        samples.append({lam + lam + QChar(alef), QChar(char16_t(ligature + 1))});
    }
    for (const auto& [text, ligature] : samples) {
        QTextLayout tl(text, f);
        tl.beginLayout();
        tl.createLine();
        tl.endLayout();
        const QList<QGlyphRun> runs = tl.glyphRuns();
        const QList<quint32> lig = raw.glyphIndexesForString(QString(ligature));
        if (runs.size() != 1 || lig.value(0) == 0)
            continue;
        QList<std::pair<double, quint32>> byX;
        const QList<quint32> glyphs = runs[0].glyphIndexes();
        const QList<QPointF> at = runs[0].positions();
        for (qsizetype i = 0; i < glyphs.size() && i < at.size(); ++i)
            byX.append({at[i].x(), glyphs[i]});
        std::sort(byX.begin(), byX.end());
        if (byX.size() == text.size())
            pairs.append({byX[1].second, byX[0].second, lig[0]});
    }
    return *known.insert(key, pairs);
}

void joinLamAlef(QList<QGlyphRun>& runs) {
    for (QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        if (raw.familyName() != QLatin1String("Zarvik Naskh"))
            continue;
        const QList<LamAlef> pairs = lamAlefPairs(raw);
        if (pairs.isEmpty())
            continue;
        QList<quint32> glyphs = run.glyphIndexes();
        QList<QPointF> at = run.positions();
        bool changed = false;
        for (qsizetype i = 0; i + 1 < glyphs.size() && i + 1 < at.size(); ++i)
            for (const LamAlef& p : pairs) {
                // The alef and its lam, next to each other in the run in either order.
                qsizetype lam = -1;
                if (glyphs[i] == p.alef && glyphs[i + 1] == p.lam)
                    lam = i + 1;
                else if (glyphs[i] == p.lam && glyphs[i + 1] == p.alef)
                    lam = i;
                if (lam < 0)
                    continue;
                const qsizetype alef = lam == i ? i + 1 : i;
                glyphs[alef] = p.ligature;
                glyphs.removeAt(lam);
                at.removeAt(lam);
                changed = true;
                break;
            }
        if (changed) {
            run.setGlyphIndexes(glyphs);
            run.setPositions(at);
        }
    }
}
} // namespace

// A line shaped once: the same label on a thousand forms is laid out a single time.
ShapedLine shapeLine(const QString& text, const FontSpec& face, Qt::Alignment halign,
                     bool rightToLeft, double widthPx) {
    static QHash<QString, ShapedLine> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(text, face.family)
                            .arg(face.points)
                            .arg(int(face.style))
                            .arg(face.stretch)
                            .arg(qRound(widthPx))
                            .arg(int(halign))
                            .arg(rightToLeft);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 20000)
        cache.clear();
    const QFont f = font(face);
    QTextLayout tl(text, f);
    QTextOption opt;
    opt.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    opt.setAlignment(halign | Qt::AlignAbsolute);
    opt.setWrapMode(QTextOption::NoWrap);
    tl.setTextOption(opt);
    tl.beginLayout();
    QTextLine line = tl.createLine();
    if (line.isValid())
        line.setLineWidth(widthPx);
    tl.endLayout();
    ShapedLine shaped;
    shaped.height = line.isValid() ? line.height() : 0;
    shaped.ascent = line.isValid() ? line.ascent() : 0;
    shaped.runs = tl.glyphRuns();
    joinLamAlef(shaped.runs);
    // The ink: every glyph's own outline box, where the run's box is the whole line's height.
    QRectF ink;
    for (const QGlyphRun& run : shaped.runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF box = raw.boundingRect(glyphs[i]);
            if (!box.isEmpty())
                ink |= box.translated(positions[i]);
        }
    }
    if (!ink.isNull()) {
        shaped.inkAbove = shaped.ascent - ink.top();
        shaped.inkBelow = ink.bottom() - shaped.ascent;
        shaped.inkLeft = ink.left();
        shaped.inkRight = ink.right();
    }
    if (f.underline() && line.isValid()) {
        // One rule under the whole line, drawn by us: a glyph run of right-to-left text draws
        // its own underline beside its glyphs instead of under them.
        QRectF span;
        for (QGlyphRun& run : shaped.runs) {
            span |= run.boundingRect();
            run.setUnderline(false);
        }
        const QFontMetricsF metrics(f);
        shaped.underline = QRectF(span.left(), line.ascent() + metrics.underlinePos(), span.width(),
                                  std::max(1.0, metrics.lineWidth()));
        shaped.inkBelow = std::max(shaped.inkBelow, shaped.underline.bottom() - shaped.ascent);
    }
    return *cache.insert(key, shaped);
}

QRectF inkRect(const PreparedItem& item) {
    QRectF ink;
    if (item.kind != PreparedItem::Text)
        return ink;
    const double widthPx = std::max(1.0, (item.mm.width() - 2 * kInsetXMm) * kPxPerMm);
    for (int i = 0; i < item.lines.size(); ++i) {
        const ShapedLine s =
            shapeLine(item.lines[i], item.font, item.halign, item.rightToLeft, widthPx);
        if (s.inkAbove == 0 && s.inkBelow == 0)
            continue;
        const double baseline = item.mm.top() + item.baselineMm + i * item.lineHeightMm;
        QRectF line(QPointF(item.mm.left() + kInsetXMm + s.inkLeft / kPxPerMm,
                            baseline - s.inkAbove / kPxPerMm),
                    QPointF(item.mm.left() + kInsetXMm + s.inkRight / kPxPerMm,
                            baseline + s.inkBelow / kPxPerMm));
        ink |= line.intersected(item.mm); // what the box cuts off is not printed
    }
    return ink;
}

} // namespace layout

// ---------------------------------------------------------------- preparation

ReportBinding* ReportEngine::binding(const QString& name) const {
    for (ReportBinding* b : m_bindings)
        if (b->name == name)
            return b;
    return nullptr;
}

namespace {

class BindingReader : public FieldReader {
public:
    explicit BindingReader(std::function<ReportBinding*(const QString&)> find)
        : m_find(std::move(find)) {}
    QString field(const QString& bindingName, const QString& fieldName) const override {
        ReportBinding* b = m_find(bindingName);
        if (!b || !b->dataSet || !b->dataSet->active() || !b->exposes(fieldName))
            return {};
        Field* f = b->dataSet->findField(fieldName);
        if (!f)
            return {};
        if (b->range == ReportBinding::FirstRowOnly) {
            if (b->dataSet->viewCount() == 0)
                return {};
            const QVariant v = b->dataSet->valueAt(0, f->index());
            return v.isNull() ? QString() : v.toString();
        }
        if (b->dataSet->viewCount() == 0 || b->dataSet->currentIndex() < 0)
            return {};
        return f->asString();
    }

private:
    std::function<ReportBinding*(const QString&)> m_find;
};

} // namespace

class Preparation {
public:
    Preparation(ReportEngine& engine, const ReportDocument& doc, const QDate& today)
        : m_engine(engine), m_doc(doc), m_today(today),
          m_reader([&engine](const QString& n) { return engine.binding(n); }) {
        m_out.name = doc.name;
        m_out.title = doc.title;
    }

    PreparedDocument run() {
        const Band* title = m_doc.band(Band::Title);
        const Band* header = m_doc.band(Band::ColumnHeader);
        const Band* record = m_doc.band(Band::Record);
        const Band* closing = m_doc.band(Band::Closing);
        const Band* footer = m_doc.band(Band::PageFooter);
        const double pageHeight = m_doc.printable().height();
        const double limit = pageHeight - (footer ? footer->height : 0);

        newPage();
        if (title)
            place(*title, 0);
        if (header)
            place(*header, 0);

        ReportBinding* walk = m_engine.binding(m_doc.recordBinding);
        DataSet* ds = walk ? walk->dataSet : nullptr;
        const bool ownPage = record && record->height > pageHeight;
        int column = 0;
        auto printRow = [&] {
            ++m_line;
            if (ownPage) {
                if (m_line > 1)
                    newPage();
                place(*record, 0);
                return;
            }
            if (record->columns > 1) {
                if (column == 0 && m_y + record->height > limit + 1e-9) {
                    newPage();
                    if (header)
                        place(*header, 0);
                }
                place(*record, column * record->columnPitch, false);
                if (++column == record->columns) {
                    column = 0;
                    m_y += record->height;
                }
                return;
            }
            if (m_y + record->height > limit + 1e-9) {
                newPage();
                if (header)
                    place(*header, 0);
            }
            place(*record, 0);
        };
        if (record && ds && ds->active()) {
            if (walk->range == ReportBinding::CurrentRow) {
                if (ds->viewCount() > 0 && ds->currentIndex() >= 0)
                    printRow();
            } else {
                ds->disableControls();
                try {
                    ds->first();
                    while (!ds->eof()) {
                        printRow();
                        ds->next();
                    }
                } catch (...) {
                    ds->enableControls();
                    throw;
                }
                ds->enableControls();
            }
        }
        m_out.rowsPrinted = m_line;
        if (closing && m_line > 0) {
            if (m_y + closing->height > limit + 1e-9) {
                newPage();
                if (header)
                    place(*header, 0);
            }
            place(*closing, 0);
        }
        if (footer) {
            for (int p = 0; p < m_out.pages.size(); ++p) {
                m_page = p;
                m_y = pageHeight - footer->height;
                place(*footer, 0);
            }
        }
        return std::move(m_out);
    }

private:
    void newPage() {
        m_out.pages.append(PreparedPage{m_doc.paperMm, {}});
        m_page = int(m_out.pages.size()) - 1;
        m_y = 0;
    }

    QString contentText(const Content& c) const {
        switch (c.kind) {
        case Content::Literal:
            return c.text;
        case Content::Field: {
            const QString v = m_reader.field(c.binding, c.field);
            if (c.format == QLatin1String("%.4d") && !v.isEmpty()) {
                bool ok = false;
                const qlonglong n = v.toLongLong(&ok);
                return ok ? QString::asprintf("%.4lld", n) : v;
            }
            return v;
        }
        case Content::LineNumber:
            return QString::number(m_line);
        case Content::PageOfTotal:
            return QStringLiteral("%1 / %2").arg(m_page + 1).arg(m_out.pages.size());
        case Content::Date:
            return shortDate(m_today);
        case Content::RowCount:
            return QString::number(m_line);
        case Content::Computed:
            return c.compute ? c.compute(m_reader) : QString();
        }
        return {};
    }

    layout::Result laidOut(const QString& text, const FontSpec& face, double innerWidthMm,
                           bool rightToLeft, bool singleLine) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                                .arg(text, face.family)
                                .arg(face.points)
                                .arg(int(face.style))
                                .arg(face.stretch)
                                .arg(innerWidthMm)
                                .arg(rightToLeft)
                                .arg(singleLine);
        auto it = m_engine.m_layoutCache.constFind(key);
        if (it != m_engine.m_layoutCache.constEnd())
            return *it;
        if (m_engine.m_layoutCache.size() > 20000)
            m_engine.m_layoutCache.clear();
        return *m_engine.m_layoutCache.insert(
            key, layout::breakText(text, face, innerWidthMm, rightToLeft, singleLine));
    }

    // The text of a box as it is printed: condensed where it would not fit in the lines the box
    // holds, placed by the ink of its letters, and without the lines that fall below the box.
    ReportEngine::Fitted fitted(const QString& text, const TextBox& box, double widthMm) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(text, box.font.family)
                                .arg(box.font.points)
                                .arg(int(box.font.style))
                                .arg(widthMm)
                                .arg(box.mm.height())
                                .arg(box.rightToLeft)
                                .arg(box.sizedToText)
                                .arg(box.vcenter) +
                            QString::number(int(box.halign));
        auto it = m_engine.m_fitCache.constFind(key);
        if (it != m_engine.m_fitCache.constEnd())
            return *it;
        if (m_engine.m_fitCache.size() > 20000)
            m_engine.m_fitCache.clear();
        return *m_engine.m_fitCache.insert(key, fit(text, box, widthMm));
    }

    ReportEngine::Fitted fit(const QString& text, const TextBox& box, double widthMm) {
        using namespace layout;
        ReportEngine::Fitted out;
        out.face = box.font;
        const double inner = widthMm - 2 * kInsetXMm;
        const double height = box.mm.height();
        // The lines the box holds: as many as stand whole in it, at least one.
        auto capacityOf = [&](const Result& r) {
            return std::max(1, int(std::floor((height - kInsetYMm) / r.lineHeightMm + 1e-6)));
        };
        Result l = laidOut(text, out.face, inner, box.rightToLeft, box.sizedToText);
        if (!text.isEmpty()) {
            auto fits = [&](const Result& r) {
                return r.lines.size() <= capacityOf(r) && r.naturalWidthMm <= inner + 1e-6;
            };
            auto at = [&](int stretch, double points) {
                FontSpec face = box.font;
                face.stretch = stretch;
                face.points = points;
                return laidOut(text, face, inner, box.rightToLeft, box.sizedToText);
            };
            if (!fits(l)) {
                // The widest stretch at which the text fits, down to the floor.
                int lo = kMinStretch, hi = 99;
                if (fits(at(lo, box.font.points))) {
                    while (lo < hi) {
                        const int mid = (lo + hi + 1) / 2;
                        if (fits(at(mid, box.font.points)))
                            lo = mid;
                        else
                            hi = mid - 1;
                    }
                }
                out.face.stretch = lo;
                l = at(lo, out.face.points);
            }
        }
        const int capacity = capacityOf(l);
        out.lineHeightMm = l.lineHeightMm;
        out.lines =
            box.sizedToText && !l.lines.isEmpty() ? QStringList{l.lines.join(' ')} : l.lines;
        if (out.lines.isEmpty()) {
            out.baselineMm = kInsetYMm;
            return out;
        }
        setBaseline(out, box, widthMm, out.lines.size() <= capacity, capacity);
        return out;
    }

    // Sets the baseline of the first line. A text the box holds whole keeps the ink of its
    // letters inside the box: the line moves up into the room above its tallest letter, then
    // down into the room below its lowest; a single line whose ink is taller than the box is
    // set smaller. A text that does not fit keeps the lines the box holds, placed the same way.
    void setBaseline(ReportEngine::Fitted& out, const TextBox& box, double widthMm, bool whole,
                     int capacity) {
        using namespace layout;
        const double h = box.mm.height();
        const double lineH = out.lineHeightMm;
        const double widthPx = std::max(1.0, (widthMm - 2 * kInsetXMm) * kPxPerMm);
        // A text longer than the box keeps the lines that stand whole in it: a line cut through
        // would show the tops of its letters over whatever lies below the box.
        if (!whole)
            out.lines = out.lines.mid(0, capacity);
        auto shape = [&](int i) {
            return shapeLine(out.lines[i], out.face, box.halign, box.rightToLeft, widthPx);
        };
        const int n = int(out.lines.size());
        const int centred = n;
        auto defaultBaseline = [&] {
            const ShapedLine first = shape(0);
            const double slotTop = box.vcenter ? (h - centred * lineH) / 2 : kInsetYMm;
            return slotTop + (lineH - first.height / kPxPerMm) / 2 + first.ascent / kPxPerMm;
        };
        double baseline = defaultBaseline();
        auto inkExtent = [&](double b, double& top, double& bottom) {
            top = h;
            bottom = 0;
            bool any = false;
            for (int i = 0; i < n; ++i) {
                const ShapedLine s = shape(i);
                if (s.inkAbove == 0 && s.inkBelow == 0)
                    continue;
                any = true;
                top = std::min(top, b + i * lineH - s.inkAbove / kPxPerMm);
                bottom = std::max(bottom, b + i * lineH + s.inkBelow / kPxPerMm);
            }
            return any;
        };
        double top = 0, bottom = 0;
        if (!inkExtent(baseline, top, bottom)) {
            out.baselineMm = baseline;
            return;
        }
        if (n == 1 && bottom - top > h) {
            // Taller than the box: a smaller size, the ink centred in the box.
            out.face.points *= h / (bottom - top) * 0.98;
            inkExtent(defaultBaseline(), top, bottom);
            const double inkHeight = bottom - top;
            const ShapedLine s = shape(0);
            baseline = (h - inkHeight) / 2 + s.inkAbove / kPxPerMm;
        } else if (bottom > h) {
            baseline -= std::min(bottom - h, std::max(0.0, top));
        } else if (top < 0) {
            baseline += std::min(-top, std::max(0.0, h - bottom));
        }
        out.baselineMm = baseline;
    }

    enum class Role { Label, Dots, Value };
    static Role roleOf(const TextBox& box) {
        if (box.content.kind != Content::Literal)
            return Role::Value;
        const QString& t = box.content.text;
        return !t.isEmpty() && t.count(QLatin1Char('.')) == t.size() ? Role::Dots : Role::Label;
    }

    // Boxes that share a stretch of both axes (touching is not sharing).
    static bool overlap(const QRectF& a, const QRectF& b) {
        return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > 0.01 &&
               std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 0.01;
    }
    // Boxes that share rows and overlap or touch side by side: their letters can meet.
    static bool besides(const QRectF& a, const QRectF& b) {
        return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) > -0.01 &&
               std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 0.01;
    }

    // The room a label may take beside its box when it does not fit at the labels' narrowest
    // stretch: on its open side (left of a right-aligned label, both sides of a centred one, right
    // of a left-aligned one), up to the nearest other label, rectangle or framed box beside it,
    // and never past the printable area.
    QRectF labelRoom(const Band& band, const TextBox& box) const {
        double left = 0, right = m_doc.printable().width();
        auto fence = [&](const QRectF& other) {
            if (std::min(other.bottom(), box.mm.bottom()) - std::max(other.top(), box.mm.top()) <=
                0.01)
                return;
            if (other.right() <= box.mm.left() + 0.01)
                left = std::max(left, other.right());
            else if (other.left() >= box.mm.right() - 0.01)
                right = std::min(right, other.left());
        };
        for (const TextBox& other : band.texts)
            if (&other != &box && (roleOf(other) == Role::Label || other.frame))
                fence(other.mm);
        for (const RectBox& r : band.rects)
            fence(r.mm);
        QRectF room = box.mm;
        if (box.halign & (Qt::AlignRight | Qt::AlignHCenter))
            room.setLeft(std::min(box.mm.left(), left));
        if (box.halign & (Qt::AlignLeft | Qt::AlignHCenter))
            room.setRight(std::max(box.mm.right(), right));
        return room;
    }

    // A label condensed below the labels' floor takes the room it needs beside its box.
    TextBox widenedLabel(const Band& band, const TextBox& box, const QString& text) {
        const ReportEngine::Fitted f = fitted(text, box, box.mm.width());
        if (f.face.stretch >= layout::kMinLabelStretch || box.sizedToText || box.frame)
            return box;
        FontSpec face = box.font;
        face.stretch = layout::kMinLabelStretch;
        const double need = laidOut(text, face, 1e6, box.rightToLeft, true).naturalWidthMm +
                            2 * layout::kInsetXMm + 0.05;
        const QRectF room = labelRoom(band, box);
        TextBox wide = box;
        const double grow = std::min(need, room.width()) - box.mm.width();
        if (grow <= 0)
            return box;
        if (box.halign & Qt::AlignHCenter) {
            const double l = std::min(grow / 2, box.mm.left() - room.left());
            const double r = std::min(grow - l, room.right() - box.mm.right());
            wide.mm.adjust(-(grow - r), 0, r, 0);
        } else if (box.halign & Qt::AlignRight) {
            wide.mm.setLeft(box.mm.left() - grow);
        } else {
            wide.mm.setRight(box.mm.right() + grow);
        }
        return wide;
    }

    // The part of a value's (or a dotted line's) box that stays clear of its neighbours: of the
    // ink of labels, rectangles and framed boxes it shares room with; of the place of a value
    // whose box it reaches into from the right (that value's text ends at its own right edge);
    // and, for boxes stacked one over the other, of the other box's rows. A value placed there
    // never prints over a neighbour; a centred value is centred in it, away from the neighbour.
    QRectF clearRoom(int k, const QList<const TextBox*>& boxes, const QList<PreparedItem>& items,
                     const QList<QRectF>& rects, const QPointF& origin) const {
        const TextBox& box = *boxes[k];
        QRectF room = box.mm;
        const Role role = roleOf(box);
        auto verticalOnly = [](const QRectF& a, const QRectF& b) {
            const double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
            return h < 0.5 * std::min(a.height(), b.height()) &&
                   w > 0.5 * std::min(a.width(), b.width());
        };
        auto avoidInk = [&](const QRectF& ink) {
            if (ink.isEmpty() ||
                std::min(ink.bottom(), room.bottom()) - std::max(ink.top(), room.top()) <= 0)
                return;
            if (ink.center().x() >= room.center().x())
                room.setRight(std::min(room.right(), ink.left() - layout::kClearanceMm));
            else
                room.setLeft(std::max(room.left(), ink.right() + layout::kClearanceMm));
        };
        for (int j = 0; j < boxes.size(); ++j) {
            const TextBox& other = *boxes[j];
            if (j == k || !besides(box.mm, other.mm))
                continue;
            if (verticalOnly(box.mm, other.mm)) {
                // The rows both boxes claim are shared out in the middle.
                if (box.mm.top() < other.mm.top())
                    room.setBottom(std::min(room.bottom(), (other.mm.top() + box.mm.bottom()) / 2));
                else
                    room.setTop(std::max(room.top(), (box.mm.top() + other.mm.bottom()) / 2));
                continue;
            }
            const Role otherRole = roleOf(other);
            if (otherRole == Role::Label || other.frame ||
                (role == Role::Dots && otherRole == Role::Value)) {
                avoidInk(layout::inkRect(items[j]).translated(-origin));
            } else if (otherRole == Role::Value && box.mm.right() > other.mm.right() + 0.01) {
                room.setLeft(std::max(room.left(),
                                      other.mm.right() - layout::kInsetXMm + layout::kClearanceMm));
            }
        }
        for (const QRectF& r : rects) // a frame around the box is no neighbour
            if (overlap(box.mm, r) && !r.contains(box.mm.center()))
                avoidInk(r.adjusted(-layout::kFrameMm / 2, 0, layout::kFrameMm / 2, 0));
        if (room.width() < 2 * layout::kInsetXMm + 0.5)
            room.setWidth(2 * layout::kInsetXMm + 0.5);
        return room;
    }

    void place(const Band& band, double x, bool advance = true) {
        PreparedPage& page = m_out.pages[m_page];
        const QPointF origin(m_doc.margin + x, m_doc.margin + m_y);
        QList<QRectF> rects;
        for (const RectBox& r : band.rects) {
            PreparedItem item;
            item.kind = PreparedItem::Rect;
            item.mm = r.mm.translated(origin);
            page.items.append(item);
            rects.append(r.mm);
        }
        const qsizetype first = page.items.size();
        QList<const TextBox*> boxes;
        QList<QString> texts;
        for (const TextBox& box : band.texts) {
            const QString text = contentText(box.content);
            boxes.append(&box);
            texts.append(text);
            page.items.append(item(box,
                                   roleOf(box) == Role::Label ? widenedLabel(band, box, text) : box,
                                   text, origin, rects));
        }
        // Values and dotted lines give way to their neighbours.
        QList<PreparedItem> placed = page.items.mid(first);
        for (int k = 0; k < boxes.size(); ++k) {
            const TextBox& box = *boxes[k];
            if (roleOf(box) == Role::Label || box.frame || box.sizedToText || texts[k].isEmpty())
                continue;
            const QRectF room = clearRoom(k, boxes, placed, rects, origin);
            if (room == box.mm)
                continue;
            TextBox narrow = box;
            narrow.mm = room;
            QString text = texts[k];
            if (roleOf(box) == Role::Dots) {
                // A dotted line is shortened, never condensed.
                FontSpec face = box.font;
                while (text.size() > 1 &&
                       laidOut(text, face, 1e6, box.rightToLeft, true).naturalWidthMm >
                           room.width() - 2 * layout::kInsetXMm)
                    text.chop(std::max<qsizetype>(1, text.size() / 40));
            }
            page.items[first + k] = item(narrow, narrow, text, origin, rects);
        }
        shareBaselines(page, first);
        if (advance)
            m_y += band.height;
    }

    // The one-line texts of a line of boxes (one top, height, size and vertical alignment) stand
    // on one baseline: the one nearest their own places that keeps every letter inside its box.
    static void shareBaselines(PreparedPage& page, qsizetype first) {
        using namespace layout;
        QHash<QString, QList<qsizetype>> lines;
        for (qsizetype i = first; i < page.items.size(); ++i) {
            const PreparedItem& it = page.items[i];
            if (it.kind == PreparedItem::Text && it.lines.size() == 1 && it.baselineMm >= 0)
                lines[QStringLiteral("%1|%2|%3|%4")
                          .arg(it.mm.top())
                          .arg(it.mm.height())
                          .arg(it.font.points)
                          .arg(it.vcenter)]
                    .append(i);
        }
        for (const QList<qsizetype>& line : std::as_const(lines)) {
            if (line.size() < 2)
                continue;
            struct Ink {
                qsizetype item;
                double above, below;
            };
            QList<Ink> inked;
            for (qsizetype i : line) {
                const PreparedItem& it = page.items[i];
                const ShapedLine s =
                    shapeLine(it.lines[0], it.font, it.halign, it.rightToLeft,
                              std::max(1.0, (it.mm.width() - 2 * kInsetXMm) * kPxPerMm));
                if (s.inkAbove != 0 || s.inkBelow != 0)
                    inked.append({i, s.inkAbove / kPxPerMm, s.inkBelow / kPxPerMm});
            }
            // Where the letters of all cannot stand inside the boxes on one baseline, the tallest
            // text keeps its own place and the others share theirs.
            const double h = page.items[line[0]].mm.height();
            double above = 0, below = 0, sum = 0;
            while (inked.size() >= 2) {
                above = below = sum = 0;
                for (const Ink& k : inked) {
                    above = std::max(above, k.above);
                    below = std::max(below, k.below);
                    sum += page.items[k.item].baselineMm;
                }
                if (above + below <= h)
                    break;
                inked.erase(
                    std::max_element(inked.begin(), inked.end(), [](const Ink& a, const Ink& b) {
                        return a.above + a.below < b.above + b.below;
                    }));
            }
            if (inked.size() < 2)
                continue;
            const double baseline = std::clamp(sum / double(inked.size()), above, h - below);
            for (const Ink& k : inked)
                page.items[k.item].baselineMm = baseline;
        }
    }

    PreparedItem item(const TextBox& box, const TextBox& at, const QString& text,
                      const QPointF& origin, const QList<QRectF>& rects) {
        PreparedItem item;
        item.kind = PreparedItem::Text;
        item.mm = at.mm.translated(origin);
        item.font = box.font;
        item.halign = box.halign;
        item.vcenter = box.vcenter;
        item.frame = box.frame;
        item.frameStyle = box.frameStyle;
        item.background = box.background;
        item.rightToLeft = box.rightToLeft;
        double width = at.mm.width();
        TextBox fitBox = at;
        if (box.sizedToText) {
            // One line; the right edge stays where it is and the box takes the text's width, up
            // to the left side of the frame around it (the receipt's): a longer text is
            // condensed, then cut there.
            const layout::Result l =
                laidOut(text, box.font, width - 2 * layout::kInsetXMm, box.rightToLeft, true);
            width = l.naturalWidthMm + 2 * layout::kInsetXMm;
            double limit = -m_doc.margin - (origin.x() - m_doc.margin);
            for (const QRectF& r : rects)
                if (r.contains(QPointF(box.mm.right() - 0.01, box.mm.center().y())))
                    limit = std::max(limit, r.left() + layout::kFrameMm);
            width = std::min(width, box.mm.right() - limit);
            item.mm.setLeft(item.mm.right() - width);
            fitBox.mm.setLeft(fitBox.mm.right() - width);
        }
        const ReportEngine::Fitted f = fitted(text, fitBox, width);
        item.font = f.face;
        item.lines = f.lines;
        item.lineHeightMm = f.lineHeightMm;
        item.baselineMm = f.baselineMm;
        return item;
    }

    ReportEngine& m_engine;
    const ReportDocument& m_doc;
    QDate m_today;
    BindingReader m_reader;
    PreparedDocument m_out;
    int m_page = 0;
    double m_y = 0;
    int m_line = 0;
};

PreparedDocument ReportEngine::prepare(const ReportDocument& doc, const QDate& today) {
    return Preparation(*this, doc, today).run();
}

// ---------------------------------------------------------------- painting

void paintPage(QPainter& p, const PreparedPage& page, double pxPerMm) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double s = pxPerMm / layout::kPxPerMm;
    p.scale(s, s);
    auto px = [](const QRectF& mm) {
        return QRectF(mm.x() * layout::kPxPerMm, mm.y() * layout::kPxPerMm,
                      mm.width() * layout::kPxPerMm, mm.height() * layout::kPxPerMm);
    };
    // Lines at least one device pixel wide, so thin rules never vanish on screen.
    const double penPx = std::max(layout::kFrameMm * layout::kPxPerMm, 1.0 / s);
    for (const PreparedItem& item : page.items) {
        const QRectF r = px(item.mm);
        if (item.kind == PreparedItem::Rect) {
            p.setPen(QPen(Qt::black, penPx, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            continue;
        }
        if (item.background.isValid())
            p.fillRect(r, item.background);
        if (!item.lines.isEmpty()) {
            p.save();
            p.setClipRect(r.adjusted(-penPx, -penPx, penPx, penPx));
            const double lineH = item.lineHeightMm * layout::kPxPerMm;
            const double inset = layout::kInsetXMm * layout::kPxPerMm;
            const double width = std::max(1.0, r.width() - 2 * inset);
            p.setPen(Qt::black);
            for (int i = 0; i < item.lines.size(); ++i) {
                const layout::ShapedLine line = layout::shapeLine(
                    item.lines[i], item.font, item.halign, item.rightToLeft, width);
                double top;
                if (item.baselineMm >= 0) {
                    top = r.top() + item.baselineMm * layout::kPxPerMm + i * lineH - line.ascent;
                } else {
                    // Not placed by the engine: the glyph line centred in its slot.
                    double slot = r.top() + layout::kInsetYMm * layout::kPxPerMm;
                    if (item.vcenter)
                        slot = r.top() + (r.height() - item.lines.size() * lineH) / 2;
                    top = slot + i * lineH + (lineH - line.height) / 2;
                }
                const QPointF origin(r.left() + inset, top);
                for (const QGlyphRun& run : line.runs)
                    p.drawGlyphRun(origin, run);
                if (!line.underline.isEmpty())
                    p.fillRect(line.underline.translated(origin), Qt::black);
            }
            p.restore();
        }
        if (item.frame) {
            p.setPen(QPen(Qt::black, penPx, item.frameStyle));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    p.restore();
}

} // namespace zarvik
