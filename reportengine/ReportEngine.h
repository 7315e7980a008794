#pragma once

#include "reportengine/ReportModel.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QMap>

class QPainter;

namespace zarvik {

// A binding of documents to a data set: which fields it exposes and which rows it yields.
class ReportBinding {
public:
    enum Range { AllFromFirst, CurrentRow, FirstRowOnly };
    ReportBinding(const QString& name, DataSet* dataSet, Range range,
                  const QStringList& fields = {})
        : name(name), dataSet(dataSet), range(range), fields(fields) {}
    QString name;
    DataSet* dataSet;
    Range range;
    QStringList fields; // empty: all fields of the data set
    bool exposes(const QString& field) const { return fields.isEmpty() || fields.contains(field); }
};

// Lays text out once at 1200 dots per inch; every output scales that layout.
namespace layout {
inline constexpr double kDpi = 1200.0;
inline constexpr double kPxPerMm = kDpi / 25.4;
inline constexpr double kInsetXMm = 2.0 / 96.0 * 25.4;  // text stands 2/96 inch in from the sides
inline constexpr double kInsetYMm = 1.0 / 96.0 * 25.4;  // and 1/96 inch down from the top
inline constexpr double kLeadingMm = 2.0 / 96.0 * 25.4; // extra space between lines
inline constexpr double kFrameMm = 1.0 / 96.0 * 25.4;   // frame and outline width
// The narrowest a box's text is condensed to, in percent of its face's width: narrower, the
// letters no longer read as the face. A text still too long keeps its size and is cut at its box.
inline constexpr int kMinStretch = 75;
// The narrowest a fixed label is condensed to: a label that needs more takes room beside its
// box, on its open side, from the values and dotted lines there (they give way to it).
inline constexpr int kMinLabelStretch = 85;
// The clear space kept between a value's letters and a neighbour's ink.
inline constexpr double kClearanceMm = 0.8;
QFont font(const FontSpec& face); // sized in pixels of the 1200-dpi layout, at the face's stretch
// Breaks a text into lines for a box of the given inner width; a single-line layout gives the
// natural width instead. Heights and widths in millimetres.
struct Result {
    QStringList lines;
    double lineHeightMm = 0;
    double naturalWidthMm = 0;
};
Result breakText(const QString& text, const FontSpec& face, double innerWidthMm, bool rightToLeft,
                 bool singleLine);
// One line shaped for painting, in pixels of the 1200-dpi layout from the line's top-left: its
// glyph runs, its height and baseline, and how far its ink reaches above and below the baseline.
struct ShapedLine {
    QList<QGlyphRun> runs;
    double height = 0;
    double ascent = 0;
    double inkAbove = 0; // ink above the baseline (0 for a line without ink)
    double inkBelow = 0; // ink below the baseline
    double inkLeft = 0;  // the ink's left and right edges from the line's left end
    double inkRight = 0;
    QRectF underline; // empty when the face is not underlined
};
ShapedLine shapeLine(const QString& text, const FontSpec& face, Qt::Alignment halign,
                     bool rightToLeft, double widthPx);
// The ink of a prepared text item's letters, in millimetres on the page (empty without ink).
QRectF inkRect(const PreparedItem& item);
} // namespace layout

// Prepares documents from their bindings into pages of primitives.
class ReportEngine {
public:
    explicit ReportEngine(const QList<ReportBinding*>& bindings) : m_bindings(bindings) {}
    PreparedDocument prepare(const ReportDocument& doc, const QDate& today = QDate::currentDate());

private:
    QList<ReportBinding*> m_bindings;
    ReportBinding* binding(const QString& name) const;
    QHash<QString, layout::Result> m_layoutCache;
    struct Fitted {
        FontSpec face;
        QStringList lines;
        double lineHeightMm = 0;
        double baselineMm = 0;
    };
    QHash<QString, Fitted> m_fitCache; // by text and box
    friend class Preparation;
};

// The current date as the documents print it: the short date form of the computer's regional
// format (day, month and year in its order and with its digits), or dd/MM/yyyy where none is
// configured (the C locale). Direction marks are left out: the date box reads left to right,
// and the marks of an Arabic format would reorder its parts.
QString shortDate(const QDate& date, const QLocale& locale = QLocale::system());

// Paints a prepared page at a scale of pxPerMm device pixels per millimetre, the paper's
// top-left corner at the painter's origin.
void paintPage(QPainter& painter, const PreparedPage& page, double pxPerMm);

} // namespace zarvik
