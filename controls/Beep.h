#pragma once

#include <functional>

namespace zarvik {

// The warning beep of refused keys; tests replace it to count beeps.
void beep();
void setBeepHook(std::function<void()> hook); // empty restores QApplication::beep

} // namespace zarvik
