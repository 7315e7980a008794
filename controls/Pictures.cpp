/*
 * Draws every picture the program shows with QPainter at the size asked for, so no picture is
 * loaded from a file. The button pictures share one recipe: lookOf maps a name to two gradient
 * colours and a glyph, and picture paints a rounded square in that gradient with the glyph in
 * white on top. The logo has a drawing of its own. The two guide pictures, a cheque and a card,
 * both end in drawAccountNumber, which lays out the digit boxes, a slash and the key boxes and
 * highlights the digits. Every length is a fraction of the pixmap's side, width or height, so any
 * size keeps the same layout.
 */
#include "controls/Pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zarvik {

namespace {

// The colours at the top and at the bottom of a button's vertical gradient, and the text drawn on
// top of it.
struct Look {
    QColor top, bottom;
    QString glyph;
};

// The table is built once, on the first call. A name not in it (an empty name, a misspelt one, or
// "logo", which picture handles before calling here) gets a blue-grey gradient with a question
// mark, so a wrong name still yields a visible picture.
Look lookOf(const QString& name) {
    static const QHash<QString, Look> looks{
        {"register", {QColor(66, 133, 244), QColor(25, 84, 190), QString::fromUtf8("✎")}},
        {"print", {QColor(96, 125, 139), QColor(55, 71, 79), QString::fromUtf8("⎙")}},
        {"form", {QColor(96, 125, 139), QColor(55, 71, 79), QString::fromUtf8("☰")}},
        {"settings", {QColor(255, 167, 38), QColor(230, 110, 0), QString::fromUtf8("⚙")}},
        {"about", {QColor(38, 166, 154), QColor(0, 121, 107), QString::fromUtf8("ℹ")}},
        {"info", {QColor(38, 166, 154), QColor(0, 121, 107), QString::fromUtf8("⌂")}},
        {"exit", {QColor(239, 83, 80), QColor(183, 28, 28), QString::fromUtf8("⏻")}},
        {"close", {QColor(239, 83, 80), QColor(183, 28, 28), QString::fromUtf8("✖")}},
        {"categories", {QColor(171, 71, 188), QColor(106, 27, 154), QString::fromUtf8("☷")}},
        {"receiving", {QColor(92, 107, 192), QColor(40, 53, 147), QString::fromUtf8("⚑")}},
        {"home", {QColor(66, 165, 245), QColor(21, 101, 192), QString::fromUtf8("⌂")}},
        {"confirm", {QColor(102, 187, 106), QColor(46, 125, 50), QString::fromUtf8("✔")}},
        {"add", {QColor(102, 187, 106), QColor(46, 125, 50), QString::fromUtf8("✚")}},
        {"edit", {QColor(255, 202, 40), QColor(249, 168, 37), QString::fromUtf8("✎")}},
        {"cancel", {QColor(189, 189, 189), QColor(117, 117, 117), QString::fromUtf8("↶")}},
        {"delete", {QColor(239, 83, 80), QColor(183, 28, 28), QString::fromUtf8("✘")}},
        {"import", {QColor(38, 166, 154), QColor(0, 121, 107), QString::fromUtf8("⇩")}},
        {"empty", {QColor(239, 83, 80), QColor(183, 28, 28), QString::fromUtf8("⌫")}},
        {"save", {QColor(66, 133, 244), QColor(25, 84, 190), QString::fromUtf8("⇪")}},
        {"restore", {QColor(255, 167, 38), QColor(230, 110, 0), QString::fromUtf8("↺")}},
        {"excel", {QColor(67, 160, 71), QColor(27, 94, 32), QStringLiteral("X")}},
        {"reset", {QColor(189, 189, 189), QColor(117, 117, 117), QString::fromUtf8("↺")}},
    };
    return looks.value(name, Look{QColor(120, 144, 156), QColor(69, 90, 100), QStringLiteral("?")});
}

// A golden disc with a radial gradient, lit at its centre and darker at its rim. It is inset 4% on
// each side so that its outline pen, 3% of the size, stays inside the pixmap. Two centred lines of
// bold text go on top: the first is 26% of the size tall, in the band from 18% to 54% of the
// height, and the second is 20% tall, from 52% to 82%.
QPixmap logo(int size) {
    QPixmap pm(size, size);
    // The pixmap starts transparent, so the corners outside the disc show whatever lies behind the
    // picture.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(size * 0.04, size * 0.04, size * 0.92, size * 0.92);
    QRadialGradient g(r.center(), r.width() / 2);
    g.setColorAt(0, QColor(255, 236, 160));
    g.setColorAt(1, QColor(212, 160, 23));
    p.setBrush(g);
    p.setPen(QPen(QColor(140, 100, 10), size * 0.03));
    p.drawEllipse(r);
    p.setPen(QColor(90, 60, 0));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(size * 0.26));
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.18, size, size * 0.36), Qt::AlignCenter, QStringLiteral("5000"));
    f.setPixelSize(int(size * 0.2));
    f.setFamilies({QStringLiteral("DejaVu Sans")});
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.52, size, size * 0.3), Qt::AlignCenter, QString::fromUtf8("دج"));
    return pm;
}

} // namespace

QPixmap picture(const QString& name, int size) {
    if (name == QLatin1String("logo"))
        return logo(size);
    const Look look = lookOf(name);
    // The same transparent start as the logo leaves the rounded corners see-through.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 64 the square starts 3.84 pixels in and is 56.32 pixels wide, which leaves a margin
    // of 6% on every side.
    const QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, look.top);
    g.setColorAt(1, look.bottom);
    QPainterPath path;
    // The corner radius is 20% of the whole size, so the rounding grows with the picture.
    path.addRoundedRect(r, size * 0.2, size * 0.2);
    p.fillPath(path, g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The symbols DejaVu Sans lacks (the printer, the power sign) come from the Noto symbol
    // faces, named here because Windows' own fallback never looks among the program's fonts.
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Symbols"),
                   QStringLiteral("Noto Sans Symbols2")});
    // The glyph is 55% of the size tall (35 pixels at size 64), centred in the rounded square.
    f.setPixelSize(int(size * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, look.glyph);
    return pm;
}

// Only one pixmap is drawn, at the given size; the icon scales that pixmap for any other size it
// is shown at.
QIcon pictureIcon(const QString& name, int size) {
    return QIcon(picture(name, size));
}

namespace {

// Digit boxes of an account number followed by a slash and its two-digit key, the number
// marked as the part the clerk copies.
void drawAccountNumber(QPainter& p, const QRectF& r, int digits) {
    // For the cheque's 10 digits this makes 13 cells of equal width: cells 0 to 9 hold the number,
    // cell 10 the slash and cells 11 and 12 the key.
    const int cells = digits + 3; // the number, the slash, the key
    const qreal cw = r.width() / cells;
    const QRectF number(r.left(), r.top(), cw * digits, r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 235, 59, 200));
    // The half-transparent yellow mark covers only the number's cells. It reaches 0.2 of a cell
    // beyond them sideways and 0.2 of the row's height above and below.
    p.drawRoundedRect(number.adjusted(-cw * 0.2, -r.height() * 0.2, cw * 0.2, r.height() * 0.2),
                      cw * 0.3, cw * 0.3);
    p.setBrush(Qt::white);
    // The box outline is a fourteenth of the row's height but never thinner than one pixel, so the
    // boxes still show in a small picture.
    p.setPen(QPen(QColor(40, 40, 40), qMax(1.0, r.height() / 14)));
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // The zero in each box is 75% of the row's height, with a floor of 4 pixels so that a tiny
    // picture still gets a usable font size.
    f.setPixelSize(qMax(4, int(r.height() * 0.75)));
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < cells; ++i) {
        const QRectF c(r.left() + i * cw, r.top(), cw, r.height());
        // The slash cell gets no box around it, which sets the key apart from the number.
        if (i == digits) {
            p.drawText(c, Qt::AlignCenter, QStringLiteral("/"));
            continue;
        }
        p.drawRect(c);
        p.drawText(c, Qt::AlignCenter, QStringLiteral("0"));
    }
}

// A cream rectangle with a diagonal gradient, a yellow band along its right 18% carrying a blue
// dot, three writing lines, a white box at the upper right and the ten-digit account number along
// the bottom.
QPixmap cheque(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // The body is inset one pixel on every side so that its one-pixel outline is not cut off at
    // the pixmap's edge.
    const QRectF body(1, 1, w - 2, h - 2);
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, QColor(255, 250, 214));
    g.setColorAt(1, QColor(236, 226, 170));
    p.setPen(QPen(QColor(150, 120, 40), 1));
    p.setBrush(g);
    p.drawRect(body);
    // the postal band on the right, where the cheque carries the post office's mark
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 193, 7));
    p.drawRect(QRectF(w * 0.82, 1, w * 0.18 - 1, h - 2));
    p.setBrush(QColor(0, 70, 140));
    p.drawEllipse(QPointF(w * 0.91, h * 0.32), h * 0.14, h * 0.14);
    // the lines of the amount and the payee
    p.setPen(QPen(QColor(160, 140, 90), qMax(1.0, h / 50)));
    // The writing lines sit at 22%, 36% and 50% of the height and run from 5% to 62% of the width,
    // stopping short of the white box that starts at 64%.
    for (qreal y : {0.22, 0.36, 0.5})
        p.drawLine(QPointF(w * 0.05, h * y), QPointF(w * 0.62, h * y));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(w * 0.64, h * 0.12, w * 0.15, h * 0.26));
    // the account number and its key along the bottom
    drawAccountNumber(p, QRectF(w * 0.06, h * 0.66, w * 0.72, h * 0.2), 10);
    return pm;
}

// A dark blue rounded card with a yellow stripe near the top, a gold chip, one line for a name and
// the eight-digit account number.
QPixmap card(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const QRectF body(1, 1, w - 2, h - 2);
    QLinearGradient g(body.topLeft(), body.bottomRight());
    g.setColorAt(0, QColor(30, 96, 170));
    g.setColorAt(1, QColor(12, 52, 110));
    p.setPen(QPen(QColor(8, 36, 80), 1));
    p.setBrush(g);
    // The corner radius is 12% of the height, so a wider card keeps the same rounding.
    p.drawRoundedRect(body, h * 0.12, h * 0.12);
    // the chip and the post office's yellow stripe
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 193, 7));
    // The stripe spans the card's whole width inside the outline, from 12% to 22% of the height.
    p.drawRect(QRectF(1, h * 0.12, w - 2, h * 0.1));
    p.setBrush(QColor(214, 180, 90));
    p.drawRoundedRect(QRectF(w * 0.07, h * 0.32, w * 0.1, h * 0.24), h * 0.04, h * 0.04);
    // the holder's name
    p.setPen(QPen(QColor(200, 215, 235), qMax(1.0, h / 40)));
    p.drawLine(QPointF(w * 0.22, h * 0.44), QPointF(w * 0.7, h * 0.44));
    // the account number and its key
    drawAccountNumber(p, QRectF(w * 0.07, h * 0.66, w * 0.6, h * 0.2), 8);
    return pm;
}

} // namespace

QPixmap guidePicture(const QString& name, const QSize& size) {
    // An empty or invalid size returns a null pixmap and nothing is painted.
    if (size.isEmpty())
        return {};
    // Any name other than "card" draws the cheque.
    return name == QLatin1String("card") ? card(size) : cheque(size);
}

} // namespace zarvik
