// The handlers of the video-settings window, of the scanner's features and
// windows and of the positioning toolpath, through the dispatcher against
// the core and its scripted driver: each reply byte for byte, what the
// driver received, and the traces the requests print.
#include "DispatcherTest.h"

#include "HandleTable.h"

#include <QWidget>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using servertest::Bytes;
using servertest::DispatcherTest;

// [id] followed by the bytes.
FrameWriter RequestOf(std::uint8_t id, const Bytes& bytes = {}) {
  FrameWriter request(id);
  request.Bytes(bytes.data(), bytes.size());
  return request;
}

class HandlersTest : public DispatcherTest {
 protected:
  Bytes Reply(std::uint8_t id, const Bytes& bytes = {}) {
    FrameWriter request = RequestOf(id, bytes);
    return ReplyOf(request);
  }
  // The reply and what the request printed.
  Bytes TracedReply(std::uint8_t id, const Bytes& bytes, std::string& trace) {
    ::testing::internal::CaptureStdout();
    Bytes reply = Reply(id, bytes);
    trace = ::testing::internal::GetCapturedStdout();
    return reply;
  }
  std::size_t CallCount(const std::string& prefix) const { return m_script->CallsOf(prefix).size(); }
};

// [11] opens the window in mode 1, [11][b] in mode b counted as a bool (1
// only when it equals 1); the reply carries the window's handle. An open
// window is answered true without a second window; before the
// initialisation, or with the scanner switched off by its user, nothing opens.
TEST_F(HandlersTest, OpenVideoSettingWindowTakesItsModeFromTheLength) {
  EXPECT_EQ(Reply(QV_SOCKET_OPENVIDEOSETTINGWINDOW), (Bytes{QV_SOCKET_OPENVIDEOSETTINGWINDOW, 0,
                                                            QV_ERR_NOT_INITIALIZED, 0, 0, 0, 0}));
  ASSERT_EQ(InitXelto(10)[1], 1);
  QWidget video;
  m_script->videoWindow = &video;
  struct Case {
    const char* what;
    Bytes tail;
    const char* call;
  };
  const Case cases[] = {
      {"[11]", {}, "VideoSetup(1)"},
      {"[11][0]", {0}, "VideoSetup(0)"},
      {"[11][1]", {1}, "VideoSetup(1)"},
      {"[11][2]: 2 is not 1", {2}, "VideoSetup(0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_script->videoVisible = false;
    m_script->calls.clear();
    const Bytes reply = Reply(QV_SOCKET_OPENVIDEOSETTINGWINDOW, c.tail);
    ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{QV_SOCKET_OPENVIDEOSETTINGWINDOW, 1, 0}));
    EXPECT_EQ(platform::HandleTable::Lookup(U32At(reply, 3)), &video) << "the handle names the video window";
    EXPECT_EQ(m_script->CallsOf("VideoSetup"), std::vector<std::string>{c.call});
  }

  m_script->calls.clear();
  EXPECT_EQ(Reply(QV_SOCKET_OPENVIDEOSETTINGWINDOW, {0}),
            (Bytes{QV_SOCKET_OPENVIDEOSETTINGWINDOW, 1, 0, 0, 0, 0, 0}))
      << "already open: true, no window handed out";
  EXPECT_EQ(CallCount("VideoSetup"), 0u);

  m_script->videoVisible = false;
  m_script->switchedOffByUser = true;
  EXPECT_EQ(Reply(QV_SOCKET_OPENVIDEOSETTINGWINDOW),
            (Bytes{QV_SOCKET_OPENVIDEOSETTINGWINDOW, 0, QV_ERR_SCANNER_SWITCHED_OFF, 0, 0, 0, 0}));
  EXPECT_EQ(CallCount("VideoSetup"), 0u);
  m_script->videoWindow = nullptr;
}

// 12 asks whether the window shows, 13 and 14 lock and unlock its settings
// (the driver is asked once per change of state), 15 closes it.
TEST_F(HandlersTest, VideoWindowStateLockAndClose) {
  struct Step {
    const char* what;
    std::uint8_t id;
    Bytes reply;
    const char* call;          // the driver call the request makes
    std::size_t callsAfter;    // how many of them there were in all by then
  };
  EXPECT_EQ(Reply(QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED), (Bytes{12, 0, QV_ERR_NOT_INITIALIZED}));
  EXPECT_EQ(Reply(QV_SOCKET_LOCKVIDEOSETTING), (Bytes{13, 0, QV_ERR_NOT_INITIALIZED}));
  EXPECT_EQ(Reply(QV_SOCKET_CLOSEVIDEOSETTINGWINDOW), (Bytes{15, 0, QV_ERR_NOT_INITIALIZED}));

  ASSERT_EQ(InitXelto(10)[1], 1);
  QWidget video;
  m_script->videoWindow = &video;
  const Step closed[] = {
      {"not shown", QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, {12, 0, 0}, "VideoSetup", 0},
      {"nothing to close", QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, {15, 1, 0}, "CloseVideoSetup", 0},
  };
  const Step shown[] = {
      {"shown", QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, {12, 1, 0}, "VideoSetup", 1},
      {"locked", QV_SOCKET_LOCKVIDEOSETTING, {13, 1, 0}, "LockVideoSetup", 1},
      {"locked already", QV_SOCKET_LOCKVIDEOSETTING, {13, 1, 0}, "LockVideoSetup", 1},
      {"unlocked", QV_SOCKET_UNLOCKVIDEOSETTING, {14, 1, 0}, "UnlockVideoSetup", 1},
      {"unlocked already", QV_SOCKET_UNLOCKVIDEOSETTING, {14, 1, 0}, "UnlockVideoSetup", 1},
      {"closed", QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, {15, 1, 0}, "CloseVideoSetup", 1},
      {"gone", QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, {12, 0, 0}, "VideoSetup", 1},
      {"closed already", QV_SOCKET_CLOSEVIDEOSETTINGWINDOW, {15, 1, 0}, "CloseVideoSetup", 1},
  };
  const auto play = [&](const auto& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      EXPECT_EQ(Reply(step.id), step.reply);
      EXPECT_EQ(CallCount(step.call), step.callsAfter);
    }
  };
  play(closed);
  ASSERT_EQ(Reply(QV_SOCKET_OPENVIDEOSETTINGWINDOW)[1], 1);
  play(shown);
  EXPECT_FALSE(m_script->videoVisible);

  // A driver that refuses the lock leaves the settings unlocked.
  m_script->lockResult = false;
  m_script->calls.clear();
  EXPECT_EQ(Reply(QV_SOCKET_LOCKVIDEOSETTING), (Bytes{13, 0, 0}));
  EXPECT_EQ(Reply(QV_SOCKET_UNLOCKVIDEOSETTING), (Bytes{14, 1, 0}));
  EXPECT_EQ(m_script->calls, std::vector<std::string>{"LockVideoSetup"});
  m_script->videoWindow = nullptr;
}

// 18 and 19 take a bool (1 only when the byte equals 1), 20 a filter; each
// only where the scanner has the feature (the core binds a feature's calls
// when it initialises). 18 and 20 trace what they do.
TEST_F(HandlersTest, LaserLedAndFilterReachTheDriver) {
  struct Case {
    std::uint8_t id;
    const char* feature;
    std::uint8_t value;
    Bytes reply;
    const char* call;   // the driver call, "" for none
    const char* trace;  // how the request's trace begins (after its title for 20)
    const char* ends;   // how it ends ("": no matter)
  };
  const std::string rule = "---------------------------------\n";
  const std::string filter = "-- QV_SOCKET_SETHARDWAREFILTER --\n\tValue asked by the client app : ";
  const Case cases[] = {
      {18, "", 1, {18, 0, QV_ERR_NOT_IMPLEMENTED}, "", "Laser permanent ? 1\n", ""},
      {18, "LaserPermanent", 1, {18, 1, 0}, "SetLaserPermanent(1)", "Laser permanent ? 1\n", ""},
      {18, "LaserPermanent", 0, {18, 1, 0}, "SetLaserPermanent(0)", "Laser permanent ? 0\n", ""},
      {18, "LaserPermanent", 2, {18, 1, 0}, "SetLaserPermanent(0)", "Laser permanent ? 0\n", ""},
      {19, "", 1, {19, 0, QV_ERR_NOT_IMPLEMENTED}, "", "", ""},
      {19, "ShowScanningDistance", 1, {19, 1, 0}, "SetBlueLED(1)", "", ""},
      {19, "ShowScanningDistance", 0, {19, 1, 0}, "SetBlueLED(0)", "", ""},
      {19, "ShowScanningDistance", 255, {19, 1, 0}, "SetBlueLED(0)", "", ""},
      {20, "HardwareFilter", 2, {20, 1, 0}, "SetHardwareFilter(2)", "2\n", "\tReturn value : 1\n"},
      {20, "HardwareFilter", 4, {20, 1, 0}, "SetHardwareFilter(4)", "4\n", "\tReturn value : 1\n"},
      {20, "HardwareFilter", 5, {20, 0, QV_ERR_FILTER_OVER_RANGE}, "", "5\n", "\tReturn value : 0\n"},
      {20, "", 1, {20, 0, QV_ERR_NOT_IMPLEMENTED}, "", "1\n", "\tReturn value : 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " with " + std::to_string(c.value) + " " + c.feature);
    m_script->features.erase("LaserPermanent");
    m_script->features.erase("ShowScanningDistance");
    m_script->features.erase("HardwareFilter");
    if (*c.feature != '\0') m_script->features.insert(c.feature);
    ASSERT_EQ(InitXelto(10)[1], 1);
    m_script->calls.clear();
    std::string trace;
    EXPECT_EQ(TracedReply(c.id, {c.value}, trace), c.reply);
    const std::string begins = c.id == QV_SOCKET_SETHARDWAREFILTER ? filter + c.trace : c.trace;
    const std::string ends = c.id == QV_SOCKET_SETHARDWAREFILTER ? c.ends + rule : "";
    EXPECT_EQ(trace.substr(0, begins.size()), begins);
    EXPECT_EQ(trace.substr(trace.size() - std::min(trace.size(), ends.size())), ends);
    const char* prefix = c.id == QV_SOCKET_SETLASERPERMANENT ? "SetLaserPermanent"
                         : c.id == QV_SOCKET_SETBLUELED     ? "SetBlueLED"
                                                            : "SetHardwareFilter";
    EXPECT_EQ(m_script->CallsOf(prefix), *c.call != '\0' ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

// 27 is 31 after its warning: the acquisition starts in the mode that 30 set.
TEST_F(HandlersTest, StartScanWarnsThenBeginsTheAcquisition) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  std::string trace;
  EXPECT_EQ(TracedReply(QV_SOCKET_STARTSCAN, {}, trace), (Bytes{QV_SOCKET_STARTSCAN, 0, QV_ERR_SCAN_NOT_INITIALIZED}));
  EXPECT_EQ(trace.rfind("Warning: QV_SOCKET_STARTSCAN command is obsolete, please use QV_SOCKET_BEGINACQUISITION\n", 0),
            0u)
      << trace;
  EXPECT_TRUE(m_script->CallsOf("BeginAcquisition(").empty());

  FrameWriter init(QV_SOCKET_INITACQUISITION);
  init.U8(0).U8(20).F32(0.5f).Doubles(kIdentity, 16).U32(3);
  ASSERT_EQ(ReplyOf(init), (Bytes{QV_SOCKET_INITACQUISITION, 1, 0}));
  EXPECT_EQ(TracedReply(QV_SOCKET_STARTSCAN, {}, trace), (Bytes{QV_SOCKET_STARTSCAN, 1, 0}));
  EXPECT_EQ(trace.rfind("Warning: QV_SOCKET_STARTSCAN command is obsolete", 0), 0u) << trace;
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition("), std::vector<std::string>{"BeginAcquisition(1,4,3)"})
      << "method 0 at 20 Hz (code 4), decimation 3";
}

// 36 answers the type of the model the driver reports, 0 for a model it
// does not know; refused without the feature or the driver's parameters.
TEST_F(HandlersTest, SensorTypeIsTheDriversModel) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  EXPECT_EQ(Reply(QV_SOCKET_GETSENSORTYPE), (Bytes{36, 0, QV_ERR_NOT_IMPLEMENTED, 0}));
  m_script->features.insert("GetSensorParameters");
  ASSERT_EQ(InitXelto(10)[1], 1);
  struct Case {
    const char* model;
    bool answers;
    Bytes reply;
  };
  const Case cases[] = {
      {"Tavrel RQA", true, {36, 1, 0, QV_SENSOR_TYPE_RQA}},
      {"Tavrel RQB", true, {36, 1, 0, QV_SENSOR_TYPE_RQB}},
      {"tavrel rqc", true, {36, 1, 0, QV_SENSOR_TYPE_RQC}},
      {"Tavrel RQZ", true, {36, 1, 0, QV_SENSOR_TYPE_OTHER}},
      {"Tavrel RQB", false, {36, 0, QV_ERR_SENSOR_PARAMETERS, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    m_script->sensorModel = c.model;
    m_script->sensorParametersResult = c.answers;
    EXPECT_EQ(Reply(QV_SOCKET_GETSENSORTYPE), c.reply);
  }
}

// 38 switches the sensor on for any state but 0 (not a bool), after its
// trace; the driver is asked only when the state changes.
TEST_F(HandlersTest, SensorStateIsOnForAnyStateButZero) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  struct Case {
    std::uint8_t state;
    bool switchedOff;  // by the user, before the request
    bool driverAnswer;
    Bytes reply;
    std::vector<std::string> calls;
    const char* trace;
  };
  const char* on = "\tAllumage du capteur\n";
  const char* off = "\tArr\xC3\xAAt de l'alimentation du capteur\n";
  const Case cases[] = {
      {0, false, true, {38, 1, 0}, {"SetSensorState(0)"}, off},
      {2, true, true, {38, 1, 0}, {"SetSensorState(1)"}, on},
      {1, true, false, {38, 0, QV_ERR_SENSOR_NOT_CONNECTED}, {"SetSensorState(1)"}, on},
      {7, false, true, {38, 1, 0}, {}, on},
      {0, true, true, {38, 1, 0}, {}, off},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    m_script->switchedOffByUser = c.switchedOff;
    m_script->setSensorStateResult = c.driverAnswer;
    m_script->calls.clear();
    std::string trace;
    EXPECT_EQ(TracedReply(QV_SOCKET_SETSENSORSTATE, {c.state}, trace), c.reply);
    EXPECT_EQ(trace.rfind(c.trace, 0), 0u) << trace;
    EXPECT_EQ(m_script->CallsOf("SetSensorState("), c.calls);
  }
}

// 47 opens the scanner's properties over the window its handle names (none
// for a handle this server did not hand out).
TEST_F(HandlersTest, ScannerPropertiesOpenOverTheNamedWindow) {
  ASSERT_EQ(InitXelto(10)[1], 1);
  QWidget parent;
  const std::uint32_t handle = platform::HandleTable::Register(&parent);
  const auto request = [](std::uint32_t h) {
    return Bytes{std::uint8_t(h), std::uint8_t(h >> 8), std::uint8_t(h >> 16), std::uint8_t(h >> 24)};
  };
  EXPECT_EQ(Reply(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW, request(handle)), (Bytes{47, 0, QV_ERR_NOT_IMPLEMENTED}));
  EXPECT_EQ(CallCount("PropertiesWindow"), 0u);

  m_script->features.insert("PropertiesWindow");
  ASSERT_EQ(InitXelto(10)[1], 1);
  EXPECT_EQ(Reply(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW, request(handle)), (Bytes{47, 1, 0}));
  EXPECT_EQ(m_script->propertiesParent, &parent);
  EXPECT_EQ(Reply(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW, request(handle + 1000)), (Bytes{47, 1, 0}));
  EXPECT_EQ(m_script->propertiesParent, nullptr) << "a window of another process is none here";
  EXPECT_EQ(CallCount("PropertiesWindow"), 2u);
}

// 50 answers the rows of the scanner model's toolpath fitted to the sphere
// diameter (-1: the SphereDiameter setting), after its trace; a toolpath
// the core refuses is a standard reply.
TEST_F(HandlersTest, PositioningToolpathRowsFollowTheirCount) {
  m_script->features.insert("GetSensorParameters");
  ASSERT_EQ(InitXelto(10)[1], 1);
  std::ofstream(m_hardware / "Tavrel RQA.txt", std::ios::binary) << "1 2 3 4 5 6 0 7\n"
                                                                   "11 12 13 14 15 16 1 17\n"
                                                                   "$ next pass\n"
                                                                   "31.5 32 33 34 35 36 0 37\n";
  m_registry.User().WriteString(kUserConfig, L"SphereDiameter", L"30");
  struct Case {
    double diameter;
    const char* shown;
    std::vector<double> rows;
  };
  // The first pass's rows moved across the sphere by its radius (10, or 15
  // for the setting's 30), the others as the core gives them.
  const Case cases[] = {
      {20.0, "20.000000", {1, 2, -13, 0, 11, 12, 13, 1}},
      {-1.0, "-1.000000", {1, 2, -19.5, 0, 11, 12, 19.5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diameter);
    FrameWriter request(QV_SOCKET_GETPOSITIONINGTOOLPATH);
    request.F64(c.diameter);
    ::testing::internal::CaptureStdout();
    const Bytes reply = ReplyOf(request);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("--- QV_SOCKET_GETPOSITIONINGTOOLPATH ---\nDiametre sphere : ") + c.shown +
                  "\n--- Fin de QV_SOCKET_GETPOSITIONINGTOOLPATH ---\n");
    ASSERT_EQ(reply.size(), 7u + 32u * 3u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), (Bytes{QV_SOCKET_GETPOSITIONINGTOOLPATH, 1, 0, 3, 0, 0, 0}));
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(DoubleAt(reply, 7 + 8 * i), c.rows[i]) << i;
    std::int32_t count = 3;
    double rows[12] = {};
    ASSERT_TRUE(QV_GetPositioningToolpath(c.diameter, &count, rows));
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(DoubleAt(reply, 7 + 8 * i), rows[i]) << i;
  }

  // A toolpath of more rows than a reply holds, and none at all.
  {
    std::ofstream many(m_hardware / "Tavrel RQA.txt", std::ios::binary);
    for (int i = 0; i < 700; ++i) many << i << " 2 3 4 5 6 1 7\n";
  }
  FrameWriter tooMany(QV_SOCKET_GETPOSITIONINGTOOLPATH);
  tooMany.F64(20.0);
  ::testing::internal::CaptureStdout();
  const Bytes refused = ReplyOf(tooMany);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(refused.size(), std::size_t{QV_REPLY_STANDARD_SIZE});
  EXPECT_EQ(refused[1], 0);
  std::filesystem::remove(m_hardware / "Tavrel RQA.txt");
  FrameWriter none(QV_SOCKET_GETPOSITIONINGTOOLPATH);
  none.F64(20.0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ReplyOf(none), (Bytes{QV_SOCKET_GETPOSITIONINGTOOLPATH, 0, QV_ERR_BAD_INSTALLATION}));
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
