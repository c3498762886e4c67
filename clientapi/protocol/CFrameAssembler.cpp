/*
 * Takes frames out of the ring: the four length bytes are peeked and checked, and only once the
 * whole frame is held are header and payload consumed together.
 */
#include "CFrameAssembler.h"

#include "XeltoProtocol.h"

// A longer frame could never be taken, since the ring holds at most capacity - 1 bytes.
static_assert(QV_FRAME_MAX_LENGTH == QV_FRAME_RING_CAPACITY - 1, "the longest frame fills the ring");

CFrameAssembler::CFrameAssembler() : m_ring(QV_FRAME_RING_CAPACITY), m_ready(m_ring.Init()) {}

CFrameAssembler::Next CFrameAssembler::TakeFrame(std::vector<std::uint8_t>& payload, std::uint32_t& length) {
  std::uint8_t header[QV_FRAME_HEADER_SIZE];
  if (!m_ring.Peek(header, sizeof header)) return Next::NeedMore;
  length = std::uint32_t{header[0]} | std::uint32_t{header[1]} << 8 | std::uint32_t{header[2]} << 16 |
           std::uint32_t{header[3]} << 24;
  // Checked before waiting for more bytes, so a bad length is reported at once and nothing is
  // consumed.
  if (length < QV_FRAME_MIN_LENGTH || length > QV_FRAME_MAX_LENGTH) return Next::BadLength;
  if (m_ring.GetUsed() < length) return Next::NeedMore;
  payload.resize(length - QV_FRAME_HEADER_SIZE);
  m_ring.Read(header, sizeof header);
  m_ring.Read(payload.data(), payload.size());
  return Next::Frame;
}
