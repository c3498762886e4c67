/*
 * Writes wide text to standard output as UTF-8, flushed immediately.
 */
#include "EcuTrace.h"

#include "Text.h"

#include <cstdio>
#include <string>

void EcuTraceText(std::wstring_view text) {
  const std::string bytes = platform::WideToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}
