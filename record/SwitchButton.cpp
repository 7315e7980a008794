/*
 * A checkable QAbstractButton that draws itself: the constructor forwards each toggled signal as
 * changeState, and paintEvent draws the track, knob and focus ring from isChecked() alone.
 */
#include "record/SwitchButton.h"

#include <QPainter>

namespace zarvik {

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setChecked(false);
    setCursor(Qt::PointingHandCursor);
    // The switch takes focus by click but not by Tab.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QAbstractButton::toggled, this, [this] { emit changeState(); });
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    // The track is inset by one pixel so the 1-pixel pen stays inside the widget; a radius of half
    // its height makes both ends round.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    p.setPen(QPen(on ? QColor(46, 125, 50) : QColor(140, 140, 140), 1));
    p.setBrush(on ? QColor(76, 175, 80) : QColor(205, 205, 205));
    p.drawRoundedRect(track, radius, radius);
    // The knob stands at the right when On, read as the switch's "forward" end whatever the
    // window's direction.
    const qreal d = track.height() - 4;
    const qreal x = on ? track.right() - 2 - d : track.left() + 2;
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

} // namespace zarvik
