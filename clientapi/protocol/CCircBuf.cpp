/*
 * Implements the byte ring: writes and peeks split at the block's end into two copies, and
 * positions advance modulo the capacity. Init must succeed before Write or Peek can move any byte,
 * and Free returns the ring to having no block.
 */
#include "CCircBuf.h"

#include <algorithm>
#include <cstring>
#include <new>

bool CCircBuf::Init() {
  if (m_pBlock) return true;
  if (m_nCapacity == 0) return false;
  // The nothrow form leaves no block on a failed allocation, so Init returns false instead of
  // throwing.
  m_pBlock.reset(new (std::nothrow) std::uint8_t[m_nCapacity]);
  m_nWrite = m_nRead = 0;
  return m_pBlock != nullptr;
}

void CCircBuf::Free() {
  m_pBlock.reset();
  m_nWrite = m_nRead = 0;
}

std::size_t CCircBuf::GetUsed() const {
  return m_nWrite >= m_nRead ? m_nWrite - m_nRead : m_nWrite + m_nCapacity - m_nRead;
}

// One slot stays empty so that equal positions always mean an empty ring.
std::size_t CCircBuf::GetFree() const { return m_pBlock ? m_nCapacity - 1 - GetUsed() : 0; }

bool CCircBuf::Write(const void* data, std::size_t n) {
  if (n == 0) return true;
  if (!m_pBlock || n > GetFree()) return false;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // With capacity 10, write position 8 and n 5, 2 bytes go to 8..9, the other 3 to 0..2, and the
  // write position ends at 3.
  const std::size_t first = std::min(n, m_nCapacity - m_nWrite);
  std::memcpy(m_pBlock.get() + m_nWrite, bytes, first);
  std::memcpy(m_pBlock.get(), bytes + first, n - first);
  m_nWrite = (m_nWrite + n) % m_nCapacity;
  return true;
}

bool CCircBuf::Peek(void* data, std::size_t n) const {
  if (n == 0) return true;
  if (!m_pBlock || n > GetUsed()) return false;
  auto* bytes = static_cast<std::uint8_t*>(data);
  const std::size_t first = std::min(n, m_nCapacity - m_nRead);
  std::memcpy(bytes, m_pBlock.get() + m_nRead, first);
  std::memcpy(bytes + first, m_pBlock.get(), n - first);
  return true;
}

bool CCircBuf::Read(void* data, std::size_t n) {
  if (!Peek(data, n)) return false;
  m_nRead = (m_nRead + n) % m_nCapacity;
  return true;
}
