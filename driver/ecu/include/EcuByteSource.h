// Where the link's receive buffer takes the unit's bytes from: the socket
// window (CWinsock), or bytes already in memory (EcuMemorySource), with which
// CQV_Ecu::DecodeBytes runs the decoder with no socket and no event loop.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class EcuByteSource {
 public:
  virtual ~EcuByteSource() = default;
  // True once bytes wait, within limitMs clock milliseconds.
  virtual bool WaitReadable(std::uint32_t limitMs) const = 0;
  // Moves at most length waiting bytes into buffer and answers their count;
  // 0 or less when none came.
  virtual ssize_t Receive(void* buffer, std::size_t length) = 0;
};

// Bytes that the caller keeps alive; they never wait, they are there or gone.
class EcuMemorySource final : public EcuByteSource {
 public:
  explicit EcuMemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  bool WaitReadable(std::uint32_t) const override { return !m_bytes.empty(); }
  ssize_t Receive(void* buffer, std::size_t length) override {
    const std::size_t n = std::min(length, m_bytes.size());
    if (n > 0) std::memcpy(buffer, m_bytes.data(), n);
    m_bytes = m_bytes.subspan(n);
    return static_cast<ssize_t>(n);
  }

 private:
  std::span<const std::uint8_t> m_bytes;
};
