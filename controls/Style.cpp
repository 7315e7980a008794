/*
 * Loads a style sheet from the program's resources and applies it to the whole application, over
 * the Fusion style wrapped in a proxy that draws access-key underlines only while Alt is held. The
 * proxy installs itself as an application-wide event filter. It follows Alt presses and releases
 * and treats losing focus as a release; styleHint then answers the underline hint from that state.
 * It keeps the window it last repainted in a guarded pointer, so the underlines can be cleared
 * there when Alt is next pressed in another window.
 */
#include "controls/Style.h"

#include "data/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; it
// registers the resources before the ":/" path is opened.
static void initControlsResources() {
    Q_INIT_RESOURCE(controls);
}

namespace zarvik {

namespace {

// Draws access-key underlines only while Alt is held, as desktops do by default: an underline
// drawn under Arabic letters covers their dots ("نعم" would read "ںعم").
class AccessKeyStyle : public QProxyStyle {
public:
    // Installed on the application object, the filter sees every widget's key events before they
    // reach the widget.
    explicit AccessKeyStyle(QStyle* base) : QProxyStyle(base) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // 1 draws the underlines and 0 hides them; every other hint is answered by the wrapped
        // style.
        if (hint == SH_UnderlineShortcut)
            return m_altDown ? 1 : 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Alt)
                setAltDown(e->type() == QEvent::KeyPress, qobject_cast<QWidget*>(watched));
            break;
        // A release that happens in another program never arrives, so losing focus counts as one;
        // otherwise the underlines would stay.
        case QEvent::WindowDeactivate:
        case QEvent::ApplicationDeactivate:
            setAltDown(false, qobject_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        // The event is never consumed, so widgets still receive Alt and every other key.
        return QProxyStyle::eventFilter(watched, e);
    }

private:
    void setAltDown(bool down, QWidget* where) {
        // Held Alt repeats KeyPress events; this check keeps each repeat from repainting the whole
        // window again.
        if (down == m_altDown)
            return;
        m_altDown = down;
        // The underlines appear or go at once in the window where Alt was pressed.
        QWidget* window = where ? where->window() : QApplication::activeWindow();
        // m_shown reads null once its window is destroyed, so a closed window is never repainted
        // here.
        if (m_shown && m_shown != window)
            repaintAll(m_shown);
        m_shown = window;
        if (window)
            repaintAll(window);
    }
    static void repaintAll(QWidget* window) {
        window->update();
        // Only visible children are updated; a hidden one paints with the current hint when it is
        // shown.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisible())
                w->update();
    }

    bool m_altDown = false;
    QPointer<QWidget> m_shown;
};

} // namespace

bool applyVisualStyle(QApplication& app, const char* resource) {
    initControlsResources();
    QFile sheet(QString::fromLatin1(resource));
    // Returning before setStyle leaves the current style, palette and sheet as they were.
    if (!sheet.open(QIODevice::ReadOnly)) {
        dialogs().error(QStringLiteral("Style 'Iceberg Classico' not found: %1")
                            .arg(QString::fromLatin1(resource)));
        return false;
    }
    // Without Fusion the platform style stays, but the palette and the sheet are still applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(new AccessKeyStyle(fusion));
    // The style's highlight, for the texts drawn in the highlight colour.
    QPalette palette = app.palette();
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xb8));
    app.setPalette(palette);
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    return true;
}

} // namespace zarvik
