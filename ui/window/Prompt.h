// The prompt service: message boxes whose texts come from the deliverable's
// string table by id, formatted with their arguments, shown through the
// platform's message-box service (MessageBox.h: a window on a screen, the
// headless answer otherwise, the scripted responder in tests).
#pragma once

#include "MessageBox.h"
#include "StringTable.h"

#include <string>
#include <string_view>

class QWidget;

namespace ui {

// The caption of this deliverable's boxes: "XeltoCore" in the core's build,
// "QVTDV" in the scanner driver's.
std::wstring PromptCaption();

// Shows a box with the text, owned by `owner` (may be null); answers the
// button chosen (platform::IDOK...).
int ShowPrompt(QWidget* owner, std::wstring_view text, unsigned flags = platform::MB_OK);

// Shows the text of `stringId`, its placeholders filled with the arguments.
template <typename... Args>
int Prompt(QWidget* owner, unsigned stringId, unsigned flags, const Args&... args) {
  return ShowPrompt(owner, platform::FormatMessage(platform::LoadString(stringId), args...), flags);
}

}  // namespace ui
