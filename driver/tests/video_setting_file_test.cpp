// The named video settings of "REGLAGE.INI": the three readers' defaults and
// limits, SetVideoSetting against the control-unit simulator, and the names
// handed to the core, never past the caller's capacity.
#include "DriverTestSupport.h"

#include "CQV_VideoSettingFile.h"
#include "IniProfile.h"
#include "NamedSettings.h"
#include "Text.h"

#include <array>
#include <cstring>

using namespace drivertest;

namespace {

// Fixture that points every test at the settings file in the simulated hardware folder; the file
// itself is only created once a key is written.
class VideoSettingFileTest : public DriverTest {
 protected:
  std::string IniPath() const { return (m_hardware.Path() / "REGLAGE.INI").string(); }
  // Because ASSERT_TRUE sits in a void helper, a failed write ends only this helper, not the
  // calling test, which then goes on and fails on its own expectations.
  void WriteKey(const std::wstring& section, const wchar_t* key, const std::wstring& value) const {
    ASSERT_TRUE(platform::WriteProfileString(IniPath(), section, key, value));
  }
};

}  // namespace

// Each case writes POWER, TIME and FILTRER (or leaves them absent) and reads the section through
// the three readers. The rows show their rules: absent keys give {0, 0, 2} to SensorStart and
// Window but {6, 4, 15} to SetVideoSetting. Out-of-range values, e.g. power 9 or -3, time -1 or 8,
// filter 300 or -5, become {6, 7, 255} for SensorStart and Window. SetVideoSetting instead takes
// the nearer bound, so 9 gives 6, -1 gives 0, 300 gives 255 and -5 gives 0.
TEST_F(VideoSettingFileTest, EachReaderHasItsDefaultsAndLimits) {
  struct Case {
    const wchar_t* power;  // null: key absent
    const wchar_t* time;
    const wchar_t* filter;
    // Each expected value lists power, time and filter in that order, as the Write test below
    // confirms through the keys it produces.
    VideoSetting sensorStart, setVideoSetting, window;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, {0, 0, 2}, {6, 4, 15}, {0, 0, 2}},
      {L"2", nullptr, nullptr, {2, 0, 2}, {2, 4, 15}, {2, 0, 2}},
      {L"9", L"-1", L"300", {6, 7, 255}, {6, 0, 255}, {6, 7, 255}},
      {L"-3", L"8", L"-5", {6, 7, 255}, {0, 7, 0}, {6, 7, 255}},
      {L"3", L"5", L"1", {3, 5, 2}, {3, 5, 1}, {3, 5, 2}},
      {L"6", L"7", L"255", {6, 7, 255}, {6, 7, 255}, {6, 7, 255}},
  };
  for (const Case& c : cases) {
    // Each case starts from a section S that holds only the unrelated key Other. No key left by an
    // earlier case can leak in, and the section still exists when all three keys are absent.
    ASSERT_TRUE(platform::WriteProfileString(IniPath(), L"S", std::nullopt, std::nullopt));
    ASSERT_TRUE(platform::WriteProfileString(IniPath(), L"S", L"Other", std::wstring(L"1")));
    if (c.power != nullptr) WriteKey(L"S", L"POWER", c.power);
    if (c.time != nullptr) WriteKey(L"S", L"TIME", c.time);
    if (c.filter != nullptr) WriteKey(L"S", L"FILTRER", c.filter);
    // Built after the keys are written, so the readers see this case's content.
    const CQV_VideoSettingFile file;
    // Labels a failure with the case's raw values, e.g. "9/-1/300" or "-/-/-" when every key is
    // absent.
    const std::string label = platform::WideToUtf8(std::wstring(c.power ? c.power : L"-") + L"/" +
                                                   (c.time ? c.time : L"-") + L"/" + (c.filter ? c.filter : L"-"));
    EXPECT_EQ(file.Read(L"S", VideoSettingReader::SensorStart), c.sensorStart) << label;
    EXPECT_EQ(file.Read(L"S", VideoSettingReader::SetVideoSetting), c.setVideoSetting) << label;
    EXPECT_EQ(file.Read(L"S", VideoSettingReader::Window), c.window) << label;
  }
}

TEST_F(VideoSettingFileTest, WritesDecimalKeysFindsExactNamesAndDeletesSections) {
  // The file is found without regard to case, and kept under its own name.
  const std::string lower = (m_hardware.Path() / "reglage.ini").string();
  ASSERT_TRUE(platform::WriteProfileString(lower, L"Matt", L"POWER", std::wstring(L"1")));
  const CQV_VideoSettingFile file;
  EXPECT_EQ(file.GetPath(), lower);
  ASSERT_TRUE(file.Write(L"Shiny", {4, 3, 200}));
  EXPECT_EQ(platform::GetProfileString(lower, L"Shiny", L"POWER", L""), L"4");
  EXPECT_EQ(platform::GetProfileString(lower, L"Shiny", L"TIME", L""), L"3");
  EXPECT_EQ(platform::GetProfileString(lower, L"Shiny", L"FILTRER", L""), L"200");
  EXPECT_EQ(file.Names(), (std::vector<std::wstring>{L"Matt", L"Shiny"}));
  EXPECT_TRUE(file.Contains(L"Shiny"));
  EXPECT_FALSE(file.Contains(L"shiny")) << "names are compared exactly";
  // ']' would end a section header, so Write refuses the name and reports false.
  EXPECT_FALSE(file.Write(L"Bad]name", {1, 1, 1})) << "a name that cannot be a section";
  ASSERT_TRUE(file.Delete(L"Matt"));
  EXPECT_EQ(file.Names(), (std::vector<std::wstring>{L"Shiny"}));
  // Deleting a section that does not exist still reports success.
  EXPECT_TRUE(file.Delete(L"Never there"));
}

TEST_F(VideoSettingFileTest, SetVideoSettingSendsTheSectionWithItsDefaultsAndKeepsTheName) {
  struct Case {
    const char* name;
    const wchar_t* power;
    const wchar_t* time;
    std::uint8_t sentPower, sentTime, sentLut;
  };
  const Case cases[] = {
      {"Only power", L"2", nullptr, 2, 4, 15},
      {"Too strong", L"9", nullptr, 6, 4, 15},
      {"Negative time", nullptr, L"-1", 6, 0, 15},
      {"<Default>", nullptr, nullptr, 6, 4, 15},
  };
  for (const Case& c : cases) {
    // The API takes UTF-8 names; the file is written with wide names.
    const std::wstring section = platform::Utf8ToWide(c.name);
    if (c.power != nullptr) WriteKey(section, L"POWER", c.power);
    if (c.time != nullptr) WriteKey(section, L"TIME", c.time);
  }
  StartUnit();
  MakeApp();
  StartSensor();
  for (const Case& c : cases) {
    const std::size_t before = Requests().size();
    // The return value is the integration time that was sent, e.g. 4 for "Only power" because TIME
    // falls back to the default of 4.
    EXPECT_EQ(m_app->SetVideoSetting(c.name), c.sentTime) << c.name;
    const std::vector<Bytes> sent = Requests();
    // Every accepted name sends exactly one frame, even "<Default>", which has no section and so
    // sends the defaults 6, 4, 15.
    ASSERT_EQ(sent.size(), before + 1) << c.name;
    EXPECT_EQ(sent.back(), VideoSettingsFrame(c.sentPower, c.sentTime, c.sentLut)) << c.name;
    EXPECT_EQ(GetLastVideoSetup(), platform::Utf8ToWide(c.name));
  }
  // The last case sent power 6 and time 4; the simulator applies frames on its own thread, so the
  // test pumps until its state shows them.
  ASSERT_TRUE(PumpUntil([&] { return m_sim.State().laserPower == 6 && m_sim.State().integrationTime == 4; }));
}

TEST_F(VideoSettingFileTest, CustomSendsNothingAndAnswersTheUnitsIntegrationTime) {
  MakeApp();
  // With no unit connection, "<Custom>" answers 4 and sends nothing.
  EXPECT_EQ(m_app->SetVideoSetting("<Custom>"), 4) << "4 without a unit connection";
  EXPECT_EQ(GetLastVideoSetup(), L"<Custom>");
  EXPECT_EQ(m_app->SetVideoSetting("Only in memory"), 0) << "no section: refused";
  EXPECT_EQ(GetLastVideoSetup(), L"<Custom>") << "the refused name is not kept";

  StartUnit();
  StartSensor();
  // Leaves the unit at integration time 6, which "<Custom>" then reports back without sending a
  // frame.
  ASSERT_EQ(m_app->SetVideoSettings(20, 3, 6), 6);
  const std::size_t before = Requests().size();
  EXPECT_EQ(m_app->SetVideoSetting("<Custom>"), 6);
  EXPECT_EQ(Requests().size(), before);
}

TEST_F(VideoSettingFileTest, NamesFillConsecutiveEntriesWithinTheCapacity) {
  MakeApp();
  for (const wchar_t* name : {L"Alpha", L"Beta", L"Gamma"}) WriteKey(name, L"POWER", L"1");
  EXPECT_EQ(m_app->NumberOfVideoSetting(), 3);
  char three[3][kQvVideoSettingNameBytes];
  // Filling with 'x' makes any byte the call did not write visible.
  std::memset(three, 'x', sizeof three);
  ASSERT_TRUE(m_app->FillTitleOfVideoSetting(three, 3));
  EXPECT_STREQ(three[0], "Alpha");
  EXPECT_STREQ(three[1], "Beta");
  EXPECT_STREQ(three[2], "Gamma");
  // A null buffer is refused even though names exist.
  EXPECT_FALSE(m_app->FillTitleOfVideoSetting(nullptr, 3));

  // 300 names: the count says so, and only the entries the caller has are written.
  std::string many;
  // The 300 sections are written as raw text in one go, instead of 300 separate profile writes.
  for (int i = 0; i < 300; ++i) many += "[Setting " + std::to_string(i) + "]\nPOWER=1\n";
  m_hardware.Write("REGLAGE.INI", Bytes(many.begin(), many.end()));
  EXPECT_EQ(m_app->NumberOfVideoSetting(), 300);
  constexpr int kCapacity = 10;
  // Two entries past the capacity act as guards: they must keep their 'x' bytes.
  std::array<char[kQvVideoSettingNameBytes], kCapacity + 2> buffer;
  std::memset(buffer.data(), 'x', sizeof buffer);
  ASSERT_TRUE(m_app->FillTitleOfVideoSetting(buffer.data(), kCapacity));
  EXPECT_STREQ(buffer[0], "Setting 0");
  EXPECT_STREQ(buffer[kCapacity - 1], "Setting 9");
  for (int guard = kCapacity; guard < kCapacity + 2; ++guard)
    for (char byte : buffer[static_cast<std::size_t>(guard)]) ASSERT_EQ(byte, 'x') << "entry " << guard;
  // A capacity of zero or below is accepted; the call still reports true.
  ASSERT_TRUE(m_app->FillTitleOfVideoSetting(buffer.data(), 0));
  ASSERT_TRUE(m_app->FillTitleOfVideoSetting(buffer.data(), -1));
}

// A name is its own setting or none: a name listed cut (from a file that
// holds a longer one), or one the file does not hold, is refused with
// nothing sent and the last setting kept; the file's names match without
// regard to case, as its readers find them.
TEST_F(VideoSettingFileTest, AListedNameSelectsItsOwnSettingOrFails) {
  // 63 'n' plus 'X' is 64 bytes. It is listed as its first 63 bytes, which then name no section of
  // their own.
  const std::wstring longName = std::wstring(63, L'n') + L"X";
  WriteKey(longName, L"POWER", L"2");
  WriteKey(L"Steel", L"POWER", L"3");
  StartUnit();
  MakeApp();
  StartSensor();
  char listed[2][kQvVideoSettingNameBytes];
  ASSERT_EQ(CQV_VideoSettingFile().FillTitles(listed, 2), 2);
  ASSERT_EQ(std::string(listed[0]), std::string(63, 'n'));
  // Gives the test a known last setting, so it can check that refusals leave it unchanged.
  m_app->SetVideoSetting("<Default>");
  const std::wstring last = GetLastVideoSetup();
  ASSERT_EQ(last, L"<Default>");
  for (const char* name : {static_cast<const char*>(listed[0]), "Missing"}) {
    const std::size_t before = Requests().size();
    EXPECT_EQ(m_app->SetVideoSetting(name), 0) << name;
    EXPECT_EQ(Requests().size(), before) << name << ": nothing sent";
    EXPECT_EQ(GetLastVideoSetup(), last) << name;
  }
  // The file takes no name it could not list whole: 63 bytes of UTF-8 at most.
  EXPECT_FALSE(CQV_VideoSettingFile().Write(std::wstring(32, L'\u00e9'), VideoSetting{}));
  EXPECT_FALSE(CQV_VideoSettingFile().Write(std::wstring(64, L'n'), VideoSetting{}));
  EXPECT_TRUE(CQV_VideoSettingFile().Write(std::wstring(31, L'\u00e9'), VideoSetting{}));
  EXPECT_EQ(CQV_VideoSettingFile().Count(), 3);

  const std::size_t before = Requests().size();
  // "STEEL" finds Steel regardless of case. Power 3 comes from the file, time 4 and LUT 15 are the
  // defaults, and the call returns the time 4.
  EXPECT_EQ(m_app->SetVideoSetting("STEEL"), 4);
  ASSERT_EQ(Requests().size(), before + 1);
  EXPECT_EQ(Requests().back(), VideoSettingsFrame(3, 4, 15));
}

TEST_F(VideoSettingFileTest, LongNamesAreCutToWholeCharactersOf63Bytes) {
  // 40 two-byte characters: 80 bytes of UTF-8, cut to 31 characters (62 bytes).
  const std::wstring name(40, L'\u00e9');
  WriteKey(name, L"POWER", L"1");
  char entry[1][kQvVideoSettingNameBytes];
  std::memset(entry, 'x', sizeof entry);
  EXPECT_EQ(CQV_VideoSettingFile().FillTitles(entry, 1), 1);
  // A cut at 63 bytes would split the 32nd 'é' (bytes 63 and 64), so only 31 whole characters, 62
  // bytes, are kept.
  EXPECT_EQ(std::strlen(entry[0]), 62u);
  EXPECT_EQ(platform::Utf8ToWide(entry[0]), std::wstring(31, L'\u00e9'));
}
