// The server's side of a connection: whatever the bytes and however they are
// cut into receives, the frame assembler takes only what its ring has room
// for and loses nothing, stops at a length out of range, and every frame it
// hands over is dispatched against the core with replies that name the
// request (or are pushed frames 37 or 105) and never exceed what a client's
// ring takes.
//
// The core runs as the server runs it, with a scanner driver bound: the
// scripted test driver (bin/QVAcqDrv.so), a settings store naming it and a
// counter machine (X, Y, Z on counters 1, 2, 3), and a hardware folder holding
// a scanner calibration ("test.cal", a small window) and the machine file.
// Each input starts with the core ended, the settings store as it was set up
// and the driver's answers reset, so that frames initialise, acquire and
// calibrate from the same start every time. As in the server's loop, the
// events a frame posts (the scanning window's Record and Pause) run before the
// next frame.
//
// The first byte: bits 0-5 choose the size of the receives; bit 6 has the
// driver deliver a laser line after each frame the core bound it for, bit 7
// gives that line the unit's counters (otherwise the host gives the pose).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AcquisitionTestSupport.h"
#include "AppHost.h"
#include "CCommandDispatcher.h"
#include "CFrameAssembler.h"
#include "CommandRules.h"
#include "CounterMachine.h"
#include "DynamicLibrary.h"
#include "FuzzScratch.h"
#include "ScriptedDriverScript.h"
#include "TempRegistry.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The test calibration's mapping over a window of rows 100 to 299 and
// columns 80 to 119: a grid of 200 rows and 40 columns, small enough to read
// at every initialisation. The grid is addressed from row 0 and column 0, so
// the delivered line's points lie in rows 120 to 140 and columns 20 to 30.
std::vector<std::uint8_t> CalibrationBytes() {
  std::vector<std::uint8_t> out = {'C', 'A', 'L', '1'};
  for (std::int32_t v : {3, 4711, 100, 299, 80, 119, 1}) acqtest::PutInt(out, v);
  out.insert(out.end(), 200 * 40, 1);
  for (double q : {-32.0, 0.0, 0.1, 10.0, 0.05, 0.0, 0.0, 0.0}) acqtest::PutDouble(out, q);
  return out;
}

// Removed when the process ends; the core, the driver and the window live
// on to the end (nothing unloads them before the core's own exit).
const FuzzScratch g_scratch("serverframes");

struct Server {
  Server() {
    // A settings store of the target's own, no display, no traces.
    ::setenv("XELTO_REGISTRY_DIR", g_scratch.Path("settings").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) std::abort();
    ::close(null);
    const std::filesystem::path hardware = g_scratch.Path("hardware");
    acqtest::WriteBytes(hardware / "Calibration" / "test.cal", CalibrationBytes());
    const platform::Registry user(platform::RegistryHive::CurrentUser);
    Check(user.WriteString(kUserConfig, L"Sensor", L"AcqDrv"));
    Check(user.WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(hardware.string())));
    SaveCounterMachine(user);
    settingsFile = user.FilePath().string();
    std::ifstream in(settingsFile, std::ios::binary);
    settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Check(!settings.empty());
    void* plugin = ::dlopen((platform::ExecutableFolder() / "QVAcqDrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    Check(plugin != nullptr);
    auto control = reinterpret_cast<ScriptedDriverControlFunction>(::dlsym(plugin, kScriptedDriverControl));
    Check(control != nullptr);
    script = control();
    platform::EnsureApplication();
    window = std::make_unique<QWidget>();
    video = std::make_unique<QWidget>();
  }

  // The machine of the high-level start: axes X, Y, Z on counters 1, 2, 3.
  static void SaveCounterMachine(const platform::Registry& user) {
    Check(SaveXyzCounterMachine(L"machine.par"));
    Check(user.WriteString(kUserConfig, L"CurrentMachine", L"machine.par"));
  }

  // The driver's answers as a scanner with counters gives them, and the core
  // ended (a driver binding a failed initialisation left goes with it).
  void Restart() {
    *script = ScriptedDriverScript{};
    script->features = {"HasCounter", "SwitchOffSensor", "SensorState", "SynchronousAcquisition", "HasCalibration"};
    script->calibrationFiles = {"test.cal"};
    script->currentCalibration = "test.cal";
    script->videoWindow = video.get();  // the driver's video window is a real one
    QV_EndXELTO(0);
    QV_SetApplicationHwnd(nullptr);
    lines = 0;
    FuzzScratch::WriteFile(settingsFile, settings.data(), settings.size());
  }

  // A line of three points, as the unit sends it while acquiring; with the
  // counters, each line 1.5 mm further along X than the one before (the
  // scanning window draws a line only once the machine has moved).
  void DeliverLine(bool withCounters) {
    if (!script->lineCallback) return;
    static const std::vector<std::uint16_t> words = acqtest::LineWords({{120, 640}, {121, 672}, {140, 960}});
    // The driver's line record: six counter values, then the status byte (0).
    const double counters[7] = {10.0 + 1.5 * lines++, -20.0, 30.0, 0.5, 0.0, 0.0, 0.0};
    script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), withCounters ? counters : nullptr);
  }

  std::string settingsFile;
  std::vector<std::uint8_t> settings;  // the store as set up
  ScriptedDriverScript* script = nullptr;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<QWidget> video;
  int lines = 0;  // delivered since the input began
};

std::uint8_t g_request = 0;

void CheckSent(FrameWriter& frame) {
  const std::vector<std::uint8_t>& bytes = frame.Frame();
  Check(bytes.size() >= QV_FRAME_MIN_LENGTH && bytes.size() <= QV_FRAME_MAX_LENGTH);
  const std::uint8_t id = bytes[QV_FRAME_HEADER_SIZE];
  Check(id == g_request || id == QV_SOCKET_CALLBACK || id == QV_SOCKET_HL_SCAN_FINISHED);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Server* server = new Server;  // lives to the end of the process
  if (size == 0) return 0;
  const std::size_t chunk = 1 + (data[0] & 0x3F) * 64;
  const bool lines = (data[0] & 0x40) != 0;
  const bool counters = (data[0] & 0x80) != 0;
  ++data;
  --size;
  server->Restart();
  CCommandDispatcher dispatcher(server->window.get(), &CheckSent);

  CFrameAssembler frames;
  std::vector<std::uint8_t> payload;
  std::size_t stored = 0;
  std::size_t taken = 0;
  while (true) {
    const std::size_t n = std::min({chunk, size - stored, frames.Room()});
    if (n > 0) Check(frames.Store(data + stored, n));
    stored += n;
    std::uint32_t length = 0;
    CFrameAssembler::Next next;
    while ((next = frames.TakeFrame(payload, length)) == CFrameAssembler::Next::Frame) {
      Check(payload.size() + QV_FRAME_HEADER_SIZE == length && !payload.empty());
      taken += length;
      g_request = payload[0];
      // Nobody is at the screen to close a modal window.
      if (WaitsForAPerson(payload[0])) continue;
      dispatcher.ExecuteCommand(payload.data(), payload.size());
      QCoreApplication::processEvents();
      if (!lines) continue;
      server->DeliverLine(counters);
      QCoreApplication::processEvents();
    }
    Check(taken + frames.Held() == stored);
    if (next == CFrameAssembler::Next::BadLength) {
      Check(length < QV_FRAME_MIN_LENGTH || length > QV_FRAME_MAX_LENGTH);
      break;
    }
    if (stored == size) break;
    // A ring too full for another byte holds a frame it could not take.
    Check(frames.Room() != 0);
  }
  return 0;
}
