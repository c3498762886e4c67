// The axis-correction plug-in: only QVPemAxisCorrection.so of the core's own
// folder is opened; a complete plug-in whose Begin accepts is kept and
// corrects every pose; one whose Begin answers -1, or one that lacks a
// function, is released unused.
//
// In a test program the core's folder is the program's own, so each case runs
// a copy of this program placed beside one test build of the plug-in
// (bin/axiscorrection/<variant>/).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CQV_AxisMachine.h"
#include "CQV_GenericAxisCorrection.h"
#include "support/MachineTestSupport.h"
#include "support/TempRegistry.h"

extern char** environ;

namespace {

constexpr const char* kVariantVariable = "XELTO_AXIS_CORRECTION_VARIANT";
constexpr const char* kCallsFdVariable = "XELTO_AXIS_CORRECTION_FD";
constexpr double kValues[6] = {10, 20, 30, 0, 0, 0};

std::filesystem::path ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

struct ChildRun {
  int status = -1;
  std::string calls;  // the plug-in's report, one line per call
};

// A hard link to the file, else a copy.
void Place(const std::filesystem::path& file, const std::filesystem::path& copy) {
  std::error_code linkError;
  std::filesystem::create_hard_link(file, copy, linkError);
  if (linkError) std::filesystem::copy_file(file, copy);
}

// Places a copy of this program (with the shared library it loads from its
// own folder) and the plug-in build of the variant in a fresh folder and runs
// the child test there.
ChildRun RunBeside(const std::string& variant) {
  TempRegistry scratch;
  const std::filesystem::path program = scratch.Folder() / "axis_correction_child";
  Place(std::filesystem::read_symlink("/proc/self/exe"), program);
  Place(ProgramFolder() / "libXeltoNamedSync.so", scratch.Folder() / "libXeltoNamedSync.so");
  std::filesystem::copy_file(ProgramFolder() / "axiscorrection" / variant / QV_AXIS_CORRECTION_FILE,
                             scratch.Folder() / QV_AXIS_CORRECTION_FILE);

  int calls[2];
  if (::pipe(calls) != 0) return {};
  ::setenv(kVariantVariable, variant.c_str(), 1);
  ::setenv(kCallsFdVariable, std::to_string(calls[1]).c_str(), 1);
  std::string name = program.string();
  std::string filter = "--gtest_filter=AxisCorrectionChild.*";
  char* argv[] = {name.data(), filter.data(), nullptr};
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, name.c_str(), nullptr, nullptr, argv, environ);
  ::unsetenv(kVariantVariable);
  ::unsetenv(kCallsFdVariable);
  ::close(calls[1]);
  ChildRun run;
  char buffer[256];
  ssize_t n;
  while (started == 0 && (n = ::read(calls[0], buffer, sizeof buffer)) > 0) run.calls.append(buffer, n);
  ::close(calls[0]);
  int status = 0;
  if (started == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

CQV_Vector TranslationAfterLoad(CQV_AxisMachine& machine, const std::filesystem::path& file) {
  EXPECT_TRUE(machine.Load(Wide(file)));
  machine.ComputePosition(kValues);
  return machine.GetPose().GetTranslation();
}

// The child: runs beside the plug-in build named by the environment.
TEST(AxisCorrectionChild, KeepsOnlyACompletePluginThatAccepts) {
  const char* variant = std::getenv(kVariantVariable);
  if (!variant) GTEST_SKIP() << "runs only beside a plug-in build, started by the AxisCorrection tests";
  const std::string kind = variant;
  TempRegistry registry;
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "XYZ");
  const std::filesystem::path file = registry.Folder() / "xyz.par";
  ASSERT_TRUE(machine.Save(Wide(file)));

  CQV_GenericAxisCorrection binding;
  EXPECT_TRUE(binding.IsLoaded());
  EXPECT_EQ(binding.IsComplete(), kind != "incomplete");
  double untouched[6] = {1, 2, 3, 4, 5, 6};
  if (kind == "incomplete") {
    binding.UnDoCorrection(untouched);  // missing: not called
    EXPECT_EQ(untouched[0], 1.0);
  }

  const CQV_Vector translation = TranslationAfterLoad(machine, file);
  if (kind != "offset") {
    EXPECT_EQ(CQV_GenericAxisCorrection::GetKept(), nullptr);
    EXPECT_EQ(translation.x, 10.0);
    EXPECT_EQ(translation.z, 30.0);
    return;
  }
  ASSERT_NE(CQV_GenericAxisCorrection::GetKept(), nullptr);
  EXPECT_EQ(translation.x, 11.0);
  EXPECT_EQ(translation.y, 22.0);
  EXPECT_EQ(translation.z, 33.0);
  double preset[6] = {11, 22, 33, 0, 0, 0};
  CQV_GenericAxisCorrection::GetKept()->UnDoCorrection(preset);
  EXPECT_EQ(preset[2], 30.0);
  {
    CQV_AxisMachine copy(machine);  // a copy never releases the plug-in
  }
  EXPECT_NE(CQV_GenericAxisCorrection::GetKept(), nullptr);
  ASSERT_TRUE(machine.Load(Wide(file)));  // ends the kept plug-in, begins it again
  EXPECT_TRUE(machine.UnloadPlugins());
  EXPECT_EQ(CQV_GenericAxisCorrection::GetKept(), nullptr);
}

TEST(AxisCorrection, CompletePluginBesideTheCoreIsKeptAndShiftsEveryPose) {
  const ChildRun run = RunBeside("offset");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.calls, "begin\ndo\nundo\nend\nbegin\nend\n");
}

TEST(AxisCorrection, PluginWhoseBeginAnswersMinusOneIsReleasedWithoutEnd) {
  const ChildRun run = RunBeside("refusing");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.calls, "begin\n");
}

TEST(AxisCorrection, PluginLackingAFunctionIsNeverCalled) {
  const ChildRun run = RunBeside("incomplete");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.calls, "");
}

TEST(AxisCorrection, PluginIsNeverTakenFromTheCurrentFolder) {
  ASSERT_FALSE(std::filesystem::exists(ProgramFolder() / QV_AXIS_CORRECTION_FILE));
  TempRegistry registry;
  CQV_AxisMachine machine;
  SetAxisLetters(machine, "XYZ");
  const std::filesystem::path file = registry.Folder() / "xyz.par";
  ASSERT_TRUE(machine.Save(Wide(file)));
  ScopedCurrentFolder pluginFolder(ProgramFolder() / "axiscorrection" / "offset");
  EXPECT_FALSE(CQV_GenericAxisCorrection().IsLoaded());
  const CQV_Vector translation = TranslationAfterLoad(machine, file);
  EXPECT_EQ(CQV_GenericAxisCorrection::GetKept(), nullptr);
  EXPECT_EQ(translation.x, 10.0);
  EXPECT_EQ(translation.y, 20.0);
}

}  // namespace
