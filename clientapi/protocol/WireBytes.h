// Little-endian values of the client/server frames (XeltoProtocol.h):
// FrameWriter builds one whole frame, its length in front; WireReader reads
// the values of a payload at their offsets, refusing any read past its end.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "XeltoProtocol.h"

// Records and values go to and from the wire by their bytes.
static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

class FrameWriter {
 public:
  // A frame whose payload starts with the id.
  explicit FrameWriter(std::uint8_t id, std::size_t payloadReserve = 16) {
    m_bytes.reserve(QV_FRAME_HEADER_SIZE + payloadReserve);
    m_bytes.resize(QV_FRAME_HEADER_SIZE);
    m_bytes.push_back(id);
  }

  FrameWriter& U8(std::uint8_t value) { return Bytes(&value, 1); }
  FrameWriter& U16(std::uint16_t value) { return Bytes(&value, 2); }
  FrameWriter& U32(std::uint32_t value) { return Bytes(&value, 4); }
  FrameWriter& F32(float value) { return Bytes(&value, 4); }
  FrameWriter& F64(double value) { return Bytes(&value, 8); }
  FrameWriter& Doubles(const double* values, std::size_t count) { return Bytes(values, 8 * count); }
  // The text and its terminating NUL.
  FrameWriter& Text(std::string_view text) {
    Bytes(text.data(), text.size());
    return U8(0);
  }
  FrameWriter& Bytes(const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return *this;
  }

  std::size_t PayloadSize() const { return m_bytes.size() - QV_FRAME_HEADER_SIZE; }
  const std::uint8_t* Payload() const { return m_bytes.data() + QV_FRAME_HEADER_SIZE; }
  // The whole frame, its total length written in front.
  const std::vector<std::uint8_t>& Frame() {
    const auto length = static_cast<std::uint32_t>(m_bytes.size());
    std::memcpy(m_bytes.data(), &length, 4);
    return m_bytes;
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

class WireReader {
 public:
  WireReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

  std::size_t Size() const { return m_size; }
  const std::uint8_t* Data() const { return m_data; }

  std::uint8_t U8(std::size_t offset) const { return Value<std::uint8_t>(offset); }
  std::uint16_t U16(std::size_t offset) const { return Value<std::uint16_t>(offset); }
  std::uint32_t U32(std::size_t offset) const { return Value<std::uint32_t>(offset); }
  float F32(std::size_t offset) const { return Value<float>(offset); }
  double F64(std::size_t offset) const { return Value<double>(offset); }
  // A bool of the wire: true only for 1.
  bool Bool(std::size_t offset) const { return U8(offset) == 1; }
  void Copy(std::size_t offset, void* out, std::size_t n) const {
    Check(offset, n);
    if (n != 0) std::memcpy(out, m_data + offset, n);
  }
  // The NUL-terminated text starting at the offset; the NUL must lie inside.
  std::string_view Text(std::size_t offset) const {
    Check(offset, 0);
    const void* end = std::memchr(m_data + offset, 0, m_size - offset);
    if (end == nullptr) throw std::out_of_range("unterminated text in a frame");
    return std::string_view(reinterpret_cast<const char*>(m_data + offset),
                            static_cast<const std::uint8_t*>(end) - (m_data + offset));
  }

 private:
  template <typename T>
  T Value(std::size_t offset) const {
    T value;
    Copy(offset, &value, sizeof value);
    return value;
  }
  void Check(std::size_t offset, std::size_t n) const {
    if (offset > m_size || n > m_size - offset) throw std::out_of_range("read past the end of a frame");
  }

  const std::uint8_t* m_data;
  std::size_t m_size;
};
