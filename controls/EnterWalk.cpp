/*
 * Makes Enter and the keypad's Enter act as Tab in the chosen widgets, through one shared event
 * filter. The filter swallows the key press and posts a zero-delay call. That call walks the focus
 * chain to the next visible, enabled, tab-focusable widget in the same window.
 */
#include "controls/EnterWalk.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zarvik {

namespace {

// The widget that takes the focus when w is given it: an editable combo box's line edit hands
// it to the combo box itself.
QWidget* focusGoesTo(QWidget* w) {
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // While the combo box's list is open, Enter picks the item, so the key passes through.
        if (auto* combo = qobject_cast<QComboBox*>(w);
            combo && combo->view() && combo->view()->isVisible())
            return false;
        // The QPointer becomes null if the widget is destroyed before the posted call runs.
        QPointer<QWidget> target = w;
        QTimer::singleShot(0, w, [target] {
            if (!target || !target->hasFocus())
                return;
            QWidget* next = target->nextInFocusChain();
            // Stops on wrapping round to target, and skips widgets whose focus would land back on
            // target, such as an editable combo box's own line edit.
            while (next && next != target &&
                   (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() ||
                    !next->isEnabled() || next->window() != target->window() ||
                    focusGoesTo(next) == target))
                next = next->nextInFocusChain();
            if (next && next != target)
                next->setFocus(Qt::TabFocusReason);
        });
        return true; // consumed: no line break, no beep
    }
};

} // namespace

void enterMovesFocus(QWidget* widget) {
    // Created once, without a parent, and shared by every widget passed in.
    static EnterFilter* filter = nullptr;
    if (!filter)
        filter = new EnterFilter(nullptr);
    widget->installEventFilter(filter);
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
        combo->lineEdit()->installEventFilter(filter);
}

} // namespace zarvik
