// CFrameAssembler: cuts a received byte stream into frames (XeltoProtocol.h)
// through the ring of QV_FRAME_RING_CAPACITY bytes. The owner receives at
// most Room() bytes at a time, so nothing received is ever dropped, and
// takes whole frames out; a frame whose announced length lies outside
// QV_FRAME_MIN_LENGTH..QV_FRAME_MAX_LENGTH could never be taken (or would
// hold no id), so the owner ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CCircBuf.h"

class CFrameAssembler {
 public:
  enum class Next {
    Frame,     // a whole frame was taken
    NeedMore,  // no whole frame is held yet
    BadLength  // the next frame announces a length out of range; nothing taken
  };

  CFrameAssembler();

  // False when the ring could not be allocated.
  bool IsReady() const { return m_ready; }
  // The bytes the next receive may take.
  std::size_t Room() const { return m_ring.GetFree(); }
  std::size_t Held() const { return m_ring.GetUsed(); }
  // Stores received bytes; false (nothing stored) when more than Room().
  bool Store(const void* data, std::size_t n) { return m_ring.Write(data, n); }

  // Takes the next frame's payload (its length is the frame's minus 4).
  // `length` receives the length the next frame announces once its four
  // length bytes are held.
  Next TakeFrame(std::vector<std::uint8_t>& payload, std::uint32_t& length);

 private:
  CCircBuf m_ring;
  bool m_ready;
};
