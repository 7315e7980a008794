#include "reportengine/ReportEngine.h"

#include "data/DataSet.h"
#include "fonts/Fonts.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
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

QString shortDate(const QDate& date) {
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return system.toString(date, QLocale::ShortFormat);
}

namespace layout {

QFont font(const FontSpec& face) {
    QFont f = windowsFont(face.family, face.points, face.style != FontStyle::Regular);
    f.setPixelSize(qRound(face.points / 72.0 * kDpi));
    f.setUnderline(face.style == FontStyle::BoldUnderline);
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

    const layout::Result& laidOut(const QString& text, const TextBox& box) {
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(text, box.font.family)
                                .arg(box.font.points)
                                .arg(int(box.font.style))
                                .arg(box.mm.width())
                                .arg(box.rightToLeft)
                                .arg(box.sizedToText);
        auto it = m_engine.m_layoutCache.find(key);
        if (it == m_engine.m_layoutCache.end()) {
            if (m_engine.m_layoutCache.size() > 20000)
                m_engine.m_layoutCache.clear();
            it = m_engine.m_layoutCache.insert(
                key, layout::breakText(text, box.font, box.mm.width() - 2 * layout::kInsetXMm,
                                       box.rightToLeft, box.sizedToText));
        }
        return *it;
    }

    void place(const Band& band, double x, bool advance = true) {
        PreparedPage& page = m_out.pages[m_page];
        const QPointF origin(m_doc.margin + x, m_doc.margin + m_y);
        for (const RectBox& r : band.rects) {
            PreparedItem item;
            item.kind = PreparedItem::Rect;
            item.mm = r.mm.translated(origin);
            page.items.append(item);
        }
        for (const TextBox& box : band.texts) {
            PreparedItem item;
            item.kind = PreparedItem::Text;
            item.mm = box.mm.translated(origin);
            item.font = box.font;
            item.halign = box.halign;
            item.vcenter = box.vcenter;
            item.frame = box.frame;
            item.frameStyle = box.frameStyle;
            item.background = box.background;
            item.rightToLeft = box.rightToLeft;
            const QString text = contentText(box.content);
            const layout::Result& l = laidOut(text, box);
            item.lineHeightMm = l.lineHeightMm;
            if (box.sizedToText) {
                // One line; the right edge stays where it is and the box takes the text's width.
                const double width = l.naturalWidthMm + 2 * layout::kInsetXMm;
                item.mm.setLeft(item.mm.right() - width);
                item.lines =
                    l.lines.isEmpty() ? QStringList() : QStringList{l.lines.join(QLatin1Char(' '))};
            } else {
                // Lines that start below the box are cut off; a line that starts inside is clipped.
                for (int i = 0; i < l.lines.size(); ++i)
                    if (layout::kInsetYMm + i * l.lineHeightMm < box.mm.height() - 1e-6)
                        item.lines.append(l.lines[i]);
            }
            page.items.append(item);
        }
        if (advance)
            m_y += band.height;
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

namespace {

// A line shaped once: the same label on a thousand forms is laid out a single time.
struct LineRuns {
    QList<QGlyphRun> runs;
    double height = 0;
    QRectF underline; // in the line's coordinates; empty when the face is not underlined
};

const LineRuns& shapedLine(const PreparedItem& item, int index, const QFont& f, double width) {
    static QHash<QString, LineRuns> cache;
    const QString& text = item.lines[index];
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(text, item.font.family)
                            .arg(item.font.points)
                            .arg(int(item.font.style))
                            .arg(qRound(width))
                            .arg(int(item.halign))
                            .arg(item.rightToLeft);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() > 20000)
        cache.clear();
    QTextLayout tl(text, f);
    QTextOption opt;
    opt.setTextDirection(item.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    opt.setAlignment(item.halign | Qt::AlignAbsolute);
    opt.setWrapMode(QTextOption::NoWrap);
    tl.setTextOption(opt);
    tl.beginLayout();
    QTextLine line = tl.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    tl.endLayout();
    LineRuns runs;
    runs.height = line.isValid() ? line.height() : 0;
    runs.runs = tl.glyphRuns();
    if (f.underline() && line.isValid()) {
        // One rule under the whole line, drawn by us: a glyph run of right-to-left text draws
        // its own underline beside its glyphs instead of under them.
        QRectF span;
        for (QGlyphRun& run : runs.runs) {
            span |= run.boundingRect();
            run.setUnderline(false);
        }
        const QFontMetricsF metrics(f);
        runs.underline = QRectF(span.left(), line.ascent() + metrics.underlinePos(), span.width(),
                                std::max(1.0, metrics.lineWidth()));
    }
    return *cache.insert(key, runs);
}

} // namespace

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
            const QFont f = layout::font(item.font);
            const double lineH = item.lineHeightMm * layout::kPxPerMm;
            const double inset = layout::kInsetXMm * layout::kPxPerMm;
            double top = r.top() + layout::kInsetYMm * layout::kPxPerMm;
            if (item.vcenter)
                top = r.top() + (r.height() - item.lines.size() * lineH) / 2;
            const double width = std::max(1.0, r.width() - 2 * inset);
            p.setPen(Qt::black);
            for (int i = 0; i < item.lines.size(); ++i) {
                const LineRuns& runs = shapedLine(item, i, f, width);
                // The leading sits above the glyphs; centre the glyph line in its slot.
                const QPointF origin(r.left() + inset, top + i * lineH + (lineH - runs.height) / 2);
                for (const QGlyphRun& run : runs.runs)
                    p.drawGlyphRun(origin, run);
                if (!runs.underline.isEmpty())
                    p.fillRect(runs.underline.translated(origin), Qt::black);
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
