// Byte builders and exception probes shared by the archive tests.
#pragma once

#include "Archive.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace archive_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Hex(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Append(Bytes a, std::string_view text) {
  a.insert(a.end(), text.begin(), text.end());
  return a;
}

// The cause of the archive exception the action throws, or none.
inline platform::ArchiveException::Cause CauseOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::ArchiveException& e) {
    return e.m_cause;
  }
  return platform::ArchiveException::none;
}

}  // namespace archive_test
