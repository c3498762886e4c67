// xelto-demo run as `make demo` runs it, on a short sweep: through the
// client library and a server of its own it positions the scanner on the
// machine's head and reports the mounting found beside the truth, then the
// lines, points and the fitted sphere beside the truth; its TAZ file reads
// back with every line and its picture shows the sphere; no server is left
// running. An output it cannot write is refused before the scan, with its
// cause.
#include <gtest/gtest.h>

#include "CQV_ZEBFile.h"
#include "ClientTestSupport.h"
#include "DynamicLibrary.h"
#include "Process.h"
#include "TempFolder.h"
#include "Text.h"

#include <QColor>
#include <QImage>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with its standard output in a file (and its errors in
// another when one is named); answers the exit status (-1 when it did not end
// normally).
int RunDemo(const std::vector<std::string>& arguments, const std::string& outputFile,
            const std::string& errorFile = {}) {
  const std::string program = (platform::ExecutableFolder() / "xelto-demo").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!errorFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A server of the demo's own on a free port: parallel tests never meet.
  static const clientapitest::PrivateServer server;
  ::setenv("XELTO_SERVER_PATH", server.Path().c_str(), 1);
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  pid_t pid = -1;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(platform::FindProcessesByPath(server.Path()).empty()) << "a server was left running";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsBackground(QRgb pixel) { return QColor(pixel) == QColor(0x20, 0x20, 0x60); }
bool IsYellow(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 170 && qBlue(pixel) < 80; }

double NumberAfter(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern + R"(\s+(-?[0-9.]+))"))) return -1.0;
  double value = 0.0;
  platform::ParseDouble(match[1].str(), value);
  return value;
}

}  // namespace

// The output is named through a symbolic link to an older scan, which is
// written through.
TEST(DemoProgramTest, ScansTheSphereAndReportsItBesideTheTruth) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "scans").c_str(), 0755), 0);
  const std::string taz = folder / "scans/scan.taz";
  std::ofstream(taz) << "an older scan";
  const std::string link = folder / "scan.taz";
  ASSERT_EQ(::symlink(taz.c_str(), link.c_str()), 0);
  const std::string report = folder / "report.txt";
  // The demo gives each scan two minutes, a person's patience; here the limit
  // is only a guard against a hang, within CTest's own ten minutes.
  ASSERT_EQ(RunDemo({"--lines", "25", "--unit-scale", "0.3", "--timeout", "480000", "--output", link}, report), 0);

  const std::string text = TempFolder::Contents(report);
  EXPECT_EQ(NumberAfter(text, "lines"), 25) << text;
  const double points = NumberAfter(text, "points");
  EXPECT_GT(points, 5000) << text;
  // The mounting found by the automatic positioning, beside the truth the
  // unit renders with.
  EXPECT_NE(text.find("truth (-118.3000, -1.2000, 2.0000) mm"), std::string::npos) << text;
  EXPECT_NE(text.find("truth (-0.3678, -2.7453, -88.9585) deg"), std::string::npos) << text;
  const double translationOff = NumberAfter(text, "mounting translation .* off by");
  const double rotationOff = NumberAfter(text, "mounting rotation .* off by");
  EXPECT_GE(translationOff, 0.0) << text;
  EXPECT_LT(translationOff, 0.01) << text;
  EXPECT_GE(rotationOff, 0.0) << text;
  EXPECT_LT(rotationOff, 0.01) << text;
  // The sphere scanned with that mounting.
  EXPECT_NE(text.find("truth (0.0000, 117.5000, 0.0000) mm"), std::string::npos) << text;
  const double centreOff = NumberAfter(text, "centre .* off by");
  EXPECT_GE(centreOff, 0.0) << text;
  EXPECT_LT(centreOff, 0.001) << text;
  EXPECT_NE(text.find("truth 12.500000 mm"), std::string::npos) << text;
  const double radiusOff = NumberAfter(text, "radius .* off by");
  EXPECT_GE(radiusOff, 0.0) << text;
  EXPECT_LT(radiusOff, 0.001) << text;
  EXPECT_EQ(text.find("ENVOI"), std::string::npos) << "the kit's traces go to the log, not the report";
  EXPECT_NE(TempFolder::Contents(link + ".log").find("BeginSensor"), std::string::npos);
  EXPECT_NE(text.find("traces   " + link + ".log"), std::string::npos) << text;
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // Progress as it worked: each stage, and the lines counted.
  for (const char* stage : {"unit     the simulated control unit on 127.0.0.1:", "server   ", "core     ",
                            "position automatic positioning", "position 100 lines", "position stopped after",
                            "scan     10 lines fetched", "scan     all 25 lines fetched", "core     ended",
                            "server   ended"})
    EXPECT_NE(text.find(stage), std::string::npos) << stage << "\n" << text;

  CQV_ZEBFile file(platform::Utf8ToWide(taz), nullptr);
  ASSERT_TRUE(file.OpenFile(0));
  EXPECT_EQ(file.GetStripeCount(), 25);
  EXPECT_EQ(file.GetTotalPoints(), static_cast<int>(points));

  // The picture: the scan in the 3D view, fitted to the window. The
  // sphere's middle is drawn, the corners are ground, and the drawn pixels
  // lie around the middle.
  EXPECT_NE(text.find("picture  " + link + ".png"), std::string::npos) << text;
  const QImage picture(QString::fromStdString(link + ".png"));
  ASSERT_EQ(picture.size(), QSize(640, 480));
  for (const QPoint corner : {QPoint(0, 0), QPoint(639, 0), QPoint(0, 479), QPoint(639, 479)})
    EXPECT_TRUE(IsBackground(picture.pixel(corner))) << corner.x() << "," << corner.y();
  int drawn = 0, drawnNearMiddle = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (!IsYellow(picture.pixel(x, y))) continue;
      ++drawn;
      if (std::hypot(x - 320.0, y - 240.0) < 200.0) ++drawnNearMiddle;
    }
  }
  EXPECT_GT(drawn, 2000);
  EXPECT_GT(drawnNearMiddle, drawn / 2);
}

// The host links the client library and no Qt (its picture is another
// program's).
TEST(DemoProgramTest, TheHostLinksTheClientLibraryAndNoQt) {
  const std::string listing = clientapitest::LddListing(platform::ExecutableFolder() / "xelto-demo");
  EXPECT_NE(listing.find("libXeltoApi.so"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("Qt"), std::string::npos) << listing;
}

TEST(DemoProgramTest, RefusesUnknownArguments) {
  TempFolder folder;
  EXPECT_EQ(RunDemo({"--lines", "1"}, folder / "out.txt"), 2);
  EXPECT_EQ(RunDemo({"--speed", "3"}, folder / "out.txt"), 2);
  EXPECT_EQ(RunDemo({"--lines"}, folder / "out.txt"), 2);
}

// A pipe or a device named as the output is refused before the scan and
// stays what it was; no log is written beside it.
TEST(DemoProgramTest, RefusesOutputsThatAreNotRegularFiles) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe.taz").c_str(), 0644), 0);
  // A device of the test's own (here the null device's numbers), never the system's.
  const bool device = ::mknod((folder / "device.taz").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    mode_t type;
  } cases[] = {{"pipe.taz", S_IFIFO}, {"device.taz", S_IFCHR}};
  for (const auto& c : cases) {
    if (c.type == S_IFCHR && !device) continue;  // no right to make a device here
    const std::string errors = folder / "errors.txt";
    EXPECT_EQ(RunDemo({"--lines", "2", "--output", folder / c.name}, folder / "out.txt", errors), 1) << c.name;
    EXPECT_NE(TempFolder::Contents(errors).find("cannot replace " + (folder / c.name) + ": not a regular file"),
              std::string::npos)
        << TempFolder::Contents(errors);
    struct stat st;
    ASSERT_EQ(::stat((folder / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(c.name) + ".log"))) << c.name;
  }
}

// A missing folder is named as the cause, and no log that was never written
// is pointed to.
TEST(DemoProgramTest, NamesAMissingOutputFolder) {
  TempFolder folder;
  const std::string errors = folder / "errors.txt";
  EXPECT_EQ(RunDemo({"--lines", "2", "--output", folder / "missing/scan.taz"}, folder / "out.txt", errors), 1);
  const std::string text = TempFolder::Contents(errors) + TempFolder::Contents(folder / "out.txt");
  EXPECT_NE(text.find("missing/scan.taz: No such file or directory"), std::string::npos) << text;
  EXPECT_EQ(text.find("traces"), std::string::npos) << text;
  EXPECT_EQ(text.find("no point"), std::string::npos) << text;
}
