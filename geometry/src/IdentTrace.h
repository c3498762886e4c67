// Trace lines of the identification, formatted with the C conventions and
// written where the geometry's other trace lines go.
#pragma once

#include "Spread.h"
#include "StringTable.h"
#include "Text.h"

namespace ident_detail {

template <typename... Args>
void Trace(const wchar_t* format, const Args&... args) {
  geometry_detail::Trace(platform::WideToUtf8(platform::FormatMessage(format, args...)));
}

}  // namespace ident_detail
