// The registry accessors: user key with the machine-key fallback and its
// copy-back, the product machine key, display flags, the named getters with
// their rules, and the host-profile mode of a host named "VARISTANE".
#include "CoreCalibSettings.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "support/ChildProcess.h"
#include "support/TempRegistry.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Each test of this fixture and of CurrentMireTest writes and reads settings through m_registry:
// its User() and Machine() keys and its Folder().
class RegistrySettingsTest : public ::testing::Test {
 protected:
  TempRegistry m_registry;
};

TEST_F(RegistrySettingsTest, KeyPathsOfTheProduct) {
  EXPECT_EQ(UserKeyPath(kProductName, kSectionConfig), kUserConfig);
  EXPECT_EQ(MachineKeyPath(kProductName, kSectionConfig), kMachineConfig);
  EXPECT_EQ(ProductMachineKeyPath(kProductName, L""), L"SOFTWARE\\VARISTANE Xelto industrie Application\\VARISTANE");
}

// Each value exists only in the machine key. Each getter answers it and copies it into the user
// key with the same registry type. The one-byte binary {1} reads as 1 through GetIsMachine.
TEST_F(RegistrySettingsTest, AMachineOnlyValueIsCopiedToTheUserKeyWithItsType) {
  const RegistryValue values[] = {RegistryValue::String(L"TDV2"), RegistryValue::Dword(42),
                                  RegistryValue::Binary({1})};
  const wchar_t* names[] = {L"Sensor", L"Decimation", L"IsMachine"};
  for (int i = 0; i < 3; ++i) m_registry.Machine().Write(kMachineConfig, names[i], values[i]);

  EXPECT_EQ(GetSensor(), L"TDV2");
  EXPECT_EQ(GetDecimation(), 42u);
  EXPECT_EQ(GetIsMachine(), 1);
  // The streamed index names the value whose copy differs.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_registry.User().Read(kUserConfig, names[i]), values[i]) << i;
}

// When neither key has the value, both readers return false and set the output to the default,
// which overwrites "unchanged". The user key gains nothing.
TEST_F(RegistrySettingsTest, AValueAbsentFromBothKeysGivesTheDefaultAndIsNotCreated) {
  std::wstring text = L"unchanged";
  EXPECT_FALSE(ReadConfigString(kProductName, kSectionConfig, L"Sensor", L"TDV", text));
  EXPECT_EQ(text, L"TDV");
  std::uint32_t number = 0;
  EXPECT_FALSE(ReadConfigDword(kProductName, kSectionConfig, L"MaxFreqOneShoot", 60, number));
  EXPECT_EQ(number, 60u);
  EXPECT_FALSE(m_registry.User().Read(kUserConfig, L"Sensor").has_value());
  EXPECT_FALSE(m_registry.User().Read(kUserConfig, L"MaxFreqOneShoot").has_value());
}

// The user key holds "7" as a string where a dword is read. The getter ignores it, answers the
// machine dword 3, and replaces the user value with that dword.
TEST_F(RegistrySettingsTest, AWronglyTypedUserValueIsReplacedByTheMachineValue) {
  m_registry.User().WriteString(kUserConfig, L"Decimation", L"7");
  m_registry.Machine().WriteDword(kMachineConfig, L"Decimation", 3);
  EXPECT_EQ(GetDecimation(), 3u);
  EXPECT_EQ(m_registry.User().Read(kUserConfig, L"Decimation"), RegistryValue::Dword(3));
}

TEST_F(RegistrySettingsTest, TextsTooLongToReadOrWrite) {
  m_registry.User().WriteString(kUserConfig, L"HardWarePath", std::wstring(260, L'a'));
  // 260 characters read back as empty. The setter refuses 250 characters and accepts 249, and all
  // 249 read back.
  EXPECT_EQ(GetHardWarePath(), L"");  // does not fit the 259-character read
  EXPECT_FALSE(SetStep(std::wstring(250, L'1')));
  EXPECT_TRUE(SetStep(std::wstring(249, L'1')));
  EXPECT_EQ(GetStep().size(), 249u);
}

// CurrentMachine is found in the product machine key. It is not copied into the user key, unlike
// the config values above.
TEST_F(RegistrySettingsTest, MachineConfigStringFallsBackToTheProductMachineKeyWithoutCopy) {
  m_registry.Machine().WriteString(kProductMachineConfig, L"CurrentMachine", L"Arm.par");
  EXPECT_EQ(GetCurrentMachine(), L"Arm.par");
  EXPECT_FALSE(m_registry.User().Read(kUserConfig, L"CurrentMachine").has_value());

  // A dword where a string is expected gives an empty answer.
  m_registry.Machine().WriteDword(kProductMachineConfig, L"CurrentHead", 4);  // not a string
  EXPECT_EQ(GetCurrentHead(), L"");

  // After the setter, the getter returns the new name instead of the product machine key's.
  EXPECT_TRUE(SetCurrentMachine(L"Cnc.par"));
  EXPECT_EQ(GetCurrentMachine(), L"Cnc.par");
}

// With an empty registry, each getter answers its built-in default.
TEST_F(RegistrySettingsTest, GetterRules) {
  EXPECT_EQ(GetFrequency(), L"30");
  EXPECT_EQ(GetStep(), L"0.200000");
  EXPECT_EQ(GetSphereDiameter(), L"25");
  EXPECT_EQ(GetLastVideoSetup(), L"<Default>");
  EXPECT_EQ(GetLanguage(), L"US");
  EXPECT_FLOAT_EQ(GetglCoefGradient(), 1.6f);

  // An empty stored Step counts as absent and gives the default again.
  m_registry.User().WriteString(kUserConfig, L"Step", L"");
  EXPECT_EQ(GetStep(), L"0.200000");
  // A stored 75 is not answered as it stands: it reads as 60.
  m_registry.User().WriteDword(kUserConfig, L"MaxFreqOneShoot", 75);
  EXPECT_EQ(GetMaxFreqOneShoot(), 60u);
  // glCoefGradient is stored as text and read as a float.
  m_registry.User().WriteString(kUserConfig, L"glCoefGradient", L"2.5");
  EXPECT_FLOAT_EQ(GetglCoefGradient(), 2.5f);

  // Language is written under the product's Settings subkey of the user hive, not under
  // kUserConfig.
  EXPECT_TRUE(SetLanguage(L"FR"));
  EXPECT_EQ(m_registry.User().ReadString(
                L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Settings", L"Language"),
            L"FR");
}

// 7 is above four, so it reads as 3, and the user key is rewritten to 3. Four itself is kept.
TEST_F(RegistrySettingsTest, HardwareFilterAboveFourReadsAsThreeAndIsWrittenBack) {
  m_registry.User().WriteDword(kUserConfig, L"HardwareFilter", 7);
  EXPECT_EQ(GetHardwareFilter(), 3u);
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"HardwareFilter"), 3u);
  m_registry.User().WriteDword(kUserConfig, L"HardwareFilter", 4);
  EXPECT_EQ(GetHardwareFilter(), 4u);
}

// ReadUserFlag returns false and leaves the flag at 9 when the value is missing or is 1001 bytes
// long. An empty binary value is accepted and gives 0. SetDisplayRelativeAxes stores a one-byte
// binary.
TEST_F(RegistrySettingsTest, DisplayFlagsReadRawData) {
  uint8_t flag = 9;
  EXPECT_FALSE(ReadUserFlag(platform::RegistryHive::CurrentUser, kDisplayKey, L"Display bounding box", flag));
  EXPECT_EQ(flag, 9);
  m_registry.User().WriteBinary(kDisplayKey, L"Display bounding box", std::vector<std::uint8_t>(1001, 1));
  EXPECT_FALSE(ReadUserFlag(platform::RegistryHive::CurrentUser, kDisplayKey, L"Display bounding box", flag));
  m_registry.User().WriteBinary(kDisplayKey, L"Display bounding box", {});
  EXPECT_TRUE(ReadUserFlag(platform::RegistryHive::CurrentUser, kDisplayKey, L"Display bounding box", flag));
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(SetDisplayRelativeAxes(0));
  EXPECT_EQ(GetDisplayRelativeAxes(), 0);
  EXPECT_EQ(m_registry.User().Read(kDisplayKey, L"Display relative axes"), RegistryValue::Binary({0}));
}

// SetUp creates hardware/CALIBRATION under the test folder. It stores HardWarePath with a
// backslash separator, so GetCurrentMire must turn that stored form into the real folder. Touch
// creates a one-byte file there.
class CurrentMireTest : public RegistrySettingsTest {
 protected:
  void SetUp() override {
    m_calibrations = m_registry.Folder() / "hardware" / "CALIBRATION";
    std::filesystem::create_directories(m_calibrations);
    // A stored Windows-style folder name: backslashes separate.
    std::wstring hardware = platform::Utf8ToWide(m_registry.Folder().string()) + L"\\hardware";
    m_registry.User().WriteString(kUserConfig, L"HardWarePath", hardware);
  }
  void Touch(const char* name) { std::ofstream(m_calibrations / name) << "x"; }

  std::filesystem::path m_calibrations;
};

// Only the .CAL file is a candidate; notes.txt is not. The single candidate is answered and stored
// as CurrentMire.
TEST_F(CurrentMireTest, ASoleCalibrationFileIsChosenAndStored) {
  Touch("RQA_0001.CAL");
  Touch("notes.txt");
  EXPECT_EQ(GetCurrentMire(), L"RQA_0001.CAL");
  EXPECT_EQ(m_registry.User().ReadString(kUserConfig, L"CurrentMire"), L"RQA_0001.CAL");
}

// Lower-case .cal files also count, so two of them give no choice, and nothing is stored.
TEST_F(CurrentMireTest, TwoCandidatesChooseNothing) {
  Touch("a.cal");
  Touch("b.cal");
  EXPECT_EQ(GetCurrentMire(), L"");
  EXPECT_FALSE(m_registry.User().Read(kUserConfig, L"CurrentMire").has_value());
}

// CalibrationMethod 2 makes .mir the pattern, so target.mir is the only candidate and a.cal is
// ignored. Then the stored name other.mir is answered even though no such file exists.
TEST_F(CurrentMireTest, TheMethodChoosesThePatternAndAStoredNameWins) {
  Touch("a.cal");
  Touch("target.mir");
  m_registry.User().WriteDword(kUserConfig, L"CalibrationMethod", 2);
  EXPECT_EQ(CoreCalibSettings().GetCalibrationMethod(), 2u);
  EXPECT_EQ(GetCurrentMire(), L"target.mir");
  SetCurrentMire(L"other.mir");
  EXPECT_EQ(GetCurrentMire(), L"other.mir");
}

TEST(CalibrationFileNameTest, OnlyAPlainFileNameOfTheCalibrationFolder) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"RQA_0001.CAL", true}, {"a b.mir", true},       {".cal", true},         {"..cal", true},
      {"", false},            {".", false},            {"..", false},          {"../outside.cal", false},
      {"..\\x.cal", false},   {"sub/x.cal", false},    {"sub\\x.cal", false},  {"/abs.cal", false},
      {"x.cal/", false},      {"C:x.cal", false},      {"C:\\x.cal", false},   {"C:", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCalibrationFileName(c.name), c.accepted) << c.name;
}

// Runs in a child started with argv[0] "VARISTANE" (see HostProfileMode below).
TEST(HostProfileChild, ReadsAndWritesThroughTheProfile) {
  // The parent starts this test with IsChildRun true. In a normal run it is skipped.
  if (!IsChildRun()) GTEST_SKIP() << "runs only as the child of HostProfileMode";
  // The child's argv[0] is the host's name, which turns the mode on.
  ASSERT_TRUE(IsHostProfileMode());
  std::uint8_t flag = 7;
  // The values come from the dwords HostProfileMode wrote before starting the child.
  EXPECT_TRUE(ReadConfigByte(kProductName, kSectionConfig, L"glFog", 1, flag));
  EXPECT_EQ(flag, 0);  // profile integer 2 is not 1
  EXPECT_TRUE(ReadConfigByte(kProductName, kSectionConfig, L"glLight1", 0, flag));
  EXPECT_EQ(flag, 1);  // profile integer 1
  std::uint32_t number = 0;
  // In this mode an absent value still returns true with its default. Outside this mode, an absent
  // value returns false.
  EXPECT_TRUE(ReadConfigDword(kProductName, kSectionConfig, L"Decimation", 5, number));  // missing: still read
  EXPECT_EQ(number, 5u);
  // The byte lands in the user config key as a dword. A fresh current-user Registry reads it back.
  EXPECT_TRUE(WriteConfigByte(kProductName, kSectionConfig, L"ShowReference", 1));
  EXPECT_EQ(platform::Registry(platform::RegistryHive::CurrentUser).Read(kUserConfig, L"ShowReference"),
            RegistryValue::Dword(1));
}

// The test program's own name does not turn the mode on. The parent prepares the user values, and
// an exit status of 0 means the child's tests passed.
TEST_F(RegistrySettingsTest, HostProfileMode) {
  EXPECT_FALSE(IsHostProfileMode());
  m_registry.User().WriteDword(kUserConfig, L"glFog", 2);
  m_registry.User().WriteDword(kUserConfig, L"glLight1", 1);
  EXPECT_EQ(RunChildTest("HostProfileChild.*", "VARISTANE"), 0);
}

}  // namespace
