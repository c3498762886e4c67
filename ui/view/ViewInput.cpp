/*
 * Maps held buttons and Shift/Ctrl to key-flag bits, dropping other buttons and modifiers such as
 * Alt: left plus Ctrl gives 0x9.
 */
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

}  // namespace view_input
