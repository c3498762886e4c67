// The map between Qt keys and the Windows virtual-key codes of client
// message 15 and the views' key messages.
#include "KeyCodes.h"

#include <gtest/gtest.h>

namespace {

// One expected mapping: a Qt key with its modifiers and the code VirtualKeyFromQt must return for
// them, where 0 means the key has no code.
struct KeyCase {
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  std::uint32_t virtualKey;
};

// Letters and digits come out as their ASCII codes whatever Shift does, and the keypad modifier
// turns digits, plus, minus and Enter into their keypad codes. A shifted symbol maps to the key
// that types it: Shift with '!' gives '1'. Keys without a code, such as Key_unknown or Key_Eacute,
// give 0.
TEST(KeyCodes, QtKeysMapToTheirVirtualKeys) {
  const KeyCase cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'A'},
      {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
      {Qt::Key_0, Qt::NoModifier, '0'},
      {Qt::Key_9, Qt::NoModifier, '9'},
      {Qt::Key_0, Qt::KeypadModifier, ui::VK_NUMPAD0},
      {Qt::Key_7, Qt::KeypadModifier, 0x67},
      {Qt::Key_Plus, Qt::KeypadModifier, ui::VK_ADD},
      {Qt::Key_Minus, Qt::KeypadModifier, ui::VK_SUBTRACT},
      {Qt::Key_Minus, Qt::NoModifier, 0xBD},
      {Qt::Key_Enter, Qt::KeypadModifier, ui::VK_RETURN},
      {Qt::Key_Return, Qt::NoModifier, ui::VK_RETURN},
      {Qt::Key_Delete, Qt::NoModifier, ui::VK_DELETE},
      {Qt::Key_F1, Qt::NoModifier, ui::VK_F1},
      {Qt::Key_F4, Qt::NoModifier, ui::VK_F4},
      {Qt::Key_F24, Qt::NoModifier, 0x87},
      {Qt::Key_Up, Qt::NoModifier, ui::VK_UP},
      {Qt::Key_Down, Qt::NoModifier, ui::VK_DOWN},
      {Qt::Key_Left, Qt::NoModifier, ui::VK_LEFT},
      {Qt::Key_Right, Qt::NoModifier, ui::VK_RIGHT},
      {Qt::Key_PageUp, Qt::NoModifier, ui::VK_PRIOR},
      {Qt::Key_Escape, Qt::NoModifier, ui::VK_ESCAPE},
      {Qt::Key_Space, Qt::NoModifier, ui::VK_SPACE},
      {Qt::Key_Shift, Qt::ShiftModifier, ui::VK_SHIFT},
      {Qt::Key_Control, Qt::ControlModifier, ui::VK_CONTROL},
      {Qt::Key_Alt, Qt::AltModifier, ui::VK_MENU},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'},
      {Qt::Key_Semicolon, Qt::NoModifier, 0xBA},
      {Qt::Key_unknown, Qt::NoModifier, 0},
      {Qt::Key_Eacute, Qt::NoModifier, 0},
  };
  // The Qt key is printed in hex on failure, so a wrong case can be found in the table.
  for (const KeyCase& c : cases)
    EXPECT_EQ(ui::VirtualKeyFromQt(c.qtKey, c.modifiers), c.virtualKey) << std::hex << c.qtKey;
}

// The reverse map yields one Qt key per code, plus a keypad flag. For example, VK_NUMPAD0 + 5
// gives Key_5 with the flag set, while '5' gives Key_5 without it. A code with no key yields
// Key_unknown.
TEST(KeyCodes, VirtualKeysMapBackToOneQtKey) {
  const struct {
    std::uint32_t virtualKey;
    int qtKey;
    bool keypad;
  } cases[] = {
      {'A', Qt::Key_A, false},        {'5', Qt::Key_5, false},
      {ui::VK_NUMPAD0 + 5, Qt::Key_5, true},
      {ui::VK_RETURN, Qt::Key_Return, false}, {ui::VK_DELETE, Qt::Key_Delete, false},
      {ui::VK_F4, Qt::Key_F4, false}, {0xBB, Qt::Key_Equal, false},
      {0xFF, Qt::Key_unknown, false},
  };
  for (const auto& c : cases) {
    const ui::QtKeyOf key = ui::QtKeyFromVirtualKey(c.virtualKey);
    EXPECT_EQ(key.key, c.qtKey) << std::hex << c.virtualKey;
    EXPECT_EQ(key.keypad, c.keypad) << std::hex << c.virtualKey;
  }
  // Every code a key maps to leads back to a key that maps to the same code.
  for (std::uint32_t vk = 1; vk < 0x100; ++vk) {
    const ui::QtKeyOf key = ui::QtKeyFromVirtualKey(vk);
    // Codes with no key are skipped, so the round trip covers only the codes the reverse map
    // knows.
    if (key.key == Qt::Key_unknown) continue;
    // The keypad flag is turned back into KeypadModifier, so numpad codes must come back as numpad
    // codes and not as digit codes.
    EXPECT_EQ(ui::VirtualKeyFromQt(key.key, key.keypad ? Qt::KeypadModifier : Qt::NoModifier), vk) << std::hex << vk;
  }
}

}  // namespace
