// The simulated arm object: its parameters, trigger counting, acquisition
// modes, connection flag, line delay and settings file.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "CQVSimulArmApp.h"
#include "SimuSettings.h"

namespace {

// Each test gets its own temporary folder and an arm whose settings file lies in it; m_folder is
// declared before m_arm, so it is initialised first and IniPath is usable when the arm is built,
// and swapping the two members would break that.
class SimuArmTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern has to be
  // a writable buffer, which the non-const string's data() gives.
  static std::filesystem::path MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xelto_simarm_XXXXXX").string();
    return ::mkdtemp(pattern.data());
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~SimuArmTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  std::string IniPath() const { return (m_folder / "QVSimu.ini").string(); }
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete before the next call reads it.
  void WriteIni(const std::string& text) const { std::ofstream(IniPath()) << text; }

  // The -7 start makes a parameter that writes nothing show as a wrong value; a false answer is
  // reported as a failure without stopping the test.
  std::int32_t IntParameter(const char* name) {
    std::int32_t value = -7;
    EXPECT_TRUE(m_arm.GetParameter(name, &value)) << name;
    return value;
  }

  std::filesystem::path m_folder = MakeFolder();
  CQVSimulArmApp m_arm{IniPath()};
};

struct ParameterCase {
  const char* name;
  // Only this many leading bytes may change; the rest of the buffer must keep its fill.
  std::size_t size;     // bytes written
  std::uint32_t value;  // their value
};

TEST_F(SimuArmTest, ParametersWriteTheirValueAndNothingMore) {
  const ParameterCase cases[] = {
      {"EdgeType", 4, 1},
      {"NbButtons", 4, 3},
      {"TriggerDuration", 2, 120},
      {"NbTriggers", 4, 0},
      {"AsynchronousModeSupported", 1, 1},
      {"ContinuousModeSupported", 1, 1},
      {"SynchronousModeSupported", 1, 1},
      {"OneShootModeSupported", 1, 1},
      {"CurrentPositionModeSupported", 1, 1},
  };
  // The buffer starts as 0xEE bytes, so every byte past size that still reads 0xEE proves the
  // write stopped there: two bytes for TriggerDuration, one for each mode flag.
  for (const ParameterCase& c : cases) {
    std::array<std::uint8_t, 8> buffer;
    buffer.fill(0xEE);
    ASSERT_TRUE(m_arm.GetParameter(c.name, buffer.data())) << c.name;
    std::uint32_t value = 0;
    std::memcpy(&value, buffer.data(), c.size);
    EXPECT_EQ(value, c.value) << c.name;
    for (std::size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << c.name << " byte " << i;
  }
}

// Names match exactly: lower case, a trailing blank, the empty name and an unknown one are refused
// and leave -7 in place; a null name or a null destination also answers false.
TEST_F(SimuArmTest, UnknownOrMiscasedNamesAnswerFalseAndWriteNothing) {
  for (const char* name : {"nbbuttons", "NbButtons ", "", "Probe"}) {
    std::int32_t value = -7;
    EXPECT_FALSE(m_arm.GetParameter(name, &value)) << name;
    EXPECT_EQ(value, -7) << name;
  }
  std::int32_t value = 0;
  EXPECT_FALSE(m_arm.GetParameter(nullptr, &value));
  EXPECT_FALSE(m_arm.GetParameter("NbButtons", nullptr));
}

// Two AddTrigger calls count 2 even though SetParameter answers false. BeginAcquisition clears the
// count, as ClearTriggers does, and even a refused mode such as 6 clears it before answering -10.
TEST_F(SimuArmTest, TriggersAreCountedUntilClearedOrAnAcquisitionBegins) {
  EXPECT_FALSE(m_arm.SetParameter("AddTrigger", nullptr)) << "SetParameter always answers false";
  EXPECT_FALSE(m_arm.SetParameter("AddTrigger", nullptr));
  EXPECT_FALSE(m_arm.SetParameter("Unknown", nullptr));
  EXPECT_EQ(IntParameter("NbTriggers"), 2);
  EXPECT_EQ(m_arm.BeginAcquisition(3), 1);
  EXPECT_EQ(IntParameter("NbTriggers"), 0);
  m_arm.SetParameter("AddTrigger", nullptr);
  m_arm.SetParameter("ClearTriggers", nullptr);
  EXPECT_EQ(IntParameter("NbTriggers"), 0);
  m_arm.SetParameter("AddTrigger", nullptr);
  EXPECT_EQ(m_arm.BeginAcquisition(6), -10) << "a refused mode still clears the count";
  EXPECT_EQ(IntParameter("NbTriggers"), 0);
}

// The mode starts at 0. Modes 1 to 5 answer 1 and are kept; 0, 6 and -1 answer -10 and leave the
// last accepted mode, 3.
TEST_F(SimuArmTest, OnlyModesOneToFiveAreKept) {
  EXPECT_EQ(m_arm.GetAcquisitionMode(), 0);
  for (int mode : {1, 5, 3}) {
    EXPECT_EQ(m_arm.BeginAcquisition(mode), 1);
    EXPECT_EQ(m_arm.GetAcquisitionMode(), mode);
  }
  for (int mode : {0, 6, -1}) {
    EXPECT_EQ(m_arm.BeginAcquisition(mode), -10) << mode;
    EXPECT_EQ(m_arm.GetAcquisitionMode(), 3) << mode;
  }
  EXPECT_EQ(m_arm.EndAcquisition(), 1);
}

// GetButtonState with no buffer answers -1.
TEST_F(SimuArmTest, ConnectionFlagFollowsBeginAndEndArm) {
  EXPECT_FALSE(m_arm.IsConnected());
  EXPECT_EQ(m_arm.BeginArm(), 1);
  EXPECT_TRUE(m_arm.IsConnected());
  EXPECT_EQ(m_arm.EndArm(), 1);
  EXPECT_FALSE(m_arm.IsConnected());
  EXPECT_EQ(m_arm.GetButtonState(nullptr), -1);
  EXPECT_TRUE(m_arm.HasPropertiesWindow());
}

// One pose counter serves both calls: the current position comes first with x = 1, and the
// triggered one after it has x = 2.
TEST_F(SimuArmTest, CurrentPositionIsTheNextTriggeredPose) {
  std::array<double, 16> pose{};
  EXPECT_EQ(m_arm.GetCurrentPosition(pose.data(), nullptr), 1);
  EXPECT_EQ(pose[12], 1.0);
  EXPECT_EQ(m_arm.GetTriggeredPosition(pose.data(), nullptr), 1);
  EXPECT_EQ(pose[12], 2.0);
  EXPECT_EQ(m_arm.GetTriggeredPosition(nullptr, nullptr), 0) << "no pose buffer";
}

// The file is written before BeginArm, and a single triggered pose must then take at least the 40
// ms.
TEST_F(SimuArmTest, EachPoseWaitsTheLineDelay) {
  WriteIni("[Arm parameters]\nDelay between lines=40\n");
  m_arm.BeginArm();
  std::array<double, 16> pose{};
  const auto start = std::chrono::steady_clock::now();
  m_arm.GetTriggeredPosition(pose.data(), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

struct SettingsCase {
  const char* file;
  std::uint16_t triggerDuration;
  int lineDelay;
};

// Section and key names match in any case, with blanks around "=". 70000 keeps its low 16 bits,
// 70000 - 65536 = 4464. "12abc" reads 12, while an empty value or "abc" reads 0. The delay is
// signed, so -5 stays. Twenty nines saturate to 4294967295, whose low 16 bits are 65535. A key in
// another section is not read.
TEST_F(SimuArmTest, SettingsReadAsUnsignedDecimalNumbers) {
  const SettingsCase cases[] = {
      {"[Arm parameters]\nTrigger duration=250\nDelay between lines=30\n", 250, 30},
      {"[arm PARAMETERS]\ntrigger duration = 70000\n", 4464, 0},
      {"[Arm parameters]\nTrigger duration=12abc\nDelay between lines=abc\n", 12, 0},
      {"[Arm parameters]\nTrigger duration=\nDelay between lines=-5\n", 0, -5},
      {"[Arm parameters]\nTrigger duration=99999999999999999999\n", 65535, 0},
      {"[Other]\nTrigger duration=250\n", 0, 0},
  };
  // Each case rewrites the whole file, so no key carries over from the case before.
  for (const SettingsCase& c : cases) {
    WriteIni(c.file);
    const SimuSettings settings = SimuSettings::Load(IniPath());
    EXPECT_EQ(settings.triggerDuration, c.triggerDuration) << c.file;
    EXPECT_EQ(settings.lineDelay, c.lineDelay) << c.file;
  }
  std::filesystem::remove(IniPath());
  EXPECT_EQ(SimuSettings::Load(IniPath()).triggerDuration, 0) << "no file";
}

// Save keeps the leading comment and changes the existing delay in place; the missing trigger key
// is appended to the end of its section. Both values, 65535 and the negative delay, read back
// unchanged.
TEST_F(SimuArmTest, SettingsAreSavedAsDecimalNumbersAndReadBack) {
  WriteIni("; simulated arm\n[Arm parameters]\nDelay between lines=3\n");
  ASSERT_TRUE((SimuSettings{65535, -2}).Save(IniPath()));
  std::ifstream in(IniPath());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "; simulated arm\n[Arm parameters]\nDelay between lines=-2\nTrigger duration=65535\n");
  const SimuSettings read = SimuSettings::Load(IniPath());
  EXPECT_EQ(read.triggerDuration, 65535);
  EXPECT_EQ(read.lineDelay, -2);
}

}  // namespace
