/*
 * Translates between Qt key codes and Windows virtual-key codes through one ordered table of runs,
 * searched linearly for the first match in both directions. Order decides ambiguous keys.
 * Qt::Key_0 with KeypadModifier matches the keypad run and gives 0x60, and without the modifier it
 * falls through to the digit run and gives 0x30. In reverse, a virtual key that several rows share
 * resolves to the first row listed: 0xBA gives Key_Semicolon, never Key_Colon, and '1' gives Key_1
 * from the digit run, never Key_Exclam.
 */
#include "KeyCodes.h"

#include <array>

namespace ui {

namespace {

// A run of `count` consecutive Qt keys from `qtKey` and virtual keys from
// `virtualKey`; `keypad` runs match only keys of the number pad.
struct KeyRun {
  // First Qt key of the run; the key at offset n maps to virtualKey + n.
  int qtKey;
  std::uint32_t virtualKey;
  // Both Qt and virtual codes must be consecutive over all `count` keys for the offset mapping to
  // hold.
  int count;
  // A keypad run is matched from Qt only with KeypadModifier, and the reverse lookup reports it as
  // a pad key.
  bool keypad;
};

// Keys of the number pad come first so that they win for their codes; the
// shifted digits of the US layout give the digit's code, as Windows does.
constexpr std::array kKeyTable = {
    KeyRun{Qt::Key_0, 0x60, 10, true},            KeyRun{Qt::Key_Asterisk, 0x6A, 1, true},
    KeyRun{Qt::Key_Plus, 0x6B, 1, true},          KeyRun{Qt::Key_Minus, 0x6D, 1, true},
    KeyRun{Qt::Key_Period, 0x6E, 1, true},        KeyRun{Qt::Key_Slash, 0x6F, 1, true},
    KeyRun{Qt::Key_Backspace, VK_BACK, 1, false},
    KeyRun{Qt::Key_Tab, VK_TAB, 1, false},        KeyRun{Qt::Key_Backtab, VK_TAB, 1, false},
    KeyRun{Qt::Key_Return, VK_RETURN, 1, false},  KeyRun{Qt::Key_Enter, VK_RETURN, 1, false},
    KeyRun{Qt::Key_Shift, VK_SHIFT, 1, false},    KeyRun{Qt::Key_Control, VK_CONTROL, 1, false},
    KeyRun{Qt::Key_Alt, VK_MENU, 1, false},       KeyRun{Qt::Key_Pause, 0x13, 1, false},
    KeyRun{Qt::Key_CapsLock, 0x14, 1, false},     KeyRun{Qt::Key_Escape, VK_ESCAPE, 1, false},
    KeyRun{Qt::Key_Space, VK_SPACE, 1, false},    KeyRun{Qt::Key_PageUp, VK_PRIOR, 1, false},
    KeyRun{Qt::Key_PageDown, VK_NEXT, 1, false},  KeyRun{Qt::Key_End, VK_END, 1, false},
    KeyRun{Qt::Key_Home, VK_HOME, 1, false},      KeyRun{Qt::Key_Left, VK_LEFT, 1, false},
    KeyRun{Qt::Key_Up, VK_UP, 1, false},          KeyRun{Qt::Key_Right, VK_RIGHT, 1, false},
    KeyRun{Qt::Key_Down, VK_DOWN, 1, false},      KeyRun{Qt::Key_Print, 0x2C, 1, false},
    KeyRun{Qt::Key_Insert, VK_INSERT, 1, false},  KeyRun{Qt::Key_Delete, VK_DELETE, 1, false},
    KeyRun{Qt::Key_0, 0x30, 10, false},           KeyRun{Qt::Key_A, 0x41, 26, false},
    KeyRun{Qt::Key_Meta, 0x5B, 1, false},         KeyRun{Qt::Key_Menu, 0x5D, 1, false},
    KeyRun{Qt::Key_F1, VK_F1, 24, false},         KeyRun{Qt::Key_NumLock, 0x90, 1, false},
    KeyRun{Qt::Key_ScrollLock, 0x91, 1, false},   KeyRun{Qt::Key_Semicolon, 0xBA, 1, false},
    KeyRun{Qt::Key_Colon, 0xBA, 1, false},        KeyRun{Qt::Key_Equal, 0xBB, 1, false},
    KeyRun{Qt::Key_Plus, 0xBB, 1, false},         KeyRun{Qt::Key_Comma, 0xBC, 1, false},
    KeyRun{Qt::Key_Less, 0xBC, 1, false},         KeyRun{Qt::Key_Minus, 0xBD, 1, false},
    KeyRun{Qt::Key_Underscore, 0xBD, 1, false},   KeyRun{Qt::Key_Period, 0xBE, 1, false},
    KeyRun{Qt::Key_Greater, 0xBE, 1, false},      KeyRun{Qt::Key_Slash, 0xBF, 1, false},
    KeyRun{Qt::Key_Question, 0xBF, 1, false},     KeyRun{Qt::Key_QuoteLeft, 0xC0, 1, false},
    KeyRun{Qt::Key_AsciiTilde, 0xC0, 1, false},   KeyRun{Qt::Key_BracketLeft, 0xDB, 1, false},
    KeyRun{Qt::Key_BraceLeft, 0xDB, 1, false},    KeyRun{Qt::Key_Backslash, 0xDC, 1, false},
    KeyRun{Qt::Key_Bar, 0xDC, 1, false},          KeyRun{Qt::Key_BracketRight, 0xDD, 1, false},
    KeyRun{Qt::Key_BraceRight, 0xDD, 1, false},   KeyRun{Qt::Key_Apostrophe, 0xDE, 1, false},
    KeyRun{Qt::Key_QuoteDbl, 0xDE, 1, false},     KeyRun{Qt::Key_Exclam, '1', 1, false},
    KeyRun{Qt::Key_At, '2', 1, false},            KeyRun{Qt::Key_NumberSign, '3', 1, false},
    KeyRun{Qt::Key_Dollar, '4', 1, false},        KeyRun{Qt::Key_Percent, '5', 1, false},
    KeyRun{Qt::Key_AsciiCircum, '6', 1, false},   KeyRun{Qt::Key_Ampersand, '7', 1, false},
    KeyRun{Qt::Key_Asterisk, '8', 1, false},      KeyRun{Qt::Key_ParenLeft, '9', 1, false},
    KeyRun{Qt::Key_ParenRight, '0', 1, false},
};

}  // namespace

std::uint32_t VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  // A pad key that no keypad run lists, such as Enter, still matches the ordinary runs because
  // only keypad runs are skipped.
  for (const KeyRun& run : kKeyTable) {
    if (run.keypad && !keypad) continue;
    // Key_C lies 2 past Key_A, so it gives 0x41 + 2 = 0x43; Key_F5 gives VK_F1 + 4 = 0x74.
    if (qtKey >= run.qtKey && qtKey < run.qtKey + run.count)
      return run.virtualKey + static_cast<std::uint32_t>(qtKey - run.qtKey);
  }
  // 0 tells DialogWindow's filter not to offer the press.
  return 0;
}

QtKeyOf QtKeyFromVirtualKey(std::uint32_t virtualKey) {
  // The reverse search ignores modifiers, so 0x6B meets the keypad Plus run first and comes back
  // as Key_Plus with keypad set.
  for (const KeyRun& run : kKeyTable) {
    if (virtualKey >= run.virtualKey && virtualKey < run.virtualKey + static_cast<std::uint32_t>(run.count))
      return {run.qtKey + static_cast<int>(virtualKey - run.virtualKey), run.keypad};
  }
  // Key_unknown with keypad false, for example for code 0.
  return {};
}

}  // namespace ui
