// The sensor start against the control-unit simulator: the exact requests of
// the start, the video setting it applies, the release and head checks, and
// the ends of the start when the unit is missing.
#include "DriverTestSupport.h"

#include "CQV_CalibQD.h"
#include "CQV_Ecu.h"
#include "IniProfile.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>

using namespace drivertest;

namespace {

// The code-13 request that ends the start's video set-up: a zero byte, the double 8.0, the bytes
// 6, 4, 4 and the double 1.0.
Bytes AutomaticVideoFrame() {
  Bytes payload = {0};
  PutDouble(payload, 8.0);
  payload.insert(payload.end(), {6, 4, 4});
  PutDouble(payload, 1.0);
  return Frame(13, payload);
}

// The calibration is installed before the unit starts and the driver is made, so the driver finds
// it from the first start on.
class SensorStartTest : public DriverTest {
 protected:
  void SetUp() override {
    InstallCalibration(FullFieldCalibration());
    StartUnit();
    MakeApp();
  }
};

}  // namespace

TEST_F(SensorStartTest, StartSendsTheProtocolSequenceAndEndSensorStopsAndCloses) {
  ASSERT_TRUE(m_app->BeginSensor(false));
  EXPECT_TRUE(m_app->IsConnected());
  // The release the simulator reports is read at connection.
  EXPECT_EQ(m_app->GetRelease(), 45);

  // One dead pixel, count 1, then 4 and 3, which are the two values of the single pixel of
  // FullFieldCalibration.
  Bytes deadPixels;
  PutU32(deadPixels, 1);
  PutU16(deadPixels, 4);
  PutU16(deadPixels, 3);
  Bytes lut = ThresholdedLut(15);
  Bytes trigger;
  PutU16(trigger, 200);
  const std::vector<Bytes> expected = {
      Frame(1),                  // release read at connection
      Frame(1),                  // release checked
      Frame(1), Frame(2),        // head state: release, then the head
      Frame(54, {2}),            // video-settings read
      Frame(42, {4}),            // "<Default>": integration time 4,
      Frame(40, {6}),            // laser power 6,
      Frame(50, lut),            // threshold 15
      Frame(46, {0}),            // idle laser power
      Frame(47, {0}),            // laser not permanent
      Frame(48, {1}),            // blue LED on
      Frame(3, {3}),             // hardware filter
      Frame(4, trigger),         // trigger duration
      AutomaticVideoFrame(),     // automatic video set-up
      Frame(7, deadPixels),      // dead pixels of the calibration
  };
  // The whole sequence is compared, so both the order and any extra request fail the test.
  EXPECT_EQ(Requests(), expected);

  ASSERT_TRUE(m_app->EndSensor());
  EXPECT_FALSE(m_app->IsConnected());
  EXPECT_EQ(m_app->GetEcu(), nullptr);
  // The stop request, code 10, is awaited because it can arrive after EndSensor returns.
  ASSERT_TRUE(WaitForRequests(expected.size() + 1));
  EXPECT_EQ(Requests().back(), Frame(10));
  EXPECT_TRUE(PumpUntil([&] { return !m_sim.IsClientConnected(); }));
  // A second EndSensor fails because GetEcu is already null.
  EXPECT_FALSE(m_app->EndSensor()) << "no unit connection left";
}

// The opens of one file that inotify reports from now on. Its closes are
// watched too: inotify merges an event into an identical one still unread,
// and an open always follows a close.
class FileOpens {
 public:
  // The descriptor is non-blocking so that Count can drain it without waiting. If adding the watch
  // fails, the descriptor is closed and set to -1, and IsWatching reports false.
  explicit FileOpens(const std::filesystem::path& file) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd >= 0 && inotify_add_watch(m_fd, file.c_str(), IN_OPEN | IN_CLOSE) < 0) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FileOpens() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // Copies are refused because two owners would close the one descriptor twice.
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;
  bool IsWatching() const { return m_fd >= 0; }
  // Opens since the watch began.
  int Count() {
    // The buffer is aligned for inotify_event so that each record can be read in place.
    alignas(inotify_event) char events[4096];
    // Reads until read returns 0 or -1; with a non-blocking descriptor, -1 means the queue is
    // empty. The count accumulates in m_count across calls.
    for (ssize_t n; (n = ::read(m_fd, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) ++m_count;
        // Each record is its fixed header followed by len bytes of name.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return m_count;
  }

 private:
  int m_fd;
  int m_count = 0;
};

// The age check, the sensor parameters and the dead-pixel table of a start
// share one read of the calibration file; a later start reads it again, so
// that a calibration changed meanwhile reaches the unit.
TEST_F(SensorStartTest, AStartReadsTheCalibrationOnce) {
  const std::filesystem::path file = m_hardware.Path() / "Calibration" / "scanner.cal";
  FileOpens opens(file);
  ASSERT_TRUE(opens.IsWatching());
  ASSERT_TRUE(m_app->BeginSensor(false));
  // Exactly one open covers the age check, the parameters and the dead-pixel table of the start.
  EXPECT_EQ(opens.Count(), 1);
  Bytes deadPixels;
  PutU32(deadPixels, 1);
  PutU16(deadPixels, 4);
  PutU16(deadPixels, 3);
  EXPECT_EQ(RequestsWithCode(7), (std::vector<Bytes>{Frame(7, deadPixels)}));
  QV_SENSOR_PARAMETERS parameters{};
  ASSERT_TRUE(m_app->GetSensorParameters(&parameters));
  EXPECT_EQ(opens.Count(), 1) << "the record of the start is kept";
  CQV_CalibQD read;
  // The test's own read opens the file as well, so the baseline for the second start is taken only
  // after it.
  ASSERT_TRUE(read.Read(L"scanner.cal", false));
  EXPECT_STREQ(parameters.szModel, "Tavrel RQA");
  EXPECT_EQ((std::array<std::int32_t, 4>{parameters.firstRow, parameters.lastRow, parameters.firstColumn,
                                         parameters.lastColumn}),
            (std::array<std::int32_t, 4>{read.GetFirstRow(), read.GetLastRow(), read.GetFirstColumn(),
                                         read.GetLastColumn()}));

  calibtest::CalibSpec changed = FullFieldCalibration();
  changed.deadPixels = {{9, 8}, {10, 8}};
  InstallCalibration(changed);
  const int before = opens.Count();
  // Turning the sensor on starts it again, which opens the file once more and sends the changed
  // two-pixel table.
  ASSERT_TRUE(m_app->SetSensorState(true));
  EXPECT_EQ(opens.Count(), before + 1);
  Bytes changedPixels;
  PutU32(changedPixels, 2);
  for (const std::uint16_t v : {9, 8, 10, 8}) PutU16(changedPixels, v);
  ASSERT_TRUE(WaitForRequests(Requests().size()));
  EXPECT_EQ(RequestsWithCode(7).back(), Frame(7, changedPixels));
}

// Values are read as unsigned numbers, so a negative one becomes large and is cut to the top of
// its range. For example, TIME -1 gives 7, POWER -4 gives 6 and FILTRER -1 gives a threshold of
// 255, while POWER 9 gives 6 and FILTRER 300 gives 255.
TEST_F(SensorStartTest, VideoSettingOfReglageIniIsClampedAsUnsignedNumbers) {
  struct Case {
    const wchar_t* power;
    const wchar_t* time;
    const wchar_t* filter;
    int sentPower, sentTime, sentThreshold;
  };
  const Case cases[] = {
      {L"9", L"-1", L"1", 6, 7, 2},
      {L"3", L"2", L"300", 3, 2, 255},
      {L"-4", L"7", L"-1", 6, 7, 255},
  };
  const std::string ini = (m_hardware.Path() / "reglage.ini").string();
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteProfileString(ini, L"Shiny parts", L"POWER", std::wstring(c.power)));
    ASSERT_TRUE(platform::WriteProfileString(ini, L"Shiny parts", L"TIME", std::wstring(c.time)));
    ASSERT_TRUE(platform::WriteProfileString(ini, L"Shiny parts", L"FILTRER", std::wstring(c.filter)));
    ASSERT_TRUE(SetLastVideoSetup(L"Shiny parts"));
    const std::size_t before = Requests().size();
    ASSERT_TRUE(m_app->BeginSensor(false));
    const std::vector<Bytes> all = Requests();
    // Keeps only this start's requests. Indexes 5 to 7 come after the five reads (1, 1, 1, 2, 54).
    const std::vector<Bytes> start(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_GE(start.size(), 8u);
    // Here power (40) comes before integration time (42), the reverse of the default's order.
    EXPECT_EQ(start[5], Frame(40, {static_cast<std::uint8_t>(c.sentPower)})) << "power goes first";
    EXPECT_EQ(start[6], Frame(42, {static_cast<std::uint8_t>(c.sentTime)}));
    EXPECT_EQ(ThresholdOf(start[7]), c.sentThreshold);
    EXPECT_EQ(GetLastVideoSetup(), L"Shiny parts");
    ASSERT_TRUE(EndSensorAndWaitForClose());
  }
}

// Both names fall back to the default's values, in the default's order, and the stored name
// becomes "<Default>".
TEST_F(SensorStartTest, CustomOrUnknownVideoSettingFallsBackToTheDefault) {
  for (const wchar_t* name : {L"<Custom>", L"Not in the file"}) {
    ASSERT_TRUE(SetLastVideoSetup(name));
    const std::size_t before = Requests().size();
    ASSERT_TRUE(m_app->BeginSensor(false));
    const std::vector<Bytes> start = Requests();
    EXPECT_EQ(start.at(before + 5), Frame(42, {4}));
    EXPECT_EQ(start.at(before + 6), Frame(40, {6}));
    EXPECT_EQ(ThresholdOf(start.at(before + 7)), 15);
    EXPECT_EQ(GetLastVideoSetup(), L"<Default>");
    ASSERT_TRUE(EndSensorAndWaitForClose());
  }
}

// Releases are shown as four digits, so release 39 appears as "(0039)" beside "(at least 0040)".
// Release 40 passes.
TEST_F(SensorStartTest, ReleaseBelowFortyFailsTheStartWithMessageFive) {
  m_sim.ModifyState([](ecusim::UnitState& s) { s.release = 39; });
  EXPECT_FALSE(m_app->BeginSensor(false));
  EXPECT_EQ(m_app->GetEcu(), nullptr);
  const auto shown = m_boxes.Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(L"(at least 0040)"), std::wstring::npos) << platform::WideToUtf8(shown[0].text);
  EXPECT_NE(shown[0].text.find(L"(0039)"), std::wstring::npos);
  EXPECT_EQ(shown[0].caption, L"E.C.U Message");

  m_sim.ModifyState([](ecusim::UnitState& s) { s.release = 40; });
  EXPECT_TRUE(m_app->BeginSensor(false));
}

// Below release 7 only the release is asked, and the state is 1 even though the simulated head is
// absent. At release 7 the head is asked with request 2 and found missing.
TEST_F(SensorStartTest, OldUnitIsAssumedToHaveAHead) {
  StartSensor();
  m_sim.ModifyState([](ecusim::UnitState& s) {
    s.release = 6;
    s.headState = 0;
  });
  EXPECT_EQ(m_app->GetSensorState(), 1);
  EXPECT_EQ(Requests(), std::vector<Bytes>{Frame(1)}) << "the head is not asked below release 7";
  m_sim.ModifyState([](ecusim::UnitState& s) { s.release = 7; });
  EXPECT_EQ(m_app->GetSensorState(), 0);
  EXPECT_EQ(Requests().back(), Frame(2));
}

TEST_F(SensorStartTest, MissingHeadFailsTheStartInsteadOfEndingTheProcess) {
  m_sim.ModifyState([](ecusim::UnitState& s) { s.headState = 0; });
  // The start of SetSensorState passes bVaristane 1.
  EXPECT_FALSE(m_app->BeginSensor(true));
  EXPECT_EQ(m_app->GetEcu(), nullptr);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  EXPECT_EQ(m_boxes.Shown()[0].text.rfind(L"Error! The scanner is not properly connected", 0), 0u);

  // The core's start (bVaristane 0) goes on without the set-up steps.
  EXPECT_TRUE(m_app->BeginSensor(false));
  EXPECT_TRUE(m_app->IsConnected());
  // Neither the video-settings read (54) nor the dead-pixel table (7) is sent.
  EXPECT_TRUE(RequestsWithCode(54).empty());
  EXPECT_TRUE(RequestsWithCode(7).empty());
}

// Setting the duration sends nothing; the value is used by the code-4 request of the next start.
TEST_F(SensorStartTest, TriggerDurationIsKeptForTheNextStart) {
  EXPECT_TRUE(m_app->SetExternalTriggerDuration(350));
  EXPECT_TRUE(Requests().empty());
  ASSERT_TRUE(m_app->BeginSensor(false));
  Bytes payload;
  PutU16(payload, 350);
  EXPECT_EQ(RequestsWithCode(4), std::vector<Bytes>{Frame(4, payload)});
}

// With the unit silent and Pembrel set, the start sends three release requests and shows no box.
TEST_F(SensorStartTest, UnitThatNeverAnswersFailsTheStartAfterOneSilentRetry) {
  m_sim.SetFault(ecusim::Fault::Silence, true);
  ASSERT_TRUE(SetConfigByte(L"Pembrel", 1));
  EXPECT_FALSE(m_app->BeginSensor(false));
  EXPECT_EQ(m_app->GetEcu(), nullptr);
  EXPECT_EQ(RequestsWithCode(1).size(), 3u) << "release, the silent retry, the release check";
  EXPECT_TRUE(m_boxes.Shown().empty()) << "Pembrel shows nothing";
}

TEST_F(SensorStartTest, LostUnitEndsTheReconnectionLoopWhenNoOneCanAnswer) {
  ASSERT_TRUE(m_app->BeginSensor(false));
  ASSERT_TRUE(m_app->BeginDigitization(nullptr, 0, 0));
  m_sim.Stop();
  // Gives the driver time to notice that the unit is gone before Pembrel is set.
  PumpFor(200);
  // With Pembrel every box answers 0: the loop must take it as Cancel.
  ASSERT_TRUE(SetConfigByte(L"Pembrel", 1));
  // The acquisition fails and the connection is dropped instead of the reconnection loop repeating
  // forever.
  EXPECT_FALSE(m_app->BeginAcquisition(nullptr, 0, 3, 1));
  EXPECT_FALSE(m_app->IsConnected());
}

class CalibrationAgeTest : public DriverTest {};

TEST_F(CalibrationAgeTest, WarnsOncePerStartedDriverAboutACalibrationOlderThanAYear) {
  using namespace std::chrono;
  const year_month_day today{floor<days>(system_clock::now())};
  const int thisYear = static_cast<int>(today.year());
  // No unit answers: the check comes before the connection.
  ASSERT_TRUE(SetConfigDword(L"EcuPort", 1));
  struct Case {
    int yearsAgo;
    bool warned;
  };
  for (const Case c : {Case{2, true}, Case{0, false}}) {
    // The third value is the calibration's year: two years ago must warn, this year must not.
    InstallCalibration(FullFieldCalibration(1, 1, thisYear - c.yearsAgo));
    CQVTDVApp& app = MakeApp();
    testing::internal::CaptureStdout();
    // Two starts on one driver; the warning may appear at most once between them.
    app.BeginSensor(false);
    app.BeginSensor(false);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string warning = "Warning: The sensor has not been recalibrated for more than 1 year.";
    const std::size_t first = out.find(warning);
    EXPECT_EQ(first != std::string::npos, c.warned) << c.yearsAgo;
    if (first != std::string::npos) {
      // A second search from just past the first match must find nothing.
      EXPECT_EQ(out.find(warning, first + 1), std::string::npos) << "once";
    }
  }
}
