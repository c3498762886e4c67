// Little-endian fields of the scan-file blocks, read from and written to
// byte buffers. Private to the scan-file sources.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little, "scan files are read in place as little-endian");

namespace scanbytes {

template <typename T>
T Load(const std::uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
void Store(std::uint8_t* bytes, T value) {
  std::memcpy(bytes, &value, sizeof value);
}

template <typename T>
void Append(std::vector<std::uint8_t>& out, T value) {
  const std::size_t at = out.size();
  out.resize(at + sizeof value);
  Store(out.data() + at, value);
}

}  // namespace scanbytes
