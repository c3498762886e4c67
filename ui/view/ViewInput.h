// The input codes that the views receive: the key flags of mouse messages
// (with their translation from Qt's buttons and modifiers) and the
// virtual-key codes of the keys the views handle.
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

// Virtual-key codes.
enum VirtualKey : unsigned {
  vkReturn = 13,
  vkShift = 16,
  vkControl = 17,
  vkEscape = 27,
  vkSpace = 32,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
};

// The key flags of buttons held and keyboard modifiers.
unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

}  // namespace view_input
