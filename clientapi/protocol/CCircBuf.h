// CCircBuf: a byte ring buffer. The used size is write - read, or write +
// capacity - read once the write position has wrapped; a write never lets
// the write position reach the read position, so it holds at most
// capacity - 1 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CCircBuf {
 public:
  explicit CCircBuf(std::size_t capacity) : m_nCapacity(capacity) {}

  CCircBuf(const CCircBuf&) = delete;
  CCircBuf& operator=(const CCircBuf&) = delete;

  // Allocates the block once; false (and no block) when it cannot.
  bool Init();
  // Releases the block; the ring is empty afterwards.
  void Free();

  std::size_t GetCapacity() const { return m_nCapacity; }
  std::size_t GetUsed() const;
  // What a write can take now: capacity - 1 - used (0 without a block).
  std::size_t GetFree() const;

  // All or nothing; false when the bytes do not fit or no block exists. A
  // write of 0 bytes succeeds.
  bool Write(const void* data, std::size_t n);
  // Copies n bytes without consuming them; false when fewer are held.
  bool Peek(void* data, std::size_t n) const;
  // As Peek, then consumes them.
  bool Read(void* data, std::size_t n);

 private:
  std::size_t m_nCapacity;
  std::size_t m_nWrite = 0;
  std::size_t m_nRead = 0;
  std::unique_ptr<std::uint8_t[]> m_pBlock;
};
