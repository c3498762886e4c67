// Windows virtual-key codes, the key numbers the kit's windows and the host
// exchange (WM_KEYDOWN of the views, client message 15 of the video
// window), and their map from and to Qt keys in one table (KeyCodes.cpp).
#pragma once

#include <Qt>

#include <cstdint>

namespace ui {

constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_RETURN = 0x0D;
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
constexpr std::uint32_t VK_MENU = 0x12;  // Alt
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_SPACE = 0x20;
constexpr std::uint32_t VK_PRIOR = 0x21;  // Page Up
constexpr std::uint32_t VK_NEXT = 0x22;   // Page Down
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_NUMPAD0 = 0x60;
constexpr std::uint32_t VK_ADD = 0x6B;
constexpr std::uint32_t VK_SUBTRACT = 0x6D;
constexpr std::uint32_t VK_F1 = 0x70;
constexpr std::uint32_t VK_F4 = 0x73;
constexpr std::uint32_t VK_F12 = 0x7B;
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).

// The virtual-key code of a Qt key; keys of the number pad (KeypadModifier)
// give the pad's codes. 0 for a key without a code.
std::uint32_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The Qt key of a virtual-key code, and whether it sits on the number pad;
// Qt::Key_unknown for a code without a key.
struct QtKeyOf {
  int key = Qt::Key_unknown;
  bool keypad = false;
};
QtKeyOf QtKeyFromVirtualKey(std::uint32_t virtualKey);

}  // namespace ui
