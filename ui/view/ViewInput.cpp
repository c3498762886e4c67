#include "ViewInput.h"

namespace view_input {

unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  unsigned flags = 0;
  if (buttons & Qt::LeftButton) flags |= mkLButton;
  if (buttons & Qt::RightButton) flags |= mkRButton;
  if (buttons & Qt::MiddleButton) flags |= mkMButton;
  if (modifiers & Qt::ShiftModifier) flags |= mkShift;
  if (modifiers & Qt::ControlModifier) flags |= mkControl;
  return flags;
}

unsigned VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Shift: return vkShift;
    case Qt::Key_Control: return vkControl;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Delete: return vkDelete;
    case Qt::Key_F4: return vkF4;
    default: return 0;
  }
}

}  // namespace view_input
