// The scanning and positioning windows of the high-level mode with an arm
// really bound, as a host has it: an arm machine file whose arm is the test
// arm (bin/TestArm/QVTestArm.so, scripted here), QVHL_InitializeXeltoToolkit,
// then QVHL_Scan and QVHL_Positioning. The arm's calls are call points (its
// script runs the point inside each call, as an arm's waits for its device
// let the host run), and the windows' arm timers poll its button: a scan
// starts when a person presses it, and a line whose pose comes with the
// button down pauses the scan. Each window is ended every way at every call
// point of a session (CallPointLoop.h).
#include "CallPointLoop.h"
#include "HighLevelCoreTest.h"
#include "PositioningSphere.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CQVVM.h"
#include "MessagePump.h"

namespace {

using acqtest::Pose;

// How long a step waits at most for the poll that sees the arm's button: a
// guard against a hang only (the poll comes every 200 ms).
constexpr int kPollHangGuardMs = 20000;

void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

std::array<double, 16> ArmPose(const double* m) {
  std::array<double, 16> pose;
  std::copy_n(m, 16, pose.begin());
  return pose;
}

std::vector<std::int32_t> g_scanFinished;  // what the scan-finished callback received
void OnScanFinished(std::int32_t stripes) { g_scanFinished.push_back(stripes); }

// The loops of the arm's windows: one test per slice of the replays (a way
// of ending the window, a share of the points), so that they run side by
// side.
class ArmWindowLoop : public HighLevelCoreTest, public ::testing::WithParamInterface<uitest::LoopSlice> {
 protected:
  void SetUp() override {
    HighLevelCoreTest::SetUp();
    m_armLibrary.emplace("TestArm", "TestArm");
    m_arm = m_armLibrary->ArmScript();
    ASSERT_NE(m_arm, nullptr);
    *m_arm = TestArmScript{};
    m_script->features.insert("AsynchronousAcquisition");
    UseArmMachine("TestArm");
  }
  void TearDown() override {
    if (m_arm != nullptr) *m_arm = TestArmScript{};
    QV_EndXELTO(0);
    m_armLibrary.reset();
    HighLevelCoreTest::TearDown();
  }

  // Starts the core the high-level way with the arm of two buttons, up,
  // handing out `poses` in turn; the arm's and the driver's calls are call
  // points.
  void StartArmCore(std::vector<std::array<double, 16>> poses) {
    QV_EndXELTO(0);
    m_coreEnded = false;
    *m_arm = TestArmScript{};
    m_arm->nbButtons = 2;
    m_arm->buttons = {0, 0};
    m_arm->poses = std::move(poses);
    m_arm->insideCall = [this](const std::string& call) { ReachArmCall(call); };
    ASSERT_TRUE(InitHighLevel());
    m_arm->calls.clear();
    m_script->calls.clear();
    m_script->whileWaiting = uitest::CallPoints::Hook("driver ");
    g_scanFinished.clear();
  }
  void StopCallPoints() {
    m_arm->insideCall = nullptr;
    m_script->whileWaiting = nullptr;
  }

  // Every call of the arm is a call point, but for the polls of its button
  // by the windows' arm timers: they come every 200 ms of real time,
  // whenever the event loop runs, so a poll is a call point only while a
  // step holds the button down and waits for the poll that sees it. Polls
  // at other times (the button up) are not counted, and the count does not
  // depend on the machine's speed. The button count asked for a line's pose
  // is counted.
  void ReachArmCall(const std::string& call) {
    const bool buttonCall = call == "GetParameter(NbButtons)" || call == "GetButtonState";
    if (buttonCall && !m_buttonHeld && !m_lineFlowing) return;
    if (call == "GetButtonState" && m_buttonHeld) m_pollSawButton = true;
    uitest::CallPoints::Get().Reached("arm " + call);
  }

  // A person holds the arm's button (the second of two) down until a poll
  // of the arm timer of the window of that name sees it, then lets it go:
  // the window records. A window that went, or whose arm went with the
  // core, polls no more.
  std::function<void()> PressArmButton(const QString& window) {
    return [this, window] {
      const auto polled = [&] {
        const QWidget* found = uitest::FindWindow(window);
        return found != nullptr && found->isVisible() && !m_coreEnded;
      };
      m_arm->buttons = {0, 1};
      m_buttonHeld = true;
      m_pollSawButton = false;
      uitest::CallPoints::Get().PassOverNextPump();
      platform::MessagePump::Instance().Run(kPollHangGuardMs, [&] { return m_pollSawButton || !polled(); });
      m_buttonHeld = false;
      m_arm->buttons = {0, 0};
      if (!m_pollSawButton && polled()) ADD_FAILURE() << "no poll of the arm's button came";
    };
  }
  void EndCore() {
    m_coreEnded = true;
    QV_EndXELTO(0);
  }

  // The scanner streams: it was told to begin an acquisition and not yet
  // to end it.
  bool ScannerStreams() const {
    return !EndsAfterLast("BeginAcquisition(", "EndAcquisition") && !EndsAfterLast("BeginAcquisition(", "Uninstall");
  }
  // The lines [from, to) while the scanner streams, each given its pose by
  // the arm when the core asks (message 31); with `buttonDown` the arm's
  // button is down as the poses are taken. The window's answers posted
  // meanwhile are then delivered.
  void DeliverLines(const std::vector<std::vector<std::uint16_t>>& lines, std::size_t from, std::size_t to,
                    bool buttonDown = false) {
    m_lineFlowing = true;
    if (buttonDown) m_arm->buttons = {0, 1};
    for (std::size_t i = from; i < to && ScannerStreams(); ++i)
      m_script->lineCallback(static_cast<std::int32_t>(lines[i].size()), lines[i].data(), nullptr);
    m_arm->buttons = {0, 0};
    m_lineFlowing = false;
    Pump();
  }

  // A click on a button of the window of that name, as a person makes it.
  static std::function<void()> Click(const QString& window, int id) {
    return [window, id] {
      if (QWidget* shown = uitest::FindWindow(window))
        if (auto* button = shown->findChild<QAbstractButton*>(QString::number(id))) button->click();
      Pump();
    };
  }

  // The arm was told to end the last scanning acquisition (mode 3 or 4) it
  // was told to begin.
  bool ArmEndsItsScan() const {
    const std::vector<std::string>& calls = m_arm->calls;
    const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& call) {
      return call == "BeginAcquisition(3)" || call == "BeginAcquisition(4)";
    });
    return last == calls.rend() || std::find(calls.rbegin(), last, "EndAcquisition") != last;
  }

  // What every session must leave: once the core ended nothing calls the
  // arm or the driver it released; otherwise the scanner and the arm are
  // not left scanning.
  void CheckArmAndScannerLeftAlone(std::optional<uitest::WindowEnd> way) {
    if (way && uitest::EndsTheCore(*way)) {
      if (way != uitest::WindowEnd::CoreInitialisedAgain) {
        EXPECT_EQ(m_arm->calls.back(), "EndArm") << "no arm call once the core released the arm";
        EXPECT_EQ(m_script->calls.back(), "Uninstall") << "no driver call once its binding went";
      }
      return;
    }
    EXPECT_TRUE(EndsAfterLast("BeginAcquisition(", "EndAcquisition")) << "the scanner is not left acquiring";
    EXPECT_TRUE(EndsAfterLast("BeginDigitization", "EndDigitization")) << "the scanner is not left digitizing";
    EXPECT_TRUE(ArmEndsItsScan()) << "the arm is not left scanning";
  }

  static const std::vector<std::uint16_t>& LineWords() {
    static const std::vector<std::uint16_t> words = acqtest::LineWords({{40, 3200}, {41, 6400}});
    return words;
  }

  std::optional<TestPlugin> m_armLibrary;
  TestArmScript* m_arm = nullptr;
  bool m_buttonHeld = false;
  bool m_pollSawButton = false;
  bool m_lineFlowing = false;
  bool m_coreEnded = false;
};

class ScanningWindowArmLoop : public ArmWindowLoop {};

// A person may close the scanning window (Escape, its close box), the host
// may destroy it, end the core or initialise it again, at every call point
// of a high-level scan with the arm: opening (the arm asked for its
// acquisition kinds), the arm's button pressed (the window's poll records),
// two lines with the arm's poses, a line whose pose comes with the button
// down (the scan pauses), the button pressed again, a line, Stop. The
// window and whatever went stop at once (the sanitizer sees nothing of
// theirs touched); the scan-finished callback is called at most once (with
// the stripes of the session when it ran whole); the scanner and the arm
// are not left scanning, and a window that went leaves a command that
// opens the next one.
TEST_P(ScanningWindowArmLoop, EveryCallPointOfAnArmScan) {
  const std::vector<std::vector<std::uint16_t>> lines(4, LineWords());
  const QString window = QString::number(15005);
  uitest::WindowLoop loop{"scanning window, arm", window, {
      {"open", [] { QVHL_Scan(&OnScanFinished); }},
      {"press the arm's button", PressArmButton(window)},
      {"two lines", [&] { DeliverLines(lines, 0, 2); }},
      {"a line with the arm's button down", [&] { DeliverLines(lines, 2, 3, true); }},
      {"press the arm's button again", PressArmButton(window)},
      {"a line", [&] { DeliverLines(lines, 3, 4); }},
      {"stop", Click(window, 1035)},
  }};
  loop.start = [this] {
    StartArmCore({ArmPose(Pose::RotZ(0.2, 10, 0, 0).m), ArmPose(Pose::RotZ(-0.3, 15, 5, 1).m),
                  ArmPose(Pose::RotZ(0.3, 20, 5, 1).m), ArmPose(Pose::RotZ(0.1, 30, 5, 1).m)});
  };
  loop.endCore = [this] { EndCore(); };
  loop.restartCore = [] { InitHighLevel(); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    StopCallPoints();
    EXPECT_LE(g_scanFinished.size(), 1u) << "the scan finishes once";
    if (!way) {
      EXPECT_EQ(g_scanFinished, std::vector<std::int32_t>{3}) << "the lines of the poses taken with the button up";
    }
    CheckArmAndScannerLeftAlone(way);
    if (way && uitest::EndsTheCore(*way)) return;
    QVHL_Scan(&OnScanFinished);
    QWidget* next = uitest::FindWindow(window);
    ASSERT_TRUE(next != nullptr && next->isVisible()) << "the command opens the next window";
    Click(window, 1035)();
    EXPECT_FALSE(next->isVisible());
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

class PositioningWindowArmLoop : public ArmWindowLoop {};

// A person may close the positioning window (Escape, its close box), the
// host may destroy it, end the core or initialise it again, or the
// application's loop may quit inside a modal window, at every call point
// of a high-level positioning with the arm: opening, the arm's button
// pressed (the window's poll starts the scan), half the sphere's lines
// with the arm's poses, a line whose pose comes with the button down (the
// scan pauses), the button pressed again, the rest of the sphere, Stop,
// Compute, Save (the mounting found goes to the arm's machine file), the
// help, Close. The window and whatever went stop at once; the scanner and
// the arm are not left scanning; a window that went leaves a command that
// opens the next one.
TEST_P(PositioningWindowArmLoop, EveryCallPointOfAnArmPositioning) {
  const std::vector<synthetic::WordLine> sphere = synthetic::SphereLineWords(
      kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, synthetic::SweepPlan{5, 3}), kLinearCalibration);
  // The line taken with the button down pauses the scan and is not drawn:
  // it is the next line of the sphere once more.
  const std::size_t half = sphere.size() / 2;
  std::vector<std::vector<std::uint16_t>> lines;
  std::vector<std::array<double, 16>> poses;
  for (std::size_t i = 0; i < sphere.size(); ++i) {
    for (int copy = 0; copy < (i == half ? 2 : 1); ++copy) {
      lines.push_back(sphere[i].words);
      poses.push_back(ArmPose(sphere[i].pose.GetElements()));
    }
  }
  WriteLinearCalibration(m_hardware);
  m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"linear.cal");
  const QString window = QString::number(199);
  uitest::WindowLoop loop{"positioning window, arm", window, {
      {"open", [] { QVHL_Positioning(); }},
      {"press the arm's button", PressArmButton(window)},
      {"half the sphere's lines", [&] { DeliverLines(lines, 0, half); }},
      {"a line with the arm's button down", [&] { DeliverLines(lines, half, half + 1, true); }},
      {"press the arm's button again", PressArmButton(window)},
      {"the rest of the sphere", [&] { DeliverLines(lines, half + 1, lines.size()); }},
      {"stop", Click(window, 1035)},
      {"compute", Click(window, 1)},
      {"save", Click(window, 1010)},
      {"help", Click(window, 1030)},
      {"close", Click(window, 2)},
  }};
  // The compute's progress pumps make one run; a pump of another place is
  // a point of its own.
  loop.pumpSites = true;
  loop.start = [&] {
    for (const char* file : {"QVSphere_Arm.taz", "QVSphere0_Arm.taz"}) std::filesystem::remove(m_hardware / file);
    Pose estimate;
    std::copy_n(kEstimate.GetElements(), 16, estimate.m);
    UseArmMachine("TestArm", false, estimate);
    StartArmCore(poses);
  };
  loop.endCore = [this] { EndCore(); };
  loop.restartCore = [] { InitHighLevel(); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    StopCallPoints();
    if (!way) {
      ASSERT_TRUE(CQVVM::ReadMachineFile(L"arm.par"));
      EXPECT_TRUE(CQVVM::IsArmPositioned()) << "the session saved a mounting";
      const CQV_Matrix stored = CQVVM::GetArmPositioningMatrix();
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(stored[k], kTruth.GetElements()[k], k >= 12 ? 0.01 : 2e-4) << k;
    }
    CheckArmAndScannerLeftAlone(way);
    if (way && uitest::EndsTheCore(*way)) return;
    QVHL_Positioning();
    ASSERT_TRUE(QV_IsPositioningWindowOpened()) << "the command opens the next window";
    uitest::PressEscape(uitest::FindWindow(window));
    Pump();
    EXPECT_FALSE(QV_IsPositioningWindowOpened()) << "and closes it";
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

// Each way's replays in slices: two of the scanning window's, three of
// the positioning window's (its session is longer). The scanning window
// shows no modal window: the application's loop has none to quit in; the
// positioning window's help is one, and its loop quits there in a slice of
// its own.
constexpr uitest::WindowEnd kEveryWindowsWays[] = {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox,
                                                   uitest::WindowEnd::HostDestroys, uitest::WindowEnd::CoreEnded,
                                                   uitest::WindowEnd::CoreInitialisedAgain};

std::vector<uitest::LoopSlice> ScanningSlices() {
  return uitest::LoopSlices({std::begin(kEveryWindowsWays), std::end(kEveryWindowsWays)}, 2);
}
std::vector<uitest::LoopSlice> PositioningSlices() {
  std::vector<uitest::LoopSlice> slices =
      uitest::LoopSlices({std::begin(kEveryWindowsWays), std::end(kEveryWindowsWays)}, 3);
  slices.push_back({uitest::WindowEnd::LoopQuits});
  return slices;
}

INSTANTIATE_TEST_SUITE_P(Slices, ScanningWindowArmLoop, ::testing::ValuesIn(ScanningSlices()),
                         uitest::LoopSliceTestName);
INSTANTIATE_TEST_SUITE_P(Slices, PositioningWindowArmLoop, ::testing::ValuesIn(PositioningSlices()),
                         uitest::LoopSliceTestName);

}  // namespace
