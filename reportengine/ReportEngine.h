#pragma once

#include "reportengine/ReportModel.h"

#include <QFont>
#include <QHash>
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
QFont font(const FontSpec& face);                       // sized in pixels of the 1200-dpi layout
// Breaks a text into lines for a box of the given inner width; a single-line layout gives the
// natural width instead. Heights and widths in millimetres.
struct Result {
    QStringList lines;
    double lineHeightMm = 0;
    double naturalWidthMm = 0;
};
Result breakText(const QString& text, const FontSpec& face, double innerWidthMm, bool rightToLeft,
                 bool singleLine);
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
    friend class Preparation;
};

// The current date as the documents print it: the computer's short date format, or
// dd/MM/yyyy where no regional format is configured (the C locale).
QString shortDate(const QDate& date);

// Paints a prepared page at a scale of pxPerMm device pixels per millimetre, the paper's
// top-left corner at the painter's origin.
void paintPage(QPainter& painter, const PreparedPage& page, double pxPerMm);

} // namespace zarvik
