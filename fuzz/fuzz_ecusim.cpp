// The control-unit simulator fed arbitrary host bytes: the request parser
// (code-to-length table, sub-codes, counts, upload bodies) and every command
// handler behind it. The first byte: bits 0-5 pick the size of the pieces
// the bytes arrive in, so that frames and uploads are also cut across
// receives; bit 6 gives the unit its camera (the demo camera before the
// built-in scene), so that the lines and images it streams are rendered.
#include "ControlUnit.h"
#include "RequestTable.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A host that reads nothing: what the unit sends is dropped and counted as
// waiting, so that the unit's limits on what it queues hold.
class DiscardOutput : public ecusim::UnitOutput {
 public:
  void Send(std::span<const std::uint8_t> frame) override { m_backlog += frame.size(); }
  void CloseAfterSending() override {}
  std::size_t Backlog() const override { return m_backlog; }

 private:
  std::size_t m_backlog = 0;
};

// The unit as it powered up, with its camera and without one (streamed
// lines and images then cost little). The camera's model is sampled once,
// its copies share it. Each input gets a copy: whatever the host changed
// (state, disk, counter path and presets, a half-received upload) goes with
// it.
struct Harness {
  Harness() : seeing(log, 1.0, {}), blind(log, 1.0, {}) { blind.SetImageToPlane({}); }

  ecusim::RequestLog log{64};
  ecusim::ControlUnit seeing;
  ecusim::ControlUnit blind;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  if (size == 0) return 0;
  const std::size_t piece = 1 + (data[0] & 0x3F);
  const bool camera = (data[0] & 0x40) != 0;
  ++data;
  --size;
  ecusim::ControlUnit unit(camera ? harness.seeing : harness.blind);
  DiscardOutput out;
  auto now = ecusim::Clock::time_point{};
  unit.OnConnect(now);
  std::vector<std::uint8_t> input;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    input.insert(input.end(), data + at, data + at + n);
    unit.Receive(input, now, out);
    // Whatever the unit keeps is the start of one frame it cannot measure yet.
    if (input.size() > 6 + 4 * std::size_t(ecusim::kMaxDeadPixels)) std::abort();
  }
  // One streaming period later, whatever mode the bytes started (a few
  // lines' worth with the camera, whose lines are rendered).
  now += camera ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
  unit.Tick(now, out);
  unit.OnDisconnect();
  // Nothing of the input stays behind (a run that keeps memory is checked
  // for leaks again).
  harness.log.Clear();
  return 0;
}
