// The scanning window through the C API, against the scripted scanner
// driver: the checks of its opening in their order, a scan recorded with
// QV_BeginAcquisition, paused with QV_EndAcquisition and stopped with the
// window's Stop, and the lines read back with QV_GetLaserLine against
// synthetic truth; the window ended every way at every call point of a scan
// session; and the host's record and pause reaching the window as posted
// clicks.
#include "LibraryDialogUser.h"
#include "ScriptedCoreTest.h"
#include "CallPointLoop.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using acqtest::Pose;

constexpr int kStopButton = 1035;

CQVToolkitIndex Index(const char* name, const Pose& matrix) {
  CQVToolkitIndex record{};
  std::strncpy(record.index.szName, name, sizeof record.index.szName - 1);
  std::memcpy(record.index.matrix, matrix.m, sizeof record.index.matrix);
  return record;
}

class ScanWindowApiTest : public ScriptedCoreTest {
 protected:
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    m_script->features.insert("AsynchronousAcquisition");
  }
  bool Open(const CQVToolkitIndex* records, std::uint8_t count, std::int32_t visible = 1) {
    m_window = nullptr;
    return QV_OpenScanWindowExt(records, count, visible, &m_window) != 0;
  }
  QWidget* Window() const { return static_cast<QWidget*>(m_window); }
  void ClickStop() const {
    auto* stop = Window()->findChild<QAbstractButton*>(QString::number(kStopButton));
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isEnabled());
    stop->click();
  }
  std::vector<std::int32_t> ValuesOf(std::uint32_t code) const {
    std::vector<std::int32_t> values;
    for (const HostMessage& m : s_messages) {
      if (m.code != code) continue;
      std::int32_t value = -1;
      if (m.data.size() == 4) std::memcpy(&value, m.data.data(), 4);
      values.push_back(value);
    }
    return values;
  }
  // The host's QV_BeginAcquisition and QV_EndAcquisition post the window's
  // Record and Pause clicks: the event loop delivers them.
  static void DeliverPosted() { QCoreApplication::sendPostedEvents(); }
  static bool Begin() {
    const bool begun = QV_BeginAcquisition() != 0;
    DeliverPosted();
    return begun;
  }
  static bool End() {
    const bool ended = QV_EndAcquisition() != 0;
    DeliverPosted();
    return ended;
  }
  // A line from the driver, its pose given by the host inside message 31.
  void Deliver(const Pose& pose, const std::vector<std::uint16_t>& words) const {
    s_host = [pose](std::uint32_t code) {
      if (code == QV_MSG_POSE_NEEDED) QV_SetMachinePosition(pose.m, nullptr);
    };
    ASSERT_NE(m_script->lineCallback, nullptr);
    m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
    s_host = nullptr;
  }

  QV_HWND m_window = nullptr;
};

TEST_F(ScanWindowApiTest, OpeningChecksItsConditionsInOrder) {
  const CQVToolkitIndex records[2] = {Index("Front", Pose()), Index("Back", Pose::RotZ(0.3, 1, 2, 3))};
  struct Case {
    const char* what;
    std::int32_t machineType;
    std::function<void()> before;
    const CQVToolkitIndex* records;
    std::uint8_t count;
    std::int32_t error;
  };
  const Case cases[] = {
      {"no records", 10, nullptr, nullptr, 2, QV_ERR_INDEX_OVER_RANGE},
      {"no record counted", 10, nullptr, records, 0, QV_ERR_INDEX_OVER_RANGE},
      {"an acquisition runs", 10,
       [] {
         ASSERT_TRUE(QV_InitAcquisition(0, 30, 0.2f, kIdentity, 1));
         ASSERT_TRUE(QV_BeginAcquisition());
       },
       records, 2, QV_ERR_SCAN_IN_PROGRESS},
      {"a positioning window is open", 10,
       [&] {
         ASSERT_TRUE(QV_OpenPositioningWindowExt(nullptr, 0, records, 1, 1, nullptr, 30, 25.0, 0, 0, 0, 0));
       },
       records, 2, QV_ERR_POSITIONING_WINDOW_OPENED},
      {"a scanning window is shown", 10, [&] { ASSERT_TRUE(QV_OpenScanWindowExt(records, 1, 1, nullptr)); }, records,
       2, QV_ERR_SCAN_WINDOW_OPENED},
      {"machine type 0", 0, nullptr, records, 2, QV_ERR_MACHINE_TYPE_NOT_FOUND},
      {"counter machine not initialised", 1, nullptr, records, 2, QV_ERR_MACHINE_UNINITIALIZED},
      {"opens", 10, nullptr, records, 2, QV_ERR_NONE},
      {"a hidden window is no obstacle", 10, [&] { ASSERT_TRUE(QV_OpenScanWindowExt(records, 1, 0, nullptr)); },
       records, 2, QV_ERR_NONE},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Init(c.machineType)) << c.what;
    if (c.before) c.before();
    QV_GetLastErrorCode();
    EXPECT_EQ(Open(c.records, c.count), c.error == QV_ERR_NONE) << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    EXPECT_EQ(m_window != nullptr, c.error == QV_ERR_NONE) << c.what;
    if (c.error == QV_ERR_NONE) {
      double matrix[16] = {};
      QV_GetCalibrationMatrix(1, matrix, nullptr, nullptr, nullptr);
      EXPECT_EQ(std::vector<double>(matrix, matrix + 16), std::vector<double>(records[1].index.matrix,
                                                                              records[1].index.matrix + 16))
          << c.what << ": the records became the index table";
      EXPECT_TRUE(Window()->isVisible()) << c.what;
    }
    QV_EndXELTO(0);
  }
}

TEST_F(ScanWindowApiTest, AShownScanningWindowKeepsThePositioningWindowShut) {
  const CQVToolkitIndex record = Index("Front", Pose());
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(Open(&record, 1));
  EXPECT_FALSE(QV_OpenPositioningWindowExt(nullptr, 0, &record, 1, 1, nullptr, 30, 25.0, 0, 0, 0, 0));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCAN_WINDOW_OPENED);
  EXPECT_FALSE(QV_IsPositioningWindowOpened());
}

TEST_F(ScanWindowApiTest, TheClientFormIsConvertedAndItsAbsenceRefused) {
  ASSERT_TRUE(Init(10));
  EXPECT_FALSE(QV_OpenScanWindow(nullptr, 1, 1, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INDEX_OVER_RANGE);
  const QV_INDEX client = Index("Head", Pose::RotX(0.5, 4, 5, 6)).index;
  QV_HWND window = nullptr;
  ASSERT_TRUE(QV_OpenScanWindow(&client, 1, 0, &window));
  EXPECT_NE(window, nullptr);
  double matrix[16] = {};
  double result = -1.0;
  QV_GetCalibrationMatrix(0, matrix, &result, nullptr, nullptr);
  EXPECT_EQ(std::vector<double>(matrix, matrix + 16), std::vector<double>(client.matrix, client.matrix + 16));
  EXPECT_EQ(result, 0.0);
}

TEST_F(ScanWindowApiTest, AScanRecordedAndStoppedIsReadBackInTheCarriersFrame) {
  ASSERT_TRUE(Init(10));
  const Pose index = Pose::RotX(0.4, 0, 0, 20);
  const CQVToolkitIndex record = Index("Arm", index);
  ASSERT_TRUE(Open(&record, 1));
  ASSERT_TRUE(Begin()) << "records in the window";
  EXPECT_EQ(ValuesOf(QV_MSG_ACQUISITION_STARTED), std::vector<std::int32_t>{0});
  EXPECT_EQ(ValuesOf(QV_MSG_SCAN_FREQUENCY), std::vector<std::int32_t>{30}) << "the stored default frequency";
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition(").back(), "BeginAcquisition(1,3,1)");

  const std::vector<std::pair<int, int>> imagePoints = {{40, 3200}, {41, 6400}, {42, 9600}};
  const Pose poses[] = {Pose::RotZ(0.2, 10, 0, 0), Pose::RotZ(0.2, 10.1, 0, 0), Pose::RotZ(-0.3, 15, 5, 1)};
  for (const Pose& pose : poses) Deliver(pose, acqtest::LineWords(imagePoints));
  EXPECT_TRUE(ValuesOf(QV_MSG_LINE_READY).empty()) << "the window takes the lines, the host is not asked to";

  ASSERT_TRUE(End()) << "pauses the window";
  EXPECT_EQ(ValuesOf(QV_MSG_ACQUISITION_ENDED).size(), 1u);
  ClickStop();
  EXPECT_EQ(ValuesOf(QV_MSG_SCAN_STOPPED), std::vector<std::int32_t>{2}) << "the second pose moved 0.1: not drawn";
  EXPECT_FALSE(Window()->isVisible());

  std::vector<double> points(3 * QV_MAX_LINE_POINTS, -7.0);
  double matrix[16] = {};
  std::int32_t count = -1;
  const Pose* drawn[] = {&poses[0], &poses[2]};
  for (int stripe = 0; stripe < 2; ++stripe) {
    ASSERT_TRUE(QV_GetLaserLine(stripe, &count, points.data(), matrix)) << stripe;
    ASSERT_EQ(count, 3);
    for (int i = 0; i < 3; ++i) {
      const acqtest::Point3 truth = acqtest::Truth(*drawn[stripe], index, float(imagePoints[i].first),
                                                   float(imagePoints[i].second) / 32.0f);
      EXPECT_NEAR(points[3 * i], truth.x, 1e-9) << stripe << " " << i;
      EXPECT_NEAR(points[3 * i + 1], truth.y, 1e-9) << stripe << " " << i;
      EXPECT_NEAR(points[3 * i + 2], truth.z, 1e-9) << stripe << " " << i;
    }
    for (int k = 0; k < 16; ++k) EXPECT_DOUBLE_EQ(matrix[k], drawn[stripe]->m[k]) << "the stripe's pose, " << k;
  }
  EXPECT_FALSE(QV_GetLaserLine(2, &count, points.data(), matrix));
  EXPECT_FALSE(QV_GetLaserLine(-1, &count, points.data(), matrix));
  QV_EndXELTO(0);
  EXPECT_FALSE(QV_GetLaserLine(0, &count, points.data(), matrix)) << "the window went with the core";
}

// The host may end the core while a counter machine's preset dialog waits
// before the window opens: the command that went is left alone and no
// window opens.
TEST_F(ScanWindowApiTest, TheCoreEndedInsideTheCounterPresetsOpensNoWindow) {
  ASSERT_TRUE(Init(1));
  ASSERT_NO_FATAL_FAILURE(UnpresetCounterMachine());
  LibraryDialogUser user(15030, {[&](QWidget& d) {
                           QV_EndXELTO(0);
                           LibraryDialogUser::Click(d, 1);
                         }});
  const CQVToolkitIndex record = Index("Head", Pose());
  EXPECT_FALSE(Open(&record, 1));
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_EQ(m_window, nullptr);
  EXPECT_EQ(m_script->calls.back(), "Uninstall") << "no driver call once its binding went";
}

// The loop of call points of a scan session, one test per machine and
// slice of its replays (a way of ending the window, a share of the points),
// so that they run side by side.
class ScanWindowLoop : public ScanWindowApiTest,
                       public ::testing::WithParamInterface<std::tuple<std::int32_t, uitest::LoopSlice>> {};

// A person may close the window (Escape, its close box), the host may
// destroy it, end the core or initialise it again, or the application's
// loop may quit inside a modal window, at every call point of a session
// (the driver's calls, the host's messages, the pumps, the boxes and
// dialogs): opening (with the counter presets' dialog on a counter machine
// whose presets are not done), recording, a line, a pause, a second
// recording and line, Stop; on a machine whose poses the host gives
// (message 31) and on a counter machine (the counters in the line). The
// window and the command that went stop at once (the sanitizer sees
// nothing of theirs touched); a window that went while it opened opens
// nothing; the scan's digitization ends once and the scanner is not left
// acquiring or digitizing; a closed or destroyed window leaves the
// video-settings window unlocked and a command that opens the next one.
TEST_P(ScanWindowLoop, EveryCallPointOfAScanSession) {
  const auto [machineType, slice] = GetParam();
  const CQVToolkitIndex record = Index("Arm", Pose());
  const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}, {41, 6400}});
  const bool counters = machineType < 10;
  Pose pose;
  // A line at the pose: given by the host in message 31, or by the counters.
  const auto deliver = [&](const Pose& at) {
    pose = at;
    const double values[7] = {at.m[12], at.m[13], at.m[14], 0, 0, 0, 0};
    if (m_script->lineCallback != nullptr)
      m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), counters ? values : nullptr);
  };
  const auto line = [&](const Pose& at) { return [&, at] { deliver(at); }; };
  uitest::WindowLoop loop{counters ? "scanning window, counter machine" : "scanning window, host poses",
                          QString::number(15005), {
      {"open", [&] { Open(&record, 1); }},
      {"record", [] { Begin(); }},
      {"a line", line(Pose::RotZ(0.2, 10, 0, 0))},
      {"pause", [] { End(); }},
      {"record again", [] { Begin(); }},
      {"another line", line(Pose::RotZ(-0.3, 15, 5, 1))},
      {"stop", [&] { ClickStop(); }},
  }};
  loop.start = [&] {
    QV_EndXELTO(0);
    ASSERT_TRUE(Init(machineType));
    if (counters) {
      ASSERT_NO_FATAL_FAILURE(UnpresetCounterMachine());
    }
    m_script->calls.clear();
    m_script->videoVisible = true;
    m_script->whileWaiting = uitest::CallPoints::Hook("driver ");
    s_messages.clear();
    s_host = [&](std::uint32_t code) {
      if (code == QV_MSG_POSE_NEEDED) QV_SetMachinePosition(pose.m, nullptr);
    };
  };
  loop.answer = [&](QWidget& modal) {
    if (modal.objectName() != "15030") return uitest::DefaultAnswer(modal);
    LibraryDialogUser::Click(modal, 1);  // the presets as they are
    m_script->presetDone = true;         // as the unit then answers
  };
  loop.endCore = [] { QV_EndXELTO(0); };
  loop.restartCore = [&] { Init(machineType); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_script->whileWaiting = nullptr;
    EXPECT_LE(ValuesOf(QV_MSG_DIGITIZATION_ENDED).size(), 1u) << "the scan ends once";
    if (way && uitest::EndsTheCore(*way)) {
      if (way != uitest::WindowEnd::CoreInitialisedAgain) {
        EXPECT_EQ(m_script->calls.back(), "Uninstall") << "no driver call once its binding went";
      }
      return;
    }
    EXPECT_TRUE(EndsAfterLast("BeginAcquisition(", "EndAcquisition")) << "the scanner is not left acquiring";
    EXPECT_TRUE(EndsAfterLast("BeginDigitization", "EndDigitization")) << "the scanner is not left digitizing";
    EXPECT_EQ(m_script->CallsOf("UnlockVideoSetup").size(), m_script->CallsOf("LockVideoSetup").size())
        << "the video-settings window is not left locked";
    m_script->videoVisible = false;
    ASSERT_TRUE(Open(&record, 1)) << "the command opens the next window";
    ASSERT_TRUE(Begin());
    deliver(Pose::RotZ(0.1, 30, 1, 2));
    std::int32_t count = 0;
    EXPECT_TRUE(QV_GetLaserLine(0, &count, nullptr, nullptr));
    EXPECT_EQ(count, 2);
    QV_EndXELTO(0);
  };
  uitest::RunCallPointLoop(loop, slice);
}

std::string ScanSliceName(const ::testing::TestParamInfo<std::tuple<std::int32_t, uitest::LoopSlice>>& info) {
  return uitest::LoopSliceName(std::get<1>(info.param));
}
// The session on a machine of host poses shows no modal window: the
// application's loop has none to quit in.
INSTANTIATE_TEST_SUITE_P(HostPoses, ScanWindowLoop,
                         ::testing::Combine(::testing::Values(10),
                                            ::testing::ValuesIn(uitest::LoopSlices(
                                                {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox,
                                                 uitest::WindowEnd::HostDestroys, uitest::WindowEnd::CoreEnded,
                                                 uitest::WindowEnd::CoreInitialisedAgain}))),
                         ScanSliceName);
INSTANTIATE_TEST_SUITE_P(CounterMachine, ScanWindowLoop,
                         ::testing::Combine(::testing::Values(1),
                                            ::testing::ValuesIn(uitest::LoopSlices(
                                                {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox,
                                                 uitest::WindowEnd::HostDestroys, uitest::WindowEnd::CoreEnded,
                                                 uitest::WindowEnd::LoopQuits,
                                                 uitest::WindowEnd::CoreInitialisedAgain}))),
                         ScanSliceName);

// QV_BeginAcquisition and QV_EndAcquisition reach a shown window as its
// Record and Pause clicks, posted and traced: a host that pauses inside
// message 31 ends the driver's acquisition only once the driver's line
// callback returned, and the line it gave the pose for is kept.
TEST_F(ScanWindowApiTest, AHostPausingInsideALinesMessageEndsTheAcquisitionAfterTheLine) {
  ASSERT_TRUE(Init(10));
  const CQVToolkitIndex record = Index("Arm", Pose());
  ASSERT_TRUE(Open(&record, 1));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(QV_BeginAcquisition());
  EXPECT_TRUE(m_script->CallsOf("BeginAcquisition(").empty()) << "the Record click waits for the event loop";
  DeliverPosted();
  ASSERT_EQ(m_script->CallsOf("BeginAcquisition(").size(), 1u);

  std::size_t endsInsideTheLine = 99;
  s_host = [&](std::uint32_t code) {
    if (code != QV_MSG_POSE_NEEDED) return;
    QV_SetMachinePosition(Pose().m, nullptr);
    ASSERT_TRUE(QV_EndAcquisition());
    endsInsideTheLine = m_script->CallsOf("EndAcquisition").size();
  };
  const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}, {41, 6400}});
  ASSERT_NE(m_script->lineCallback, nullptr);
  m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  s_host = nullptr;
  EXPECT_EQ(endsInsideTheLine, 0u) << "not from inside the driver's line callback";
  EXPECT_TRUE(m_script->CallsOf("EndAcquisition").empty());
  EXPECT_TRUE(ValuesOf(QV_MSG_ACQUISITION_ENDED).empty());

  DeliverPosted();
  const std::string traces = testing::internal::GetCapturedStdout();
  EXPECT_EQ(m_script->CallsOf("EndAcquisition").size(), 1u);
  EXPECT_EQ(ValuesOf(QV_MSG_ACQUISITION_ENDED).size(), 1u);
  EXPECT_NE(traces.find("-- Play par commande du client ---\n"), std::string::npos);
  EXPECT_NE(traces.find("-- Pause par commande du client ---\n"), std::string::npos);
  ClickStop();
  EXPECT_EQ(ValuesOf(QV_MSG_SCAN_STOPPED), std::vector<std::int32_t>{1}) << "the paused line is kept";
}

}  // namespace
