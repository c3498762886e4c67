// The bytes the unit has queued for the host, with the stall fault: a frame
// that stops halfway and stays cut until the stall is lifted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ControlUnit.h"

namespace ecusim {

class OutputQueue : public UnitOutput {
 public:
  void Send(std::span<const std::uint8_t> frame) override;
  void CloseAfterSending() override { m_closeRequested = true; }
  std::size_t Backlog() const override { return m_bytes.size() - m_sent; }

  // On: the next frame sent is held after its first half. Off: every held
  // byte may go.
  void SetStall(bool on);
  // Empties the queue for a new connection (open) or none; a stall that is
  // on is armed again.
  void Reset(bool open);

  // What may be sent now, and how much of it was.
  std::span<const std::uint8_t> Sendable() const;
  void Consumed(std::size_t count);
  // A close was asked and nothing sendable is left.
  bool ReadyToClose() const { return m_closeRequested && Sendable().empty(); }

 private:
  static constexpr std::size_t kNoHold = static_cast<std::size_t>(-1);

  std::vector<std::uint8_t> m_bytes;
  std::size_t m_sent = 0;
  std::size_t m_hold = kNoHold;
  bool m_stallOn = false;
  bool m_stallArmed = false;
  bool m_open = false;
  bool m_closeRequested = false;
};

}  // namespace ecusim
