// The settings record: its defaults byte for byte, the load rules of every
// kind of field, the save and the smaller reload of the initialisation.
#include "ConfigSettings.h"
#include "CQV_CmdSetup.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The defaults as laid out in memory, rows of 16 bytes at offsets 0, 16, ... 144.
const char* const kDefaultDump =
    "a0000000 01000000 02000000 0a000000 50c30000 00000001 01000100 cdcccc3d "
    "00020000 00000000 00000000 00000000 02000000 12010041 95000000 20206000 "
    "0000803f 01000101 01000000 01000000 00000000 60a46000 f0101000 ffff0000 "
    "c0c0c000 c0c0c000 00000000 01000000 00000000 00008242 00000000 00010000 "
    "10000000 00000000 9a999999 9999993f 9a999999 9999b93f 00010000 00000000";

// Drops the spaces, then reads each pair of hex digits as one byte. A lone trailing digit is
// ignored.
std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Copies the object's raw bytes, padding included, so that a comparison sees every byte of the
// record.
std::vector<std::uint8_t> BytesOf(const CQV_ConfigSettings& settings) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&settings);
  return std::vector<std::uint8_t>(p, p + sizeof settings);
}

// Compares only up to the shorter length and returns each index where the bytes differ.
std::vector<std::size_t> DifferingOffsets(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) offsets.push_back(i);
  return offsets;
}

class ConfigSettingsTest : public ::testing::Test {
 protected:
  // Loads the whole record with the store as the test left it.
  const CQV_ConfigSettings& FullLoad() {
    // Loading with mode 1 fills the one record that GetConfigSettings returns. Every call
    // therefore overwrites what the previous load left behind.
    CQV_CmdSetup setup;
    setup.LoadSaveSettings(1);
    return *GetConfigSettings();
  }

  // A fresh store for each test. Values are written through its User() view before a load or
  // checked after a save.
  TempRegistry m_registry;
};

TEST_F(ConfigSettingsTest, ConstructionWritesTheDefaultsByteForByte) {
  // Filling the record with 0xAB first shows that constructing a CQV_CmdSetup writes every byte.
  // Any byte it skipped would still read 0xAB.
  std::memset(GetConfigSettings(), 0xAB, sizeof(CQV_ConfigSettings));
  CQV_CmdSetup setup;
  EXPECT_EQ(BytesOf(*GetConfigSettings()), FromHex(kDefaultDump));
  EXPECT_EQ(setup.GetName(), L"Setup");
}

TEST_F(ConfigSettingsTest, FullLoadFromAnEmptyStoreDiffersOnlyInSmoothFilter) {
  const std::vector<std::uint8_t> loaded = BytesOf(FullLoad());
  // After a load from an empty store, only byte 36 differs from the constructed defaults, and
  // SmoothFilter ends up as 1.
  EXPECT_EQ(DifferingOffsets(loaded, FromHex(kDefaultDump)), std::vector<std::size_t>{36});
  EXPECT_EQ(GetConfigSettings()->SmoothFilter, 1);
}

TEST_F(ConfigSettingsTest, NumbersFollowTheirLoadRules) {
  struct Case {
    const wchar_t* name;
    std::uint32_t stored;
    std::uint32_t CQV_ConfigSettings::*field;
    std::uint32_t expected;
  };
  // MovingMaxPoint below 1000 gives 50000, while 1000 is kept. 70000 gives 4464, which is 70000 -
  // 65536. MovingNbStripe 0 gives 1, 300 is capped to 100, and 65537 gives 1. Values out of range
  // fall back: glShadeMode 9 gives 2, and a background over 24 bits gives 0x602020. DebugMode
  // keeps 15 but turns 16 into 0.
  const Case cases[] = {
      {L"MovingMaxPoint", 999, &CQV_ConfigSettings::MovingMaxPoint, 50000},
      {L"MovingMaxPoint", 70000, &CQV_ConfigSettings::MovingMaxPoint, 4464},
      {L"MovingMaxPoint", 1000, &CQV_ConfigSettings::MovingMaxPoint, 1000},
      {L"MovingNbStripe", 0, &CQV_ConfigSettings::MovingNbStripe, 1},
      {L"MovingNbStripe", 300, &CQV_ConfigSettings::MovingNbStripe, 100},
      {L"MovingNbStripe", 65537, &CQV_ConfigSettings::MovingNbStripe, 1},
      {L"MovingNbPoint", 55, &CQV_ConfigSettings::MovingNbPoint, 55},
      {L"glShadeMode", 9, &CQV_ConfigSettings::glShadeMode, 2},
      {L"glForcePixel", 32, &CQV_ConfigSettings::glForcePixel, 32},
      {L"glBackGround", 0x1000000, &CQV_ConfigSettings::glBackGround, 0x602020},
      {L"glSelectColor", 0xFFFFFF, &CQV_ConfigSettings::glSelectColor, 0xFFFFFF},
      {L"StepPointsA", 0, &CQV_ConfigSettings::StepPointsA, 1},
      {L"SizeTree", 256, &CQV_ConfigSettings::SizeTree, 16},
      {L"DebugMode", 15, &CQV_ConfigSettings::DebugMode, 15},
      {L"DebugMode", 16, &CQV_ConfigSettings::DebugMode, 0},
  };
  for (const Case& c : cases) {
    // The wide name is narrowed character by character, which is enough for these ASCII names.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " = " << c.stored);
    m_registry.User().WriteDword(kUserConfig, c.name, c.stored);
    EXPECT_EQ(FullLoad().*c.field, c.expected);
  }
}

TEST_F(ConfigSettingsTest, BytesAndSmoothFilterFollowTheirLoadRules) {
  struct Case {
    const wchar_t* name;
    std::uint32_t stored;
    std::size_t offset;
    unsigned expected;
  };
  // These fields are checked by their byte offset in the record. SmoothExtract 0 and 6 give 2,
  // while 5 is kept. SmoothCamera 3 gives 0. glAmbiantLight 256 gives 18, while glDiffuseLight2
  // keeps 255. CalibrationMethod 258 gives 2.
  const Case cases[] = {
      {L"SmoothExtract", 0, 33, 2},   {L"SmoothExtract", 6, 33, 2},     {L"SmoothExtract", 5, 33, 5},
      {L"SmoothCamera", 3, 32, 0},    {L"SmoothNeighbour", 5, 35, 5},   {L"glAmbiantLight", 256, 52, 18},
      {L"glDiffuseLight2", 255, 56, 255}, {L"CalibrationMethod", 258, 26, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " = " << c.stored);
    m_registry.User().WriteDword(kUserConfig, c.name, c.stored);
    EXPECT_EQ(BytesOf(FullLoad())[c.offset], c.expected);
  }
  // SmoothFilter 0 gives 1, and 7 is kept. 300 gives 44, which is 300 - 256.
  for (auto [stored, expected] : {std::pair{0u, 1u}, {300u, 44u}, {7u, 7u}}) {
    m_registry.User().WriteDword(kUserConfig, L"SmoothFilter", stored);
    EXPECT_EQ(FullLoad().SmoothFilter, expected) << stored;
  }
}

TEST_F(ConfigSettingsTest, FloatsAreTextWithRangeRules) {
  struct Case {
    const wchar_t* name;
    const wchar_t* stored;  // null: absent
    float CQV_ConfigSettings::*field;
    float expected;
  };
  // Floats are stored as text. glPointSize 0, 10.5 or non-numeric text gives 1.0, while 10.0 is
  // kept. An absent GridBoundsAngle gives 65. A negative SmoothStep gives 0.1.
  const Case cases[] = {
      {L"glPointSize", L"0", &CQV_ConfigSettings::glPointSize, 1.0f},
      {L"glPointSize", L"10.0", &CQV_ConfigSettings::glPointSize, 10.0f},
      {L"glPointSize", L"10.5", &CQV_ConfigSettings::glPointSize, 1.0f},
      {L"glPointSize", L"pixel", &CQV_ConfigSettings::glPointSize, 1.0f},
      {L"GridBoundsAngle", nullptr, &CQV_ConfigSettings::GridBoundsAngle, 65.0f},
      {L"GridBoundsAngle", L"5.0", &CQV_ConfigSettings::GridBoundsAngle, 5.0f},
      {L"GridBoundsAngle", L"65.0", &CQV_ConfigSettings::GridBoundsAngle, 65.0f},
      {L"SmoothStep", L"2.0", &CQV_ConfigSettings::SmoothStep, 2.0f},
      {L"SmoothStep", L"-1", &CQV_ConfigSettings::SmoothStep, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    // Deleting the value makes the absent case real even though an earlier case may have written
    // the same name.
    if (c.stored)
      m_registry.User().WriteString(kUserConfig, c.name, c.stored);
    else
      m_registry.User().DeleteValue(kUserConfig, c.name);
    EXPECT_EQ(FullLoad().*c.field, c.expected);
  }
}

// A flag counts only as a one-byte binary value. The DWORD glFog and the two-byte Console are
// ignored, so they keep 1 and 0.
TEST_F(ConfigSettingsTest, FlagsOfAnotherTypeTakeTheirDefault) {
  m_registry.User().WriteDword(kUserConfig, L"glFog", 0);        // a number, not a flag
  m_registry.User().WriteBinary(kUserConfig, L"ShowReference", {1});
  m_registry.User().WriteBinary(kUserConfig, L"Console", {1, 0});  // two bytes: not a flag
  const CQV_ConfigSettings& s = FullLoad();
  EXPECT_EQ(s.glFog, 1);
  EXPECT_EQ(s.ShowReference, 1);
  EXPECT_EQ(s.Console, 0);
}

// These flags live under their own key. A binary 7 gives 1. The DWORD 0x100 is read by its first
// byte, which is 0. The string gives 1. DisplayRelativeAxes was never written and reads 1.
TEST_F(ConfigSettingsTest, DisplayFlagsComeFromTheDisplayKey) {
  const wchar_t* display = L"Software\\Xelto Technologies\\Varistane\\Display";
  m_registry.User().WriteBinary(display, L"Display bounding box", {7});
  m_registry.User().WriteDword(display, L"Display absolute axes", 0x100);  // first byte 0
  m_registry.User().WriteString(display, L"Display laser line during pause", L"x");
  const CQV_ConfigSettings& s = FullLoad();
  EXPECT_EQ(s.DisplayBoundingBox, 1);
  EXPECT_EQ(s.DisplayAbsoluteAxes, 0);
  EXPECT_EQ(s.DisplayRelativeAxes, 1);
  EXPECT_EQ(s.DisplayLaserLineDuringPause, 1);
}

TEST_F(ConfigSettingsTest, SaveWritesTheEditableFieldsAndReloads) {
  CQV_CmdSetup setup;
  CQV_ConfigSettings& s = *GetConfigSettings();
  s.MovingNbStripe = 7;
  s.SmoothStep = 0.25f;
  s.glPointSize = 2.5f;
  s.glBackGround = 0x123456;
  s.DisplayBoundingBox = 1;
  s.SelectMode = 3;
  s.DebugMode = 9;  // never written back
  // Mode 0 saves. SmoothStep is written with one decimal, so 0.25 becomes "0.2" and reloads as
  // 0.2. glFog is stored as a one-byte binary value. DebugMode and glBitmapMode are not written.
  setup.LoadSaveSettings(0);

  const platform::Registry user = m_registry.User();
  EXPECT_EQ(user.ReadString(kUserConfig, L"SmoothStep"), L"0.2");  // one decimal
  EXPECT_EQ(user.ReadString(kUserConfig, L"glPointSize"), L"2.5");
  EXPECT_EQ(user.ReadDword(kUserConfig, L"glBackGround"), 0x123456u);
  EXPECT_EQ(user.ReadBinary(kUserConfig, L"glFog"), std::vector<std::uint8_t>{1});
  EXPECT_FALSE(user.Read(kUserConfig, L"DebugMode").has_value());
  EXPECT_FALSE(user.Read(kUserConfig, L"glBitmapMode").has_value());

  const CQV_ConfigSettings& loaded = FullLoad();
  EXPECT_EQ(loaded.MovingNbStripe, 7u);
  EXPECT_FLOAT_EQ(loaded.SmoothStep, 0.2f);
  EXPECT_EQ(loaded.DisplayBoundingBox, 1);
  EXPECT_EQ(loaded.SelectMode, 3u);
  // DebugMode has no stored value, so the reload gives 0 instead of the 9 that was set before
  // saving.
  EXPECT_EQ(loaded.DebugMode, 0u);
}

TEST_F(ConfigSettingsTest, ReloadOfTheInitialisationReadsItsSubsetWithItsOwnRules) {
  CQV_CmdSetup setup;
  m_registry.User().WriteDword(kUserConfig, L"DebugMode", 2);
  m_registry.User().WriteDword(kUserConfig, L"DoubleSpeed", 5);  // read as a number here
  m_registry.User().WriteDword(kUserConfig, L"SmoothExtract", 4);  // not in the subset
  m_registry.User().WriteBinary(kUserConfig, L"Console", {1});
  // The smaller reload reads only its own subset. DebugMode 2 gives 0, while 1 is kept.
  // DoubleSpeed is read as a number, so 5 gives 1 and 0 is kept. SmoothExtract is not part of the
  // subset and stays at its default 2.
  LoadSaveConfigSettings(1);
  const CQV_ConfigSettings& s = *GetConfigSettings();
  EXPECT_EQ(s.DebugMode, 0u);
  EXPECT_EQ(s.DoubleSpeed, 1);
  EXPECT_EQ(s.Console, 1);
  EXPECT_EQ(s.SmoothExtract, 2);

  m_registry.User().WriteDword(kUserConfig, L"DebugMode", 1);
  m_registry.User().WriteDword(kUserConfig, L"DoubleSpeed", 0);
  LoadSaveConfigSettings(1);
  EXPECT_EQ(s.DebugMode, 1u);
  EXPECT_EQ(s.DoubleSpeed, 0);
  // The full load reads DoubleSpeed as a one-byte flag: the number counts as absent.
  EXPECT_EQ(FullLoad().DoubleSpeed, 1);
}

TEST_F(ConfigSettingsTest, OtherModesDoNothing) {
  CQV_CmdSetup setup;
  m_registry.User().WriteDword(kUserConfig, L"MovingNbStripe", 9);
  const std::vector<std::uint8_t> before = BytesOf(*GetConfigSettings());
  // Mode 2 of LoadSaveSettings and mode 0 of LoadSaveConfigSettings neither load nor save. The
  // record is unchanged and no value is written.
  setup.LoadSaveSettings(2);
  LoadSaveConfigSettings(0);
  EXPECT_EQ(BytesOf(*GetConfigSettings()), before);
  EXPECT_FALSE(m_registry.User().Read(kUserConfig, L"MovingNbPoint").has_value());
}

}  // namespace
