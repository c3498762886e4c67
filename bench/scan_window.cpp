// The scanning window at work: the host thread's CPU time over the wall time
// while 60 lines a second of 480 points arrive through the scan command's
// line callback (the host answering each message 31 with a pose that moved
// past the pitch), each drawn at once into both lists of the window's view
// by Mesa's software renderer and shown by the event loop. Beside it, the
// bare form of the same cadence: per line, the same points (the kit's own
// lines, as ready float arrays) drawn as the view draws them, with its
// transform, into the view's own context and framebuffer, once for each
// list, the line before in red and the new one in white, and one read-back
// of the frame, as the view reads one per paint. Both sides first run a
// second of lines unmeasured (the renderer compiles its shaders once per
// process), then sleep to the next 1/60 s and let the event loop run, as a
// host does. Goal: under 5 % of one core.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <time.h>

#include <QApplication>
#include <QDialog>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AppHost.h"
#include "CQVAcquisitionEngine.h"
#include "CQV_CalibQD.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogScanning.h"
#include "CQV_DialogViewPositioning.h"
#include "ClientCallback.h"
#include "ConfigSettings.h"
#include "DemoCalibration.h"
#include "Files.h"
#include "PrivateSettingsStore.h"
#include "PrivateTempFolder.h"
#include "QuietStdout.h"
#include "SideBySide.h"
#include "Text.h"

namespace {

constexpr int kLinesPerSecond = 60;
constexpr int kPoints = 480;
constexpr int kWarmUpLines = 60;
constexpr int kMeasuredLines = 180;
constexpr double kGoalPercent = 5.0;

std::int64_t Nanoseconds(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A line of the demo camera: one spot in every row, at column 320.
std::vector<std::uint16_t> LineWords() {
  std::vector<std::uint16_t> words = {1, std::uint16_t(320 * 32), 0};
  for (int row = 1; row < kPoints; ++row) words.push_back(std::uint16_t(0x8000 | 320 * 32));
  words.push_back(0);
  return words;
}

double g_z = 0.0;  // the pose of the next line: 0.5 mm further each time

void AnswerPose(std::uint32_t code, void*, std::uint32_t) {
  if (code != QV_MSG_POSE_NEEDED) return;
  const double pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, g_z, 1};
  g_z += 0.5;
  AcquisitionEngine().SetMachinePosition(CQV_Matrix(pose), 0);
}

struct Window {
  PrivateSettingsStore store;
  std::unique_ptr<CQV_CmdScan> command;
  CQV_DialogScanning* window = nullptr;
  std::string error;

  Window() {
    ::setenv("LP_NUM_THREADS", "0", 0);
    platform::EnsureApplication();
    SetConfigSettingsDefaults(*GetConfigSettings());
    const std::vector<std::uint8_t> calibration = DemoCalibrationFile();
    const platform::PrivateTempFolder folder("xelto_bench_scan");
    const std::string path = platform::JoinPath(folder.Path(), "demo.cal");
    if (!platform::WriteFileAtomically(path, calibration.data(), calibration.size(), &error) ||
        !GlobalCalibQD().Read(platform::Utf8ToWide(path), false)) {
      error = "the demo calibration does not load";
      return;
    }
    CQVAcquisitionEngine& engine = AcquisitionEngine();
    engine.m_nMachineType = 10;
    engine.Queues().CreateMutexes();
    command = std::make_unique<CQV_CmdScan>();
    const synthetic::QuietStdout quiet;
    command->Execute({});
    window = command->GetScanningWindow();
    if (window == nullptr || window->GetView() == nullptr || window->GetView()->GetGL() == nullptr) {
      error = "the scanning window has no view";
      return;
    }
    window->GetWindow()->show();
    window->Record();  // no driver: nothing streams but the lines given here
    SetClientCallback(&AnswerPose);
  }
};

// Runs `line` kWarmUpLines times, then kMeasuredLines times, one every
// 1/60 s with the event loop between; answers the thread's CPU share of the
// wall time of the measured lines. `line` gets the line's number.
template <typename Line>
double CpuShareAt60(Line&& line) {
  const auto period = std::chrono::nanoseconds(1000000000 / kLinesPerSecond);
  auto next = std::chrono::steady_clock::now();
  std::int64_t wall0 = 0;
  std::int64_t cpu0 = 0;
  for (int i = 0; i < kWarmUpLines + kMeasuredLines; ++i) {
    if (i == kWarmUpLines) {
      wall0 = Nanoseconds(CLOCK_MONOTONIC);
      cpu0 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    }
    next += period;
    std::this_thread::sleep_until(next);
    line(i);
    QApplication::processEvents();
  }
  return double(Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) / double(Nanoseconds(CLOCK_MONOTONIC) - wall0);
}

// The float triples of every line the kit drew into list 0, in order.
std::vector<std::vector<float>> DrawnLines(CQV_DialogViewPositioning& view) {
  std::vector<std::vector<float>> lines;
  for (int i = 0; i < view.GetStripeCount(0); ++i) {
    const CQV_ListPoint& points = view.GetStripe(0, i)->m_points;
    std::vector<float>& xyz = lines.emplace_back();
    for (int k = 0; k < points.GetSize(); ++k) {
      const CQV_Point& p = points[k];
      xyz.insert(xyz.end(), {float(p.x), float(p.y), float(p.z)});
    }
  }
  return lines;
}

void DrawPoints(const std::vector<float>& xyz, const float color[3]) {
  glColor3fv(color);
  glVertexPointer(3, GL_FLOAT, 0, xyz.data());
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(xyz.size() / 3));
}

// The bare drawing of line `i` as the view draws it when the line goes into
// list 0 and then list 1: each time the depth cleared, the line drawn before
// in red and the new one in white; then one read-back of the frame.
void DrawBare(CQV_GL& gl, const std::vector<std::vector<float>>& lines, int i, std::vector<unsigned char>& pixels,
              int width, int height) {
  static const float kRed[3] = {1.0f, 0.0f, 0.0f};
  static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
  const std::vector<float>& line = lines[static_cast<std::size_t>(i)];
  const std::vector<float>& before = lines[static_cast<std::size_t>(i > 0 ? i - 1 : 0)];
  gl.MakeCurrent();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixd(gl.GetLastModelView().GetElements());
  glDisable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (const std::vector<float>* red : {&before, &line}) {
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawPoints(*red, kRed);
    DrawPoints(line, kWhite);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glEnable(GL_LIGHTING);
  glPopMatrix();
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
  benchmark::DoNotOptimize(pixels.data());
}

void BM_ScanWindowHostThreadAt60LinesPerSecond(benchmark::State& state) {
  static Window scan;
  if (!scan.error.empty()) {
    state.SkipWithError(scan.error.c_str());
    return;
  }
  const std::vector<std::uint16_t> words = LineWords();
  CQV_DialogViewPositioning& view = *scan.window->GetView();
  const int width = view.width();
  const int height = view.height();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  double kit = 0.0;
  double bare = 0.0;
  int stripes = 0;
  for (auto _ : state) {
    const synthetic::QuietStdout quiet;
    const int first = view.GetStripeCount(0);
    kit = CpuShareAt60([&](int) {
      CQV_CmdScan::ScanSensorCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
    });
    stripes = view.GetStripeCount(0) - first;
    const std::vector<std::vector<float>> lines = DrawnLines(view);
    if (static_cast<int>(lines.size()) < first + kWarmUpLines + kMeasuredLines) {
      state.SkipWithError("the kit drew fewer lines than it was given");
      return;
    }
    bare = CpuShareAt60([&](int i) { DrawBare(*view.GetGL(), lines, first + i, pixels, width, height); });
  }
  const double kitPercent = 100.0 * kit;
  const double barePercent = 100.0 * bare;
  state.counters["cpu_share_percent"] = kitPercent;
  state.counters["bare_cpu_share_percent"] = barePercent;
  state.counters["stripes"] = stripes;
  state.SetLabel("kit " + bench::Fixed(kitPercent, 2) + " % of a core | bare " + bench::Fixed(barePercent, 2) +
                 " % of a core | ratio " + bench::Fixed(barePercent > 0.0 ? kit / bare : 0.0, 3) + " | goal <= " +
                 bench::Fixed(kGoalPercent, 2) + " % | " + (kitPercent <= kGoalPercent ? "met" : "not met"));
}
BENCHMARK(BM_ScanWindowHostThreadAt60LinesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
