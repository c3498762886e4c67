// xelto-demo run as `make demo` runs it, on a short sweep: it reports the
// lines, points and the fitted sphere beside the truth, and its TAZ file
// reads back with every line.
#include <gtest/gtest.h>

#include "CQV_ZEBFile.h"
#include "DynamicLibrary.h"
#include "TempFolder.h"
#include "Text.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with its standard output in a file; answers the exit
// status (-1 when it did not end normally).
int RunDemo(const std::vector<std::string>& arguments, const std::string& outputFile) {
  const std::string program = (platform::ExecutableFolder() / "xelto-demo").string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double NumberAfter(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern + R"(\s+(-?[0-9.]+))"))) return -1.0;
  double value = 0.0;
  platform::ParseDouble(match[1].str(), value);
  return value;
}

}  // namespace

TEST(DemoProgramTest, ScansTheSphereAndReportsItBesideTheTruth) {
  TempFolder folder;
  const std::string taz = folder / "scan.taz";
  const std::string report = folder / "report.txt";
  ASSERT_EQ(RunDemo({"--lines", "25", "--unit-scale", "0.3", "--output", taz}, report), 0);

  const std::string text = TempFolder::Contents(report);
  EXPECT_EQ(NumberAfter(text, "lines"), 25) << text;
  const double points = NumberAfter(text, "points");
  EXPECT_GT(points, 5000) << text;
  EXPECT_NE(text.find("truth (0.0000, 117.5000, 0.0000) mm"), std::string::npos) << text;
  EXPECT_LT(NumberAfter(text, "off by"), 0.002) << text;
  EXPECT_NE(text.find("truth 12.500000 mm"), std::string::npos) << text;
  EXPECT_EQ(text.find("ENVOI"), std::string::npos) << "the kit's traces go to the log, not the report";
  EXPECT_NE(TempFolder::Contents(taz + ".log").find("BeginSensor"), std::string::npos);

  CQV_ZEBFile file(platform::Utf8ToWide(taz), nullptr);
  ASSERT_TRUE(file.OpenFile(0));
  EXPECT_EQ(file.GetStripeCount(), 25);
  EXPECT_EQ(file.GetTotalPoints(), static_cast<int>(points));
}

TEST(DemoProgramTest, RefusesUnknownArguments) {
  TempFolder folder;
  EXPECT_EQ(RunDemo({"--lines", "1"}, folder / "out.txt"), 2);
  EXPECT_EQ(RunDemo({"--speed", "3"}, folder / "out.txt"), 2);
  EXPECT_EQ(RunDemo({"--lines"}, folder / "out.txt"), 2);
}
