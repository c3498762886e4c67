/*
 * Shows message boxes under a caption fixed at compile time by the driver-build macro.
 */
#include "Prompt.h"

namespace ui {

std::wstring PromptCaption() {
#ifdef XELTO_DRIVER_BUILD
  return L"QVTDV";
#else
  return L"XeltoCore";
#endif
}

int ShowPrompt(QWidget* owner, std::wstring_view text, unsigned flags) {
  return platform::ShowMessageBox(text, PromptCaption(), flags, owner);
}

}  // namespace ui
