// The control-unit simulator fed arbitrary host bytes: the request parser
// (code-to-length table, sub-codes, counts, upload bodies) and every command
// handler behind it. The first byte picks the size of the pieces the bytes
// arrive in, so that frames and uploads are also cut across receives.
#include "ControlUnit.h"
#include "RequestTable.h"
#include "Scene.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Drops what the unit sends.
class DiscardOutput : public ecusim::UnitOutput {
 public:
  void Send(std::vector<std::uint8_t>) override {}
  void CloseAfterSending() override {}
  std::size_t Backlog() const override { return 0; }
};

// One unit for the run (its camera model is costly to sample), brought back
// to its first state before each input. Its camera sees nothing, so that
// streamed lines and images cost little.
struct Harness {
  Harness() : unit(log, 1.0, {}) {
    unit.SetImageToPlane([](double, double) { return CQV_Point(); });
    initial = unit.State();
  }

  void Restart(ecusim::Clock::time_point now) {
    unit.State() = initial;
    unit.Disk() = ecusim::VirtualDisk::Factory();
    unit.SetScene(ecusim::DemoScene());
    unit.OnConnect(now);
  }

  ecusim::RequestLog log{64};
  ecusim::ControlUnit unit;
  ecusim::UnitState initial;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  ++data;
  --size;
  ecusim::ControlUnit& unit = harness.unit;
  DiscardOutput out;
  auto now = ecusim::Clock::time_point{};
  harness.Restart(now);
  std::vector<std::uint8_t> input;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    input.insert(input.end(), data + at, data + at + n);
    unit.Receive(input, now, out);
    // Whatever the unit keeps is the start of one frame it cannot measure yet.
    if (input.size() > 6 + 4 * std::size_t(ecusim::kMaxDeadPixels)) std::abort();
  }
  // One streaming period later, whatever mode the bytes started.
  now += std::chrono::seconds(1);
  unit.Tick(now, out);
  unit.OnDisconnect();
  return 0;
}
