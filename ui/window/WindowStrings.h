// The texts of the window layer itself in the four languages: the common
// button texts of the templates and the numeric-field message.
#pragma once

#include <QString>

namespace ui {

constexpr unsigned IDS_BUTTON_OK = 61440;      // "OK"
constexpr unsigned IDS_BUTTON_CANCEL = 61441;  // "Cancel"
constexpr unsigned IDS_BUTTON_CLOSE = 61442;   // "Close"

// Registers the texts above and "%s is not a valid number" (670) in this
// deliverable's string table; later calls do nothing.
void RegisterWindowStrings();

// The text of a string id in the current language (empty for 0).
QString WindowText(unsigned id);

}  // namespace ui
