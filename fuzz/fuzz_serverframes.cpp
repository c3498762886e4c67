// The server's side of a connection: whatever the bytes and however they are
// cut into receives, the frame assembler takes only what its ring has room
// for and loses nothing, stops at a length out of range, and every frame it
// hands over is dispatched against the core with replies that name the
// request (or are pushed frames 37 or 105) and never exceed what a client's
// ring takes. The first byte chooses the size of the receives.
#include <fcntl.h>
#include <unistd.h>

#include <QWidget>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AppHost.h"
#include "CCommandDispatcher.h"
#include "CFrameAssembler.h"
#include "CommandRules.h"
#include "FuzzScratch.h"

namespace {

struct ServerScratch {
  ServerScratch() {
    // An empty settings store of the target's own, no display, no traces.
    ::setenv("XELTO_REGISTRY_DIR", folder.Path("").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) std::abort();
    ::close(null);
    platform::EnsureApplication();
    window = std::make_unique<QWidget>();
  }
  FuzzScratch folder{"serverframes"};
  std::unique_ptr<QWidget> window;
};

std::uint8_t g_request = 0;

void CheckSent(FrameWriter& frame) {
  const std::vector<std::uint8_t>& bytes = frame.Frame();
  if (bytes.size() < QV_FRAME_MIN_LENGTH || bytes.size() > QV_FRAME_MAX_LENGTH) std::abort();
  const std::uint8_t id = bytes[QV_FRAME_HEADER_SIZE];
  if (id != g_request && id != QV_SOCKET_CALLBACK && id != QV_SOCKET_HL_SCAN_FINISHED) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ServerScratch* scratch = new ServerScratch;  // lives to the end of the process
  static CCommandDispatcher dispatcher(scratch->window.get(), &CheckSent);
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64 * 64;
  ++data;
  --size;

  CFrameAssembler frames;
  std::vector<std::uint8_t> payload;
  std::size_t stored = 0;
  std::size_t taken = 0;
  while (true) {
    const std::size_t n = std::min({chunk, size - stored, frames.Room()});
    if (n > 0 && !frames.Store(data + stored, n)) std::abort();
    stored += n;
    std::uint32_t length = 0;
    CFrameAssembler::Next next;
    while ((next = frames.TakeFrame(payload, length)) == CFrameAssembler::Next::Frame) {
      if (payload.size() + QV_FRAME_HEADER_SIZE != length || payload.empty()) std::abort();
      taken += length;
      g_request = payload[0];
      // Nobody is at the screen to close a modal window.
      if (!WaitsForAPerson(payload[0])) dispatcher.ExecuteCommand(payload.data(), payload.size());
    }
    if (taken + frames.Held() != stored) std::abort();
    if (next == CFrameAssembler::Next::BadLength) {
      if (length >= QV_FRAME_MIN_LENGTH && length <= QV_FRAME_MAX_LENGTH) std::abort();
      break;
    }
    if (stored == size) break;
    // A ring too full for another byte holds a frame it could not take.
    if (frames.Room() == 0) std::abort();
  }
  return 0;
}
