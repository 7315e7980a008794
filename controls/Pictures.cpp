#include "controls/Pictures.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zarvik {

namespace {

struct Look {
    QColor top, bottom;
    QString glyph;
};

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

QPixmap logo(int size) {
    QPixmap pm(size, size);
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
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, look.top);
    g.setColorAt(1, look.bottom);
    QPainterPath path;
    path.addRoundedRect(r, size * 0.2, size * 0.2);
    p.fillPath(path, g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(size * 0.55));
    f.setBold(true);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, look.glyph);
    return pm;
}

QIcon pictureIcon(const QString& name, int size) {
    return QIcon(picture(name, size));
}

} // namespace zarvik
