// Trace lines of the views, formatted with the C conventions (locale
// ignored) and written to standard output.
#pragma once

#include <cstdio>

#include "StringTable.h"
#include "Text.h"

template <typename... Args>
void ViewTrace(const wchar_t* format, const Args&... args) {
  std::fputs(platform::WideToUtf8(platform::FormatMessage(format, args...)).c_str(), stdout);
}
