#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

namespace zarvik {

class DataSet;

// Reads a field of a binding's current row as text (empty when the binding has no row).
class FieldReader {
public:
    virtual ~FieldReader() = default;
    virtual QString field(const QString& binding, const QString& field) const = 0;
};

// What a text box prints.
struct Content {
    enum Kind { Literal, Field, LineNumber, PageOfTotal, Date, RowCount, Computed };
    Kind kind = Literal;
    QString text;    // Literal
    QString binding; // Field
    QString field;   // Field
    QString format;  // Field: "%.4d" pads an integer to four digits
    std::function<QString(const FieldReader&)> compute; // Computed

    static Content literal(const QString& t) { return {Literal, t, {}, {}, {}, {}}; }
    static Content of(const QString& binding, const QString& field, const QString& format = {}) {
        return {Field, {}, binding, field, format, {}};
    }
    static Content computed(std::function<QString(const FieldReader&)> f) {
        return {Computed, {}, {}, {}, {}, std::move(f)};
    }
    static Content special(Kind k) { return {k, {}, {}, {}, {}, {}}; }
};

enum class FontStyle { Regular, Bold, BoldUnderline };

struct FontSpec {
    QString family; // a Windows name: Times New Roman, Traditional Arabic, ...
    double points = 10;
    FontStyle style = FontStyle::Regular;
    int stretch = 100; // width in percent of the face's own: a box's text is condensed to fit it
    bool operator==(const FontSpec&) const = default;
};

// A text box of a band; positions in millimetres from the band's top-left.
struct TextBox {
    QRectF mm;
    Content content;
    FontSpec font;
    Qt::Alignment halign = Qt::AlignLeft; // AlignLeft, AlignRight or AlignHCenter
    bool vcenter = false;
    bool frame = false;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    QColor background; // invalid: none
    bool rightToLeft = false;
    bool sizedToText = false; // one line; the right edge stays, the width follows the text
};

struct RectBox {
    QRectF mm;
};

struct Band {
    enum Kind { Title, ColumnHeader, Record, Closing, PageFooter };
    Kind kind = Record;
    double height = 0;
    QList<TextBox> texts;
    QList<RectBox> rects;
    int columns = 1;        // record bands printed side by side (receipts: 4)
    double columnPitch = 0; // mm between the columns' left edges
};

// A document description: page, bindings, bands.
struct ReportDocument {
    QString name;          // frxReport1 ...
    QString title;         // shown in the preview
    QSizeF paperMm;        // width x height as printed (landscape: 297 x 210)
    double margin = 10;    // all four sides
    QString recordBinding; // the binding the record band walks
    QList<Band> bands;
    QSizeF printable() const {
        return {paperMm.width() - 2 * margin, paperMm.height() - 2 * margin};
    }
    const Band* band(Band::Kind k) const {
        for (const Band& b : bands)
            if (b.kind == k)
                return &b;
        return nullptr;
    }
};

// ---------------------------------------------------------------- the prepared document

// A primitive of a prepared page, in millimetres from the paper's top-left corner.
struct PreparedItem {
    enum Kind { Text, Rect } kind = Text;
    QRectF mm;
    QStringList lines; // already broken
    FontSpec font;
    Qt::Alignment halign = Qt::AlignLeft;
    bool vcenter = false;
    bool frame = false;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    QColor background;
    bool rightToLeft = false;
    double lineHeightMm = 0; // distance between consecutive lines' tops
    double baselineMm = -1;  // the first line's baseline below the top; negative: not placed yet
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct PreparedPage {
    QSizeF paperMm;
    QList<PreparedItem> items;
};

struct PreparedDocument {
    static constexpr quint32 kFormatVersion = 2;
    QString name;
    QString title;
    QList<PreparedPage> pages;
    int rowsPrinted = 0;
    // All texts of a page, in item order (used by search, copy and tests).
    QStringList texts(int page) const;
};

} // namespace zarvik
