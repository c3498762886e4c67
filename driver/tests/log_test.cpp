// The driver's log "QVTDV.log" as the library sets it up, and the driver's
// own registry values.
#include "DriverTestSupport.h"

#include "DriverLog.h"
#include "DriverSettings.h"
#include "RegistrySettings.h"

#include <fstream>
#include <sstream>

using namespace drivertest;

namespace {

class DriverLogTest : public DriverTest {
 protected:
  // The log lives in the hardware folder, next to the calibration files.
  std::string LogPath() const { return (m_hardware.Path() / "QVTDV.log").string(); }

  void WriteLines(int count) const {
    std::ofstream log(LogPath());
    for (int i = 1; i <= count; ++i) log << "line " << i << "\n";
  }

  std::vector<std::string> ReadLines() const {
    std::ifstream log(LogPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
};

}  // namespace

TEST_F(DriverLogTest, LoadKeepsTheLast5000LinesThenWritesTheBanner) {
  struct Case {
    int written;
    int firstKept;
  };
  for (const Case c : {Case{5003, 4}, Case{4999, 1}}) {
    WriteLines(c.written);
    MakeApp();
    const std::vector<std::string> lines = ReadLines();
    // For example, 5003 − 4 + 1 = 5000 kept lines, followed by the 7 banner lines.
    const int kept = c.written - c.firstKept + 1;
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kept) + 7) << c.written;
    EXPECT_EQ(lines.front(), "line " + std::to_string(c.firstKept));
    EXPECT_EQ(lines[static_cast<std::size_t>(kept) - 1], "line " + std::to_string(c.written));
    const std::vector<std::string> banner(lines.begin() + kept, lines.end());
    EXPECT_EQ(banner[0], "");
    EXPECT_EQ(banner[2], "");
    EXPECT_EQ(banner[3], "--------------------------");
    EXPECT_EQ(banner[4], "Scanner Tavrel running...");
    EXPECT_EQ(banner[5].size(), std::string("14/12/2026   07:13:49").size());
    EXPECT_EQ(banner[5].substr(10, 3), "   ");
    EXPECT_EQ(banner[6], "--------------------------");
  }
}

TEST_F(DriverLogTest, LinkLinesGoToTheLog) {
  MakeApp();
  StartUnit();
  ASSERT_TRUE(m_app->BeginSensor(false));
  // The unit closes the connection: the link writes it to the log.
  m_sim.ClosePeer();
  // The link writes to the log as events are processed, so the whole file is reread on each pass
  // until the line appears.
  ASSERT_TRUE(PumpUntil([&] {
    std::ifstream log(LogPath());
    std::stringstream text;
    text << log.rdbuf();
    return text.str().find("Evenement reseau FD_CLOSE") != std::string::npos;
  }));
}

TEST(DriverSettingsTest, AutomaticVideoSetupReadsItsNumbersFromText) {
  TempRegistry registry;
  // TempRegistry starts empty, so these are the values used when no setting exists.
  AutomaticVideoSetup setup = GetAutomaticVideoSetup();
  EXPECT_FALSE(setup.enable);
  EXPECT_EQ(setup.laserWidth, 8.0);
  EXPECT_EQ(setup.delta, 1.0);
  EXPECT_EQ(setup.laserPower, 6);
  EXPECT_EQ(setup.integrationTime, 4);
  EXPECT_EQ(setup.lut, 4);

  // A leading number is read and trailing text is ignored: "12.5 px" gives 12.5.
  ASSERT_TRUE(SetConfigString(L"AutomaticVideoSetupLaserWidth", L"12.5 px"));
  ASSERT_TRUE(SetConfigString(L"AutomaticVideoSetupDelta", L"wide"));
  ASSERT_TRUE(SetConfigByte(L"AutomaticVideoSetupEnable", 1));
  setup = GetAutomaticVideoSetup();
  EXPECT_EQ(setup.laserWidth, 12.5);
  EXPECT_EQ(setup.delta, 0.0) << "not a number reads as 0";
  EXPECT_FALSE(setup.enable) << "only when it is also available";
  // The enable flag takes effect only when the Available byte is set as well.
  ASSERT_TRUE(SetConfigByte(L"AutomaticVideoSetupAvailable", 1));
  EXPECT_TRUE(GetAutomaticVideoSetup().enable);

  EXPECT_EQ(GetBlueLed(), 1);
  EXPECT_EQ(GetIdleLaserPower(), 0u);
  EXPECT_EQ(GetTavrelContinuousMode(), 0);
}
