#pragma once

class QWidget;

namespace zarvik {

// Enter (and the keypad's Enter) in the widget moves the focus to the next control in tab
// order, as Tab does; the move is posted so that the key is handled first.
void enterMovesFocus(QWidget* widget);

} // namespace zarvik
