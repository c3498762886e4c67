// Traces of the control-unit link: wide texts printed on standard output
// (UTF-8), formatted with the kit's printf that ignores the C locale.
#pragma once

#include "StringTable.h"

#include <string_view>

// Prints the text as it stands (percent signs are not special).
void EcuTraceText(std::wstring_view text);

template <typename... Args>
void EcuTrace(const wchar_t* format, const Args&... args) {
  EcuTraceText(platform::FormatMessage(format, args...));
}
