// xelto-demo: the kit's main job on a simulated scanner, the whole road. It
// starts the control-unit simulator with a sphere resting on a wall, starts
// XeltoServer through the client library libXeltoApi.so and, through the
// server's protocol (the server runs the core with the real scanner driver
// on a counter machine whose rotary head carries the scanner), first
// positions the scanner on the machine from the sphere seen from many
// directions, then scans the sphere with the mounting found. It writes the
// scan to a TAZ file and a picture of it (the kit's view engine) to
// FILE.taz.png, fits the sphere and prints the mounting and the sphere
// beside the truth. This program links no Qt.
//
//   xelto-demo [--lines N] [--unit-scale S] [--output FILE.taz] [--timeout MS]
//
// The server is XELTO_SERVER_PATH, or XeltoServer beside this program; its
// port XELTO_SERVER_PORT or 8000. The settings store is a private one:
// XELTO_REGISTRY_DIR, or a temporary store removed at the end, which the
// server inherits. The kit's traces (the server's output) go to
// FILE.taz.log. FILE.taz must be a regular file or not exist yet (a link to
// one is written through); anything else is refused before the scan.
#include "ClientPositioning.h"
#include "ClientScan.h"
#include "CoreSession.h"
#include "DemoReport.h"
#include "DemoWorld.h"
#include "DynamicLibrary.h"
#include "PrivateSettingsStore.h"
#include "Process.h"
#include "ServerLink.h"
#include "Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Points closer to the wall than this are the wall's.
constexpr double kWallMargin = 0.5;
// The picture's program may take this long.
constexpr std::uint32_t kPictureTimeoutMs = 60000;

struct Arguments {
  DemoOptions world{.rotaryHead = true};
  std::string output = "xelto-demo.taz";
  std::uint32_t timeoutMs = 120000;
};

bool ParseArguments(int argc, char** argv, Arguments& a) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    std::int64_t number = 0;
    if (name == "--lines" && platform::ParseInt(value, number) && number >= 2 && number <= 10000) {
      a.world.lines = static_cast<int>(number);
    } else if (name == "--unit-scale" && platform::ParseDouble(value, a.world.unitTimeScale) &&
               a.world.unitTimeScale > 0.0 && a.world.unitTimeScale <= 100.0) {
    } else if (name == "--timeout" && platform::ParseInt(value, number) && number > 0 && number <= 3600000) {
      a.timeoutMs = static_cast<std::uint32_t>(number);
    } else if (name == "--output" && !value.empty()) {
      a.output = value;
    } else {
      return false;
    }
  }
  return argc % 2 == 1;
}

// The kit traces its work on standard output: while the demo runs they go
// to a log file (the server started meanwhile writes there too), and the
// report goes to the console. The log is a regular file or nothing (the
// traces then stay on the console).
class TracesToFile {
 public:
  explicit TracesToFile(const std::string& path) {
    std::fflush(stdout);
    const int console = dup(STDOUT_FILENO);
    m_console = console >= 0 ? fdopen(console, "w") : nullptr;
    const int log = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat st;
    m_logged = m_console != nullptr && log >= 0 && fstat(log, &st) == 0 && S_ISREG(st.st_mode) &&
               ftruncate(log, 0) == 0 && dup2(log, STDOUT_FILENO) >= 0;
    if (log >= 0) close(log);
    if (m_console != nullptr) std::setvbuf(m_console, nullptr, _IOLBF, 0);
  }
  ~TracesToFile() {
    if (m_console != nullptr) std::fclose(m_console);
  }
  FILE* Console() const { return m_console != nullptr ? m_console : stdout; }
  bool Logged() const { return m_logged; }

 private:
  FILE* m_console = nullptr;
  bool m_logged = false;
};

std::string Point(const CQV_Point& p) {
  return "(" + platform::FormatDouble(p.x, 4, 'f') + ", " + platform::FormatDouble(p.y, 4, 'f') + ", " +
         platform::FormatDouble(p.z, 4, 'f') + ")";
}

// The rotation of a pose as a rotation vector: its axis times its angle,
// in degrees.
CQV_Vector RotationVector(const CQV_Matrix& m) {
  // Column-major: row r, column c at m[4c + r].
  const CQV_Vector v((m[6] - m[9]) / 2.0, (m[8] - m[2]) / 2.0, (m[1] - m[4]) / 2.0);
  const double sine = v.Norm();
  if (sine == 0.0) return v;
  return v * (std::atan2(sine, (m[0] + m[5] + m[10] - 1.0) / 2.0) * 180.0 / std::numbers::pi / sine);
}

void ReportMounting(FILE* out, const PositioningResult& positioning) {
  const CQV_Matrix found(positioning.mounting.data());
  const CQV_Matrix& truth = DemoWorld::MountingTruth();
  const CQV_Vector t = found.GetTranslation(), tt = truth.GetTranslation();
  const CQV_Vector dt(t.x - tt.x, t.y - tt.y, t.z - tt.z);
  CQV_Matrix difference;
  found.GetRigidInverse(difference);
  difference *= truth;
  std::fprintf(out, "mounting translation %s mm   truth %s mm   off by %s mm\n", Point(t).c_str(), Point(tt).c_str(),
               platform::FormatDouble(dt.Norm(), 6, 'f').c_str());
  std::fprintf(out, "mounting rotation %s deg   truth %s deg   off by %s deg\n", Point(RotationVector(found)).c_str(),
               Point(RotationVector(truth)).c_str(),
               platform::FormatDouble(RotationVector(difference).Norm(), 6, 'f').c_str());
  std::fprintf(out, "mounting residual %s mm\n", platform::FormatDouble(positioning.sigma, 6, 'f').c_str());
}

std::string ServerPath() {
  const char* path = std::getenv("XELTO_SERVER_PATH");
  return path != nullptr && *path != '\0' ? std::string(path) : (platform::ExecutableFolder() / "XeltoServer").string();
}

// The picture of the scan by the kit's view engine (xelto-demo-view).
bool SavePicture(const std::string& scan, const std::string& picture, std::string& error) {
  const auto program = platform::ExecutableFolder() / "xelto-demo-view";
  const platform::ProcessStart view =
      platform::StartProcess(program, {scan, picture}, {}, platform::StandardInput::Null);
  if (!view.Started()) {
    error = view.error;
    return false;
  }
  const auto end = platform::WaitForProcess(view.pid, kPictureTimeoutMs);
  if (!end) platform::TerminateProcess(view.pid, program);
  if (end && end->exited && end->code == 0) return true;
  error = program.string() + " failed";
  return false;
}

// The scanner positioned on the head from the sphere, the head turning,
// starting from the mounting as designed.
PositioningResult Position(DemoWorld& world, ServerLink& link, const Progress& progress, std::uint32_t timeoutMs) {
  PositioningRequest where;
  where.sphereDiameter = world.Sphere().GetDiameter();
  std::copy_n(DemoWorld::NominalMounting().GetElements(), 16, where.estimate.begin());
  where.lines = DemoWorld::kHeadSweepLines;
  where.renderedLines = [&world] { return world.RenderedLines(); };
  where.timeoutMs = timeoutMs;
  world.SweepHead();
  return ClientPositioning(link, progress).Run(where);
}

int Report(FILE* out, const DemoWorld& world, const PositioningResult& positioning, const ScanResult& scan,
           const std::string& output) {
  std::fprintf(out, "Xelto demo: a sphere on a wall, scanned by the simulated scanner positioned on its head\n");
  ReportMounting(out, positioning);
  std::fprintf(out, "lines    %zu\n", scan.lines.size());
  std::fprintf(out, "points   %d\n", CountPoints(scan.lines));
  std::string error;
  if (!WriteTazFile(output, scan.lines, error)) {
    std::fprintf(stderr, "xelto-demo: cannot write %s: %s\n", output.c_str(), error.c_str());
    return 1;
  }
  std::fprintf(out, "scan     %s\n", output.c_str());
  const SphereFit fit = FitSphereBeforeWall(scan.lines, world.Wall(), kWallMargin);
  if (!fit.ok) {
    std::fprintf(stderr, "xelto-demo: no sphere fits the %d points in front of the wall\n", fit.points);
    return 1;
  }
  const CQV_Point truth = world.Sphere().GetCenter();
  const CQV_Point centre = fit.sphere.GetCenter();
  const double dx = centre.x - truth.x, dy = centre.y - truth.y, dz = centre.z - truth.z;
  std::fprintf(out, "sphere   %d points, sigma %s mm\n", fit.points, platform::FormatDouble(fit.sigma, 4, 'f').c_str());
  const double radius = fit.sphere.GetDiameter() / 2;
  const double trueRadius = world.Sphere().GetDiameter() / 2;
  std::fprintf(out, "centre   %s mm   truth %s mm   off by %s mm\n", Point(centre).c_str(), Point(truth).c_str(),
               platform::FormatDouble(std::sqrt(dx * dx + dy * dy + dz * dz), 6, 'f').c_str());
  std::fprintf(out, "radius   %s mm   truth %s mm   off by %s mm\n", platform::FormatDouble(radius, 6, 'f').c_str(),
               platform::FormatDouble(trueRadius, 6, 'f').c_str(),
               platform::FormatDouble(std::fabs(radius - trueRadius), 6, 'f').c_str());
  const std::string picture = output + ".png";
  if (!SavePicture(output, picture, error)) {
    std::fprintf(stderr, "xelto-demo: no picture of the scan: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(out, "picture  %s\n", picture.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!ParseArguments(argc, argv, arguments)) {
    std::fputs("usage: xelto-demo [--lines N] [--unit-scale S] [--output FILE.taz] [--timeout MS]\n", stderr);
    return 2;
  }
  const PrivateSettingsStore settings;
  if (!settings.IsReady()) {
    std::fputs("xelto-demo: cannot make a private settings store\n", stderr);
    return 1;
  }
  std::string error;
  if (!CanWriteFile(arguments.output, error)) {
    std::fprintf(stderr, "xelto-demo: %s\n", error.c_str());
    return 1;
  }
  const std::string logPath = arguments.output + ".log";
  const TracesToFile traces(logPath);
  FILE* console = traces.Console();
  const std::string tracesIn = traces.Logged() ? " (traces in " + logPath + ")" : std::string();
  const Progress progress = [console](const std::string& stage) { std::fprintf(console, "%s\n", stage.c_str()); };

  DemoWorld world(arguments.world);
  if (!world.Start(error)) {
    std::fprintf(stderr, "xelto-demo: %s%s\n", error.c_str(), tracesIn.c_str());
    return 1;
  }
  progress("unit     the simulated control unit on 127.0.0.1:" + std::to_string(world.Unit().Port()));
  ServerLink link;
  if (!link.Start(ServerPath(), error)) {
    std::fprintf(stderr, "xelto-demo: %s%s\n", error.c_str(), tracesIn.c_str());
    return 1;
  }
  progress("server   " + ServerPath() + " connected");
  PositioningResult positioning;
  ScanResult scan;
  {
    CoreSession core(link, progress);
    if (!core.Start(error)) {
      std::fprintf(stderr, "xelto-demo: %s%s\n", error.c_str(), tracesIn.c_str());
      return 1;
    }
    positioning = Position(world, link, progress, arguments.timeoutMs);
    if (!positioning.ok) {
      std::fprintf(stderr, "xelto-demo: %s%s\n", positioning.error.c_str(), tracesIn.c_str());
      return 1;
    }
    world.SweepScan();
    ScanRequest request;
    request.lines = arguments.world.lines;
    request.timeoutMs = arguments.timeoutMs;
    request.positioning = positioning.mounting;
    scan = ClientScan(link, progress).Run(request);
  }
  link.Stop();
  if (!scan.ok) {
    std::fprintf(stderr, "xelto-demo: %s%s\n", scan.error.c_str(), tracesIn.c_str());
    return 1;
  }
  progress("server   ended");
  const int status = Report(console, world, positioning, scan, arguments.output);
  if (traces.Logged()) std::fprintf(console, "traces   %s\n", logPath.c_str());
  return status;
}
