// The key flags of the mouse messages that the views receive, and their
// translation from Qt's buttons and modifiers. Keys come as the virtual-key
// codes of KeyCodes.h.
#pragma once

#include <Qt>

namespace view_input {

// Key flags of a mouse message: buttons held and Shift/Ctrl.
enum KeyFlag : unsigned {
  mkLButton = 0x1,
  mkRButton = 0x2,
  mkShift = 0x4,
  mkControl = 0x8,
  mkMButton = 0x10,
};

// The key flags of buttons held and keyboard modifiers.
unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace view_input
