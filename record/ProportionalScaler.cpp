/*
 * Rescales a window's children whenever the window is resized. The constructor installs this
 * object as the window's event filter. takeDesign() records each child's geometry, font and button
 * icon size, entering plain QFrame and QWidget containers. Every Resize of the window then calls
 * apply(), which maps positions by the two ratios and fonts by the smaller one. A record is
 * dropped when its widget is destroyed.
 */
#include "record/ProportionalScaler.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>
#include <cmath>

namespace zarvik {

ProportionalScaler::ProportionalScaler(QWidget* window, QSize designSize)
    : QObject(window), m_window(window), m_designSize(designSize) {
    window->installEventFilter(this);
}

void ProportionalScaler::takeDesign() {
    m_design.clear();
    m_windowFont = m_window->font();
    adoptChildren(m_window);
}

void ProportionalScaler::adoptChildren(QWidget* parent) {
    // Plain containers are entered; a compound control lays its own parts out.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        adopt(w);
        const char* kind = w->metaObject()->className();
        // The exact class name is compared, so subclasses such as QLabel are recorded but not
        // entered.
        if (qstrcmp(kind, "QFrame") == 0 || qstrcmp(kind, "QWidget") == 0)
            adoptChildren(w);
    }
}

void ProportionalScaler::adopt(QWidget* child) {
    // Child windows, such as a menu parented to the form, are not placed inside it and are
    // skipped.
    if (child->isWindow())
        return;
    auto* button = qobject_cast<QAbstractButton*>(child);
    m_design.insert(
        child, Design{child->geometry(), child->font(), button ? button->iconSize() : QSize()});
    connect(child, &QObject::destroyed, this,
            [this](QObject* o) { m_design.remove(static_cast<QWidget*>(o)); });
}

namespace {
QFont scaled(QFont f, qreal k) {
    // Point size is used first, pixel size otherwise; the floor of 1 keeps a small factor from
    // giving a zero size, while 8 pt at 0.5 gives 4 pt.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(1.0, f.pointSizeF() * k));
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(std::lround(f.pixelSize() * k))));
    return f;
}
} // namespace

void ProportionalScaler::apply() {
    // Nothing is done before takeDesign() has run, and an empty design size is never divided by.
    if (m_design.isEmpty() || m_designSize.isEmpty())
        return;
    const qreal sx = qreal(m_window->width()) / m_designSize.width();
    const qreal sy = qreal(m_window->height()) / m_designSize.height();
    // For a 1000×500 design shown at 800×600, sx is 0.8 and sy is 1.2, so fonts scale by 0.8.
    m_fontScale = std::min(sx, sy);
    m_window->setFont(scaled(m_windowFont, m_fontScale));
    for (auto it = m_design.cbegin(); it != m_design.cend(); ++it) {
        QWidget* w = it.key();
        const QRect& g = it->geometry;
        // Edges are scaled rather than sizes, so neighbours that touched still touch.
        const int left = int(std::lround(g.left() * sx));
        const int top = int(std::lround(g.top() * sy));
        // At sx 0.5, a child spanning 100–150 maps to 50–75, and a neighbour starting at 150 also
        // starts at 75.
        const int right = int(std::lround((g.left() + g.width()) * sx));
        const int bottom = int(std::lround((g.top() + g.height()) * sy));
        w->setGeometry(left, top, right - left, bottom - top);
        w->setFont(scaled(it->font, m_fontScale));
        // Only buttons recorded a valid icon size, which makes the cast sound.
        if (it->iconSize.isValid())
            static_cast<QAbstractButton*>(w)->setIconSize(it->iconSize * m_fontScale);
    }
}

bool ProportionalScaler::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_window && e->type() == QEvent::Resize)
        apply();
    // The event is never consumed, so the window still handles its own resize.
    return QObject::eventFilter(watched, e);
}

} // namespace zarvik
