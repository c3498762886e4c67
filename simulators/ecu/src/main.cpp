// xelto-ecusim: the control-unit simulator as a program. It prints the port
// it listens on (alone on the first line of standard output) and serves
// until it receives SIGINT or SIGTERM.
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "CQV_CalibQD.h"
#include "EcuSimulator.h"
#include "Text.h"

namespace {

constexpr const char* kUsage =
    "usage: xelto-ecusim [options]\n"
    "  --port N             port on 127.0.0.1 (0, the default: an ephemeral port)\n"
    "  --scene FILE         scene of spheres, planes and counter sweeps (default: demo scene)\n"
    "  --calibration FILE   scanner calibration (.cal) that maps image points to the laser\n"
    "                       plane (default: the demo camera)\n"
    "  --time-scale X       multiplies every streaming period (default 1)\n"
    "  --trigger-period MS  external trigger pulses every MS milliseconds\n"
    "  --release N          unit release reported (0 or 39 play an unusable unit)\n"
    "  --head-state N       head state reported (0: no scanner head)\n"
    "  --silent             never answer\n"
    "  --failure-replies    answer every request with the failure byte\n"
    "  --short-lines        send lines of 479 rows\n"
    "  --long-lines         send lines of 5001 words\n"
    "  --verbose            trace the unit's diagnostics on standard error\n"
    "  --help               this text\n";

// A value of -1 in release or headState means the option was not given, and Configure then leaves
// the state's own value in place.
struct Arguments {
  ecusim::Options options;
  std::string scenePath;
  std::string calibrationPath;
  long long triggerPeriod = 0;
  long long release = -1;
  long long headState = -1;
  bool silent = false;
  bool failureReplies = false;
  bool shortLines = false;
  bool longLines = false;
};

// Accepts only an integer within [min, max] inclusive, and leaves value untouched on any failure.
bool ParseNumber(std::string_view text, long long min, long long max, long long& value) {
  std::int64_t v = 0;
  if (!platform::ParseInt(text, v) || v < min || v > max) return false;
  value = v;
  return true;
}

// Takes an option without value; false when arg is none.
bool TakeFlag(std::string_view arg, Arguments& a) {
  if (arg == "--silent") a.silent = true;
  else if (arg == "--failure-replies") a.failureReplies = true;
  else if (arg == "--short-lines") a.shortLines = true;
  else if (arg == "--long-lines") a.longLines = true;
  else if (arg == "--verbose") a.options.trace = [](const std::string& t) { std::cerr << t << '\n'; };
  else return false;
  return true;
}

// Takes an option with its value; false when either is bad.
bool TakeValue(std::string_view arg, std::string_view value, Arguments& a) {
  long long n = 0;
  // A number that does not parse or is out of range fails its test, falls through to the final
  // else and is reported as a bad option.
  if (arg == "--scene") a.scenePath = value;
  else if (arg == "--calibration") a.calibrationPath = value;
  else if (arg == "--port" && ParseNumber(value, 0, 65535, n)) a.options.port = static_cast<std::uint16_t>(n);
  else if (arg == "--trigger-period" && ParseNumber(value, 1, 3600000, n)) a.triggerPeriod = n;
  else if (arg == "--release" && ParseNumber(value, 0, 65535, n)) a.release = n;
  else if (arg == "--head-state" && ParseNumber(value, 0, 65535, n)) a.headState = n;
  else if (arg == "--time-scale")
    return platform::ParseDouble(value, a.options.timeScale) && a.options.timeScale > 0.0 &&
           a.options.timeScale <= 1000.0;
  else return false;
  return true;
}

// Answers an error text, empty when the arguments are fine.
std::string Parse(int argc, char** argv, Arguments& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (TakeFlag(arg, a)) continue;
    // Anything that is not a flag is taken to need a value, so an unknown last argument is
    // reported here.
    if (i + 1 >= argc) return "unknown option or missing value: " + std::string(arg);
    // The value is consumed, so it is never read as an option itself.
    const std::string_view value = argv[++i];
    if (!TakeValue(arg, value, a)) return "bad option or value: " + std::string(arg) + " " + std::string(value);
  }
  return {};
}

// The calibration file's mapping as the camera model; false when it does not
// read.
bool UseCalibration(ecusim::EcuSimulator& sim, std::string path) {
  // A path with no slash gets "./" put in front of it.
  if (path.find('/') == std::string::npos) path = "./" + path;  // a bare name means this folder
  auto calibration = std::make_shared<CQV_CalibQD>();
  if (!calibration->Read(platform::Utf8ToWide(path), false)) return false;
  // The lambda holds the shared pointer, which keeps the calibration alive for as long as the
  // simulator keeps the mapping.
  sim.SetImageToPlane([calibration](double row, double column) {
    return calibration->CameraToLaser(static_cast<float>(row), static_cast<float>(column));
  });
  return true;
}

void Configure(ecusim::EcuSimulator& sim, const Arguments& a) {
  sim.ModifyState([&](ecusim::UnitState& s) {
    if (a.release >= 0) s.release = static_cast<std::uint16_t>(a.release);
    if (a.headState >= 0) s.headState = static_cast<std::uint16_t>(a.headState);
  });
  sim.SetFault(ecusim::Fault::Silence, a.silent);
  sim.SetFault(ecusim::Fault::FailureReplies, a.failureReplies);
  sim.SetFault(ecusim::Fault::ShortLines, a.shortLines);
  sim.SetFault(ecusim::Fault::LongLines, a.longLines);
  if (a.triggerPeriod > 0) sim.SetExternalTriggerPeriod(std::chrono::milliseconds(a.triggerPeriod));
}

}  // namespace

int main(int argc, char** argv) {
  // --help is searched for first, anywhere on the line, so it wins over any bad argument.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help") {
      std::cout << kUsage;
      return 0;
    }
  }
  Arguments args;
  if (const std::string problem = Parse(argc, argv, args); !problem.empty()) {
    std::cerr << "xelto-ecusim: " << problem << '\n' << kUsage;
    // Exit code 2 marks bad arguments; failures to load or to start return 1.
    return 2;
  }
  ecusim::SceneDescription scene = ecusim::DemoScene();
  if (std::string error; !args.scenePath.empty() && !ecusim::LoadScene(args.scenePath, scene, error)) {
    std::cerr << "xelto-ecusim: " << error << '\n';
    return 1;
  }
  // The signals are taken by sigwait below, in this thread alone.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads created after this inherit the blocked mask, so SIGINT and SIGTERM stay pending for
  // sigwait instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ecusim::EcuSimulator sim(args.options);
  sim.SetScene(scene);
  if (!args.calibrationPath.empty() && !UseCalibration(sim, args.calibrationPath)) {
    std::cerr << "xelto-ecusim: cannot read the calibration " << args.calibrationPath << '\n';
    return 1;
  }
  Configure(sim, args);
  if (std::string error; !sim.Start(&error)) {
    std::cerr << "xelto-ecusim: " << error << '\n';
    return 1;
  }
  // std::endl flushes, so a parent process reading the first line gets the port at once.
  std::cout << sim.Port() << std::endl;
  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Stop runs on both signals alike, and the exit code is then 0.
  sim.Stop();
  return 0;
}
