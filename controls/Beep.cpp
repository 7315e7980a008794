/*
 * Plays the warning beep through a replaceable hook, falling back to the platform beep while no
 * hook is set.
 */
#include "controls/Beep.h"

#include <QApplication>

namespace zarvik {

namespace {
std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}
} // namespace

void beep() {
    if (hook())
        hook()();
    else
        QApplication::beep();
}

void setBeepHook(std::function<void()> h) {
    hook() = std::move(h);
}

} // namespace zarvik
