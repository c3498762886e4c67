// The positioning window through the C API, against the scripted scanner
// driver: the checks of the open calls, message 10 in both record forms, and
// a whole automatic positioning of a synthetic sphere scan (lines through a
// linear test calibration, poses given by the host when asked) that closes
// the window by itself with the mounting found.
#include "ScriptedCoreTest.h"

#include "LibraryDialogUser.h"
#include "CallPointLoop.h"
#include "PositioningSphere.h"
#include "WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CQV_Matrix.h"
#include "SyntheticScannerWords.h"

namespace {

void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

CQVToolkitIndex Index(const char* name, const CQV_Matrix& matrix) {
  CQVToolkitIndex index{};
  std::strncpy(index.index.szName, name, 20);
  std::memcpy(index.index.matrix, matrix.GetElements(), sizeof index.index.matrix);
  return index;
}

class PositioningTest : public ScriptedCoreTest {
 protected:
  // What QV_GetCalibrationMatrix leaves where it writes nothing.
  inline static const std::vector<double> kUnwritten = std::vector<double>(16, -12345.5);

  static std::vector<double> Elements(const CQV_Matrix& m) { return {m.GetElements(), m.GetElements() + 16}; }
  // The matrix of index record 0, or kUnwritten when there is none.
  static std::vector<double> FirstMatrix() {
    std::vector<double> matrix = kUnwritten;
    QV_GetCalibrationMatrix(0, matrix.data(), nullptr, nullptr, nullptr);
    return matrix;
  }

  void SetUp() override {
    ScriptedCoreTest::SetUp();
    WriteLinearCalibration(m_hardware);
    // The host answers message 12 by starting the stream and message 31 with the line's pose.
    s_host = [this](std::uint32_t code) {
      if (code == QV_MSG_ACQUISITION_STARTED) m_started = QV_StartScannerAcquisitionInPositioning() != 0;
      if (code == QV_MSG_POSE_NEEDED && m_pose != nullptr) QV_SetMachinePosition(m_pose->GetElements(), nullptr);
    };
  }
  void TearDown() override {
    s_host = nullptr;
    ScriptedCoreTest::TearDown();
  }

  bool OpenExt(const std::vector<CQVToolkitIndex>& indexes, std::uint8_t count, bool automatic,
               bool editing = false, std::uint8_t method = 0, std::uint8_t frequency = 30, double diameter = 25.0) {
    QV_HWND window = nullptr;
    const bool opened =
        QV_OpenPositioningWindowExt(nullptr, method, indexes.empty() ? nullptr : indexes.data(), count, m_visible, &window,
                                    frequency, diameter, editing ? 1 : 0, 0, automatic ? 1 : 0, 0) != 0;
    EXPECT_EQ(opened, window != nullptr);
    m_window = static_cast<QWidget*>(window);
    return opened;
  }
  static std::vector<std::uint8_t> Result() {
    for (const HostMessage& m : s_messages)
      if (m.code == QV_MSG_POSITIONING_RESULT) return m.data;
    return {};
  }

  // A positioning scan of the automatic window opened last: started, paused,
  // started again and stopped (the window computes and closes itself), or
  // started and closed with its Close button while it records. The host
  // runs `act` inside the message numbered `actAt` (from 0; -1: never); the
  // steps after the window went are those a host may still try.
  void PositionActingAt(bool closeWhileScanning, int actAt, const std::function<void()>& act) {
    s_messages.clear();
    const std::function<void(std::uint32_t)> answer = s_host;
    s_host = [&](std::uint32_t code) {
      answer(code);
      if (static_cast<int>(s_messages.size()) == actAt + 1) act();
    };
    const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}, {41, 6400}});
    const auto line = [&](const CQV_Matrix& pose) {
      m_pose = &pose;
      if (m_script->lineCallback != nullptr)
        m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
      m_pose = nullptr;
    };
    const auto play = [] {
      QV_BeginAcquisition();
      Pump();
    };
    play();
    line(CQV_Matrix(10.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    if (closeWhileScanning) {
      if (m_window) LibraryDialogUser::Click(*m_window, 2);
    } else {
      QV_EndAcquisition();
      Pump();
      play();
      line(CQV_Matrix(20.0, 5.0, 0.0, 0.0, 0.0, 0.0));
      QV_StopScan();
      Pump();
    }
    s_host = answer;
  }

  const CQV_Matrix* m_pose = nullptr;
  bool m_started = false;
  QV_BOOL m_visible = 0;
  QPointer<QWidget> m_window;
};

TEST_F(PositioningTest, TheOpenCallsCheckTheirArguments) {
  struct Case {
    const char* what;
    std::int32_t machineType;
    int count;
    bool editing;
    std::uint8_t method, frequency;
    std::int32_t error;  // QV_ERR_NONE: opens
  };
  const Case cases[] = {
      {"61 indexes", 10, 61, false, 0, 30, QV_ERR_INDEX_OVER_RANGE},
      {"no index", 10, 0, false, 0, 30, QV_ERR_INDEX_OVER_RANGE},
      {"no index, editing on an arm", 10, 0, true, 0, 30, QV_ERR_INDEX_OVER_RANGE},
      {"no index, editing on a machine", 9, 0, true, 0, 30, QV_ERR_NONE},
      {"25 Hz", 10, 1, false, 0, 25, QV_ERR_FREQUENCY_OVER_RANGE},
      {"method 1 takes any frequency", 10, 1, false, 1, 25, QV_ERR_NONE},
      {"method 2", 10, 1, false, 2, 30, QV_ERR_METHOD_OVER_RANGE},
      {"machine type 0", 0, 1, false, 0, 30, QV_ERR_MACHINE_TYPE_NOT_FOUND},
      {"machine type 1 without counters", 1, 1, false, 0, 30, QV_ERR_MACHINE_UNINITIALIZED},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Init(c.machineType, "linear.cal")) << c.what;
    const std::vector<CQVToolkitIndex> indexes(static_cast<std::size_t>(c.count), Index("I", CQV_Matrix()));
    EXPECT_EQ(OpenExt(indexes, static_cast<std::uint8_t>(c.count), false, c.editing, c.method, c.frequency),
              c.error == QV_ERR_NONE)
        << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    EXPECT_EQ(QV_IsPositioningWindowOpened() != 0, false) << c.what << ": hidden, not automatic";
    if (c.error == QV_ERR_NONE) {
      // The table holds the records given: an empty one writes nothing.
      const std::vector<double> matrix = FirstMatrix();
      EXPECT_EQ(matrix, c.count == 0 ? kUnwritten : Elements(CQV_Matrix())) << c.what;
    }
  }
}

// Opened for editing with no index, the window empties the table of an
// earlier open: there is no record 0 any more.
TEST_F(PositioningTest, AnOpenWithoutIndexEmptiesTheTable) {
  ASSERT_TRUE(Init(9, "linear.cal"));
  ASSERT_TRUE(OpenExt({Index("A", kEstimate)}, 1, false));
  EXPECT_EQ(FirstMatrix(), Elements(kEstimate));
  ASSERT_TRUE(OpenExt({}, 0, false, true));
  EXPECT_EQ(FirstMatrix(), kUnwritten);
}

TEST_F(PositioningTest, Message10CarriesTheRecordsInTheFormOfTheOpenCall) {
  ASSERT_TRUE(Init(10, "linear.cal"));
  struct Case {
    bool extended;
    std::size_t size;
  };
  for (const Case& c : {Case{true, 429}, Case{false, 365}}) {
    s_messages.clear();
    const std::vector<CQVToolkitIndex> indexes = {Index("A", kEstimate), Index("B", kEstimate)};
    QV_INDEX client[2] = {indexes[0].index, indexes[1].index};
    // Automatic mode with nothing scanned: Stop's compute fails and the window closes itself.
    const bool opened = c.extended ? OpenExt(indexes, 2, true)
                                   : QV_OpenPositioningWindow(nullptr, 0, client, 2, 0, nullptr, 30, 25.0, 0, 0, 1, 0);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(QV_IsPositioningWindowOpened());
    QV_StopScan();
    Pump();
    EXPECT_FALSE(QV_IsPositioningWindowOpened());
    const std::vector<std::uint8_t> result = Result();
    ASSERT_EQ(result.size(), c.size);
    const std::size_t record = c.extended ? 208 : 176;
    EXPECT_EQ(result[4 + 2 * record], 3) << "the identification failed";
    double deviation = 0.0;
    std::memcpy(&deviation, result.data() + 5 + 2 * record, 8);
    EXPECT_EQ(deviation, 1000.0);
  }
}

TEST_F(PositioningTest, AnAutomaticPositioningRunsWithoutAClick) {
  ASSERT_TRUE(Init(10, "linear.cal"));
  ASSERT_TRUE(OpenExt({Index("Arm", kEstimate)}, 1, true));
  ASSERT_TRUE(QV_IsPositioningWindowOpened());
  ASSERT_TRUE(QV_BeginAcquisition()) << "the window's scan starts";
  Pump();
  ASSERT_TRUE(m_started);
  EXPECT_EQ(m_script->CallsOf("BeginAcquisition"), std::vector<std::string>{"BeginAcquisition(1,3,1)"});
  ASSERT_NE(m_script->lineCallback, nullptr);
  const std::vector<synthetic::WordLine> lines = synthetic::SphereLineWords(
      kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, synthetic::SweepPlan{}), kLinearCalibration);
  for (const synthetic::WordLine& line : lines) {
    m_pose = &line.pose;
    m_script->lineCallback(static_cast<std::int32_t>(line.words.size()), line.words.data(), nullptr);
  }
  m_pose = nullptr;
  Pump();
  QV_StopScan();
  Pump();
  EXPECT_FALSE(QV_IsPositioningWindowOpened()) << "closed by itself";
  const std::vector<std::uint8_t> result = Result();
  ASSERT_EQ(result.size(), 208u + 13);
  EXPECT_EQ(result[4 + 208], 0) << "status";
  CQVToolkitIndex index{};
  std::memcpy(&index, result.data() + 4, sizeof index);
  EXPECT_EQ(index.bPositioned, 1);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(index.index.matrix[k], kTruth.GetElements()[k], k >= 12 ? 0.01 : 2e-4) << k;
  double matrix[16] = {};
  double sigma = -1.0;
  QV_GetCalibrationMatrix(0, matrix, &sigma, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(matrix, index.index.matrix, sizeof matrix), 0);
  EXPECT_GE(sigma, 0.0);
  EXPECT_LT(sigma, 0.01);
}

// Automatic mode stores a mounting only when the compute found one: with
// the stored diameter "25,4" (no number) and none from the host, the compute
// stops at the diameter (status 2); the window closes with the index as it
// was and message 10 carries status 2.
TEST_F(PositioningTest, AnAutomaticStopWithAnUnreadableDiameterLeavesTheIndexAsItWas) {
  m_registry.User().WriteString(kUserConfig, L"SphereDiameter", L"25,4");
  ASSERT_TRUE(Init(10, "linear.cal"));
  ASSERT_TRUE(OpenExt({Index("Arm", kEstimate)}, 1, true, false, 0, 30, 0.0));
  ASSERT_TRUE(QV_BeginAcquisition());
  Pump();
  ASSERT_NE(m_script->lineCallback, nullptr);
  for (const synthetic::WordLine& line : synthetic::SphereLineWords(
           kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, synthetic::SweepPlan{}), kLinearCalibration)) {
    m_pose = &line.pose;
    m_script->lineCallback(static_cast<std::int32_t>(line.words.size()), line.words.data(), nullptr);
  }
  m_pose = nullptr;
  QV_StopScan();
  Pump();
  EXPECT_FALSE(QV_IsPositioningWindowOpened()) << "closed by itself";
  const std::vector<std::uint8_t> result = Result();
  ASSERT_EQ(result.size(), 208u + 13);
  EXPECT_EQ(result[4 + 208], 2) << "status: the diameter does not read";
  CQVToolkitIndex index{};
  std::memcpy(&index, result.data() + 4, sizeof index);
  EXPECT_EQ(index.bPositioned, 0);
  EXPECT_EQ(std::memcmp(index.index.matrix, kEstimate.GetElements(), sizeof index.index.matrix), 0);
  double matrix[16] = {};
  QV_GetCalibrationMatrix(0, matrix, nullptr, nullptr, nullptr);
  EXPECT_EQ(std::memcmp(matrix, kEstimate.GetElements(), sizeof matrix), 0) << "the core's index as it was";
}

// The host's play, pause and stop: Reload scan and Delete scan, which would
// replace what the scan records into, are disabled from its start to its
// Stop.
TEST_F(PositioningTest, ReloadAndDeleteScanWaitForTheHostsStop) {
  ASSERT_TRUE(Init(10, "linear.cal"));
  const CQVToolkitIndex index = Index("Arm", kEstimate);
  QV_HWND window = nullptr;
  ASSERT_TRUE(QV_OpenPositioningWindowExt(nullptr, 0, &index, 1, 1, &window, 30, 25.0, 0, 0, 0, 0));
  m_window = static_cast<QWidget*>(window);
  Pump();
  const auto enabled = [&](int id) {
    auto* control = m_window ? m_window->findChild<QWidget*>(QString::number(id)) : nullptr;
    EXPECT_NE(control, nullptr) << id;
    return control != nullptr && control->isEnabled();
  };
  constexpr int kReload = 1007, kDeleteScan = 1302, kStop = 1035;
  ASSERT_TRUE(enabled(kReload));
  ASSERT_TRUE(QV_BeginAcquisition());
  Pump();
  ASSERT_TRUE(m_started);
  EXPECT_FALSE(enabled(kReload));
  EXPECT_FALSE(enabled(kDeleteScan));
  EXPECT_TRUE(enabled(kStop));
  QV_EndAcquisition();
  Pump();
  EXPECT_FALSE(enabled(kReload)) << "paused";
  EXPECT_FALSE(enabled(kDeleteScan)) << "paused";
  QV_StopScan();
  Pump();
  EXPECT_TRUE(enabled(kReload));
  EXPECT_TRUE(enabled(kDeleteScan));
}

TEST_F(PositioningTest, ACounterMachineIsAskedForItsPresetsFirst) {
  ASSERT_TRUE(Init(1, "linear.cal"));
  ASSERT_NO_FATAL_FAILURE(UnpresetCounterMachine());
  LibraryDialogUser user(15030, {[&](QWidget& d) {
                           LibraryDialogUser::SetText(d, 1011, QStringLiteral("4.5"));
                           LibraryDialogUser::Click(d, 1);
                         }});
  ASSERT_TRUE(OpenExt({Index("Head", CQV_Matrix())}, 1, false));
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_EQ(m_script->presetValues[1], 4.5);
}

// The host may initialise the core again (which replaces the positioning
// command) while a counter machine's preset dialog waits before the window
// opens: the command that went stops there and no window opens.
TEST_F(PositioningTest, TheCoreInitialisedAgainInsideTheCounterPresetsOpensNoWindow) {
  ASSERT_TRUE(Init(1, "linear.cal"));
  ASSERT_NO_FATAL_FAILURE(UnpresetCounterMachine());
  LibraryDialogUser user(15030, {[&](QWidget& d) {
                           Init(10, "linear.cal");
                           LibraryDialogUser::Click(d, 1);
                         }});
  EXPECT_FALSE(OpenExt({Index("Head", CQV_Matrix())}, 1, false));
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_FALSE(QV_IsPositioningWindowOpened());
}

// The host may end the core, initialise it again (which replaces the
// positioning command and its window) or destroy the window from inside
// every message of a positioning scan, also of one closed while it records:
// the window and the command that went stop at once (the sanitizer sees
// nothing of theirs touched), nothing more reaches the host from them, and a
// destroyed window leaves a command that opens the next one.
TEST_F(PositioningTest, TheHostMayEndOrRestartTheCoreOrDestroyTheWindowInsideAnyMessageOfAPositioning) {
  const std::vector<CQVToolkitIndex> indexes = {Index("Arm", kEstimate)};
  struct Scenario {
    const char* what;
    bool closeWhileScanning;
    std::vector<std::uint32_t> messages;
  };
  const Scenario scenarios[] = {
      {"stopped", false,
       {QV_MSG_ACQUISITION_STARTED, QV_MSG_POSE_NEEDED, QV_MSG_ACQUISITION_ENDED, QV_MSG_ACQUISITION_STARTED,
        QV_MSG_POSE_NEEDED, QV_MSG_ACQUISITION_ENDED, QV_MSG_DIGITIZATION_ENDED, QV_MSG_POSITIONING_RESULT}},
      {"closed while it records", true,
       {QV_MSG_ACQUISITION_STARTED, QV_MSG_POSE_NEEDED, QV_MSG_ACQUISITION_ENDED, QV_MSG_DIGITIZATION_ENDED,
        QV_MSG_POSITIONING_RESULT}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.what);
    ASSERT_TRUE(Init(10, "linear.cal"));
    ASSERT_TRUE(OpenExt(indexes, 1, true));
    PositionActingAt(scenario.closeWhileScanning, -1, nullptr);
    ASSERT_EQ(Codes(), scenario.messages);
    for (int at = 0; at < static_cast<int>(scenario.messages.size()); ++at) {
      SCOPED_TRACE("inside message " + std::to_string(scenario.messages[static_cast<std::size_t>(at)]) +
                   ", number " + std::to_string(at));
      {
        SCOPED_TRACE("the host ends the core");
        ASSERT_TRUE(Init(10, "linear.cal"));
        ASSERT_TRUE(OpenExt(indexes, 1, true));
        PositionActingAt(scenario.closeWhileScanning, at, [] { QV_EndXELTO(0); });
        EXPECT_EQ(s_messages.size(), static_cast<std::size_t>(at + 1));
        EXPECT_EQ(m_script->calls.back(), "Uninstall") << "no driver call once its binding went";
      }
      {
        SCOPED_TRACE("the host initialises the core again");
        ASSERT_TRUE(Init(10, "linear.cal"));
        ASSERT_TRUE(OpenExt(indexes, 1, true));
        PositionActingAt(scenario.closeWhileScanning, at, [this] { Init(10, "linear.cal"); });
        EXPECT_TRUE(m_window.isNull()) << "the window went with its command";
        EXPECT_EQ(s_messages.size(), static_cast<std::size_t>(at + 1));
      }
      {
        SCOPED_TRACE("the host destroys the window");
        ASSERT_TRUE(Init(10, "linear.cal"));
        ASSERT_TRUE(OpenExt(indexes, 1, true));
        PositionActingAt(scenario.closeWhileScanning, at, [this] { delete m_window.data(); });
        EXPECT_TRUE(m_window.isNull());
        ASSERT_TRUE(OpenExt(indexes, 1, true)) << "the command opens the next window";
        QV_StopScan();
        Pump();
        EXPECT_EQ(Codes().back(), QV_MSG_POSITIONING_RESULT) << "and closes it";
      }
    }
  }
}

// A person may close the shown window (Escape, its close box) from inside
// every message of a positioning scan: the steps it was in stop at once, the
// window goes after telling the host its index table, and the command opens
// the next one.
TEST_F(PositioningTest, APersonMayCloseTheWindowInsideAnyMessageOfAPositioning) {
  const std::vector<CQVToolkitIndex> indexes = {Index("Arm", kEstimate)};
  m_visible = 1;
  ASSERT_TRUE(Init(10, "linear.cal"));
  ASSERT_TRUE(OpenExt(indexes, 1, true));
  PositionActingAt(false, -1, nullptr);
  const std::vector<std::uint32_t> messages = Codes();
  ASSERT_EQ(messages.size(), 8u);
  for (int at = 0; at < static_cast<int>(messages.size()); ++at) {
    for (uitest::WindowEnd way : {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox}) {
      SCOPED_TRACE(std::string(uitest::WindowEndName(way)) + " inside message " +
                   std::to_string(messages[static_cast<std::size_t>(at)]) + ", number " + std::to_string(at));
      ASSERT_TRUE(Init(10, "linear.cal"));
      ASSERT_TRUE(OpenExt(indexes, 1, true));
      PositionActingAt(false, at, [this, way] { uitest::EndWindow(way, m_window, nullptr); });
      Pump();
      EXPECT_TRUE(m_window.isNull()) << "the window went";
      const std::vector<std::uint32_t> codes = Codes();
      ASSERT_GE(codes.size(), static_cast<std::size_t>(at + 1));
      EXPECT_NE(std::find(codes.begin() + at, codes.end(), QV_MSG_POSITIONING_RESULT), codes.end())
          << "its index table reached the host";
      ASSERT_TRUE(OpenExt(indexes, 1, true)) << "the command opens the next window";
      QV_StopScan();
      Pump();
      EXPECT_EQ(Codes().back(), QV_MSG_POSITIONING_RESULT) << "and closes it";
    }
  }
}

// The loops of call points of the positioning window: one test per slice
// of their replays (a way of ending the window, a share of the points), so
// that they run side by side.
class PositioningLoop : public PositioningTest, public ::testing::WithParamInterface<uitest::LoopSlice> {
 protected:
  // A click on a button of the positioning window, as a person makes it.
  std::function<void()> Click(int id) {
    return [this, id] {
      if (auto* button = m_window ? m_window->findChild<QAbstractButton*>(QString::number(id)) : nullptr)
        button->click();
      Pump();
    };
  }
  // The window of a machine with host poses that takes index editing and
  // the sensor's switch (an arm takes neither), the sphere's diameter fixed.
  void OpenEditing(const std::vector<CQVToolkitIndex>& indexes) {
    QV_HWND window = nullptr;
    QV_OpenPositioningWindowExt(nullptr, 0, indexes.data(), static_cast<std::uint8_t>(indexes.size()), 1, &window,
                                30, 25.0, 1, 1, 0, 0);
    m_window = static_cast<QWidget*>(window);
  }
  // The view's context menu, its first entry (Fit All) chosen with the
  // keyboard as a person does. The view swallows its first request for
  // the menu: the second right click shows it.
  std::function<void()> FitAllFromTheViewsMenu() {
    return [this] {
      QWidget* view = m_window ? m_window->findChild<QWidget*>(QStringLiteral("1125")) : nullptr;
      if (view == nullptr) return;
      QTimer chooser;
      QObject::connect(&chooser, &QTimer::timeout, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu->actions().isEmpty()) return;
        menu->setActiveAction(menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Return);
      });
      chooser.start(1);
      const QPoint centre = view->rect().center();
      uitest::WindowClick(view, Qt::RightButton, centre);
      if (!m_window.isNull()) uitest::WindowClick(view, Qt::RightButton, centre + QPoint(1, 1));
      Pump();
    };
  }
  // Starts a core of that machine (the carrier's rotation identified, as
  // an arm's), the driver's calls call points. The sphere's scan is one the
  // identification's first search takes, so that no run relaxes its
  // criteria (they stay relaxed in the process) and every run computes
  // the same.
  void StartCore() {
    // Each run starts from no sphere scan saved: a window opens on the last
    // scan of its index.
    for (const auto& entry : std::filesystem::directory_iterator(m_hardware))
      if (entry.path().filename().string().rfind("QVSphere", 0) == 0) std::filesystem::remove(entry.path());
    QV_EndXELTO(0);
    ASSERT_TRUE(Init(kMachine, "linear.cal"));
    m_script->calls.clear();
    m_script->whileWaiting = uitest::CallPoints::Hook("driver ");
    s_messages.clear();
  }
  // The host ends the core: what the index table holds then is kept.
  void EndCore() {
    std::vector<double> matrix = kUnwritten;
    QV_GetCalibrationMatrix(1, matrix.data(), nullptr, nullptr, nullptr);
    m_secondIndexAtEnd = matrix != kUnwritten;
    QV_EndXELTO(0);
  }
  static constexpr std::int32_t kMachine = 100;
  bool m_secondIndexAtEnd = false;
};

// A person may close the window (Escape, its close box), the host may
// destroy it, end the core or initialise it again, or the application's
// loop may quit inside a modal window, at every call point of a session in
// the window (the driver's calls, the host's messages, the pumps, the
// index dialog, the help and the boxes): opening with index editing and
// the sensor's switch, a scan of the sphere with its lines, a pause, the
// rest of the sphere, the host's stop, Compute (its progress lets events
// through), Fit All from the view's menu (its loop lets events through), Save, the saved scan reloaded, the help, the sensor switched
// off and on, the scan deleted, a new index through the index dialog, its
// deletion, Close. The window and the command that went stop at once; the
// index table reaches the host at most once (once when the window closed);
// the scanner is not left acquiring or digitizing; a window that went
// leaves a command that opens the next one.
TEST_P(PositioningLoop, EveryCallPointOfAPositioningSession) {
  const std::vector<CQVToolkitIndex> indexes = {Index("Arm", kEstimate)};
  const std::vector<synthetic::WordLine> lines = synthetic::SphereLineWords(
      kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, synthetic::SweepPlan{6, 3}), kLinearCalibration);
  const auto sweep = [&](std::size_t from, std::size_t to) {
    return [&, from, to] {
      for (std::size_t i = from; i < to && m_script->lineCallback != nullptr; ++i) {
        m_pose = &lines[i].pose;
        m_script->lineCallback(static_cast<std::int32_t>(lines[i].words.size()), lines[i].words.data(), nullptr);
      }
      m_pose = nullptr;
      Pump();
    };
  };
  const auto host = [](auto call) {
    return [call] {
      call();
      Pump();
    };
  };
  m_registry.User().WriteBinary(kUserConfig, L"Pembrel", std::vector<std::uint8_t>{1});
  uitest::WindowLoop loop{"positioning window", QString::number(199), {
      {"open", [&] { OpenEditing(indexes); }},
      {"scan", host(&QV_BeginAcquisition)},
      {"three sweeps of the sphere", sweep(0, lines.size() / 2)},
      {"pause", host(&QV_EndAcquisition)},
      {"scan again", host(&QV_BeginAcquisition)},
      {"three more sweeps", sweep(lines.size() / 2, lines.size())},
      {"the host's stop", host(&QV_StopScan)},
      {"compute", Click(1)},
      {"the view's menu: Fit All", FitAllFromTheViewsMenu()},
      {"save", Click(1010)},
      {"reload the saved scan", Click(1007)},
      {"help", Click(1030)},
      {"switch the sensor off", Click(1027)},
      {"switch it on", Click(1034)},
      {"delete the scan", Click(1302)},
      {"add an index", Click(2030)},
      {"delete the index", Click(2047)},
      {"close", Click(2)},
  }};
  // The compute's progress pumps make one run; a pump of another place is
  // a point of its own.
  loop.pumpSites = true;
  loop.start = [&] { StartCore(); };
  loop.answer = [](QWidget& modal) {
    if (modal.objectName() == "2006") {  // the index dialog: a name and two angles
      LibraryDialogUser::SetText(modal, 2032, QStringLiteral("Second"));
      LibraryDialogUser::SetText(modal, 2034, QStringLiteral("10"));
      LibraryDialogUser::SetText(modal, 2037, QStringLiteral("20"));
      LibraryDialogUser::Click(modal, 1);
    } else {
      uitest::DefaultAnswer(modal);
    }
  };
  loop.endCore = [this] { EndCore(); };
  loop.restartCore = [this] { Init(kMachine, "linear.cal"); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_script->whileWaiting = nullptr;
    const std::vector<std::uint32_t> codes = Codes();
    const auto results = std::count(codes.begin(), codes.end(), QV_MSG_POSITIONING_RESULT);
    EXPECT_LE(results, 1) << "the index table reaches the host at most once";
    if (!way) {
      double sigma = -1.0;
      QV_GetCalibrationMatrix(0, nullptr, &sigma, nullptr, nullptr);
      EXPECT_GE(sigma, 0.0) << "the session computed and saved a mounting";
    }
    // Nobody answered the question the loop quit in: the index stays.
    if (way == uitest::WindowEnd::LoopQuits &&
        uitest::CallPoints::Get().ActedAt().rfind("box \"Are you sure you want to delete index", 0) == 0) {
      EXPECT_TRUE(m_secondIndexAtEnd) << "the index the question was about was deleted";
    }
    if (way && uitest::EndsTheCore(*way)) return;
    EXPECT_EQ(results, 1) << "the window closed and told the host its index table";
    EXPECT_TRUE(EndsAfterLast("BeginAcquisition(", "EndAcquisition")) << "the scanner is not left acquiring";
    EXPECT_TRUE(EndsAfterLast("BeginDigitization", "EndDigitization")) << "the scanner is not left digitizing";
    ASSERT_TRUE(OpenExt(indexes, 1, false)) << "the command opens the next window";
    uitest::PressEscape(m_window);
    Pump();
    EXPECT_EQ(Codes().back(), QV_MSG_POSITIONING_RESULT) << "and closes it";
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

// The index dialog ended every way at every call point of its session in
// the positioning window: Add index, a refused angle ("1,5": message 670),
// a good one, the name of an index that exists (refused by the window), then
// Close. Whatever goes, nothing of it is touched again and no window is
// left shown.
class IndexDialogLoop : public PositioningLoop {};

TEST_P(IndexDialogLoop, EveryCallPointOfTheIndexDialog) {
  const std::vector<CQVToolkitIndex> indexes = {Index("Arm", kEstimate)};
  uitest::WindowLoop loop{"index dialog", QString::number(2006), {
      {"open the positioning window", [&] { OpenEditing(indexes); }},
      {"add an index", Click(2030)},
      {"close", Click(2)},
  }};
  loop.sessionWindow = QString::number(199);
  loop.start = [&] { StartCore(); };
  loop.answer = [](QWidget& modal) {
    if (modal.objectName() != "2006") return uitest::DefaultAnswer(modal);
    const QPointer<QWidget> dialog = &modal;
    LibraryDialogUser::SetText(modal, 2032, QStringLiteral("arm"));
    LibraryDialogUser::SetText(modal, 2034, QStringLiteral("1,5"));
    LibraryDialogUser::SetText(modal, 2037, QStringLiteral("2"));
    LibraryDialogUser::Click(modal, 1);
    if (dialog.isNull()) return;
    LibraryDialogUser::SetText(*dialog, 2034, QStringLiteral("1"));
    LibraryDialogUser::Click(*dialog, 1);
  };
  loop.endCore = [] { QV_EndXELTO(0); };
  loop.check = [&](std::optional<uitest::WindowEnd>) {
    m_script->whileWaiting = nullptr;
    if (m_window) LibraryDialogUser::Click(*m_window, 2);
    Pump();
    EXPECT_TRUE(m_window.isNull() || !m_window->isVisible()) << "the positioning window closes";
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

// Each way's replays in two slices; the application's loop quits at the
// few points where a modal window runs, in one.
std::vector<uitest::LoopSlice> PositioningSlices() {
  std::vector<uitest::LoopSlice> slices = uitest::LoopSlices(
      {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox, uitest::WindowEnd::HostDestroys,
       uitest::WindowEnd::CoreEnded, uitest::WindowEnd::CoreInitialisedAgain},
      2);
  slices.push_back({uitest::WindowEnd::LoopQuits});
  return slices;
}
INSTANTIATE_TEST_SUITE_P(Slices, PositioningLoop, ::testing::ValuesIn(PositioningSlices()), uitest::LoopSliceTestName);
INSTANTIATE_TEST_SUITE_P(Slices, IndexDialogLoop, ::testing::ValuesIn(uitest::LoopSlices()), uitest::LoopSliceTestName);

}  // namespace
