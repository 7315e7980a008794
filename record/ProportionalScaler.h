#pragma once

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace zarvik {

// Keeps a window laid out for one design size in proportion when it is resized: every child's
// place and size follow the width and height ratios, every font the smaller of the two, so text
// never outgrows the box it was drawn for. Take the design after the window is built at its
// design size.
class ProportionalScaler : public QObject {
    Q_OBJECT
public:
    ProportionalScaler(QWidget* window, QSize designSize);
    // Records the children's places and fonts as they stand now (at the design size).
    void takeDesign();
    // Adds a child made later (the design is taken from its present place and font).
    void adopt(QWidget* child);
    // Scales every recorded child to the window's present client size.
    void apply();
    qreal fontScale() const { return m_fontScale; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Design {
        QRect geometry;
        QFont font;
        QSize iconSize; // of a button with a picture
    };
    void adoptChildren(QWidget* parent);
    QWidget* m_window;
    QSize m_designSize;
    QFont m_windowFont;
    QHash<QWidget*, Design> m_design;
    qreal m_fontScale = 1.0;
};

} // namespace zarvik
