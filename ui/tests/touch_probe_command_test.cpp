// The touch-probe command and its calibration window (hidden, or driven
// through its controls with the window harness): collection modes, the beeps
// the sound service's test double records, the positions and the log, both
// calibrations against synthetic touches with a known tip, the messages to
// the host, a screenshot after a calibration, and a window that goes while
// its boxes or its help wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CQV_CmdArmTouchProbe.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_ListPosition.h"
#include "CQV_TouchProbes.h"
#include "ClientCallback.h"
#include "MessageBox.h"
#include "PrivateTempFolder.h"
#include "Sound.h"
#include "SyntheticProbe.h"
#include "ThreadCount.h"
#include "Text.h"
#include "TouchProbeResources.h"
#include "WindowEnds.h"
#include "WindowTest.h"

namespace {

using Dialog = CQV_DialogArmTouchProbeCalibration;
using namespace std::chrono_literals;

// The sphere's centre and the tip offset that the calibrations must recover, within 1e-3.
const CQV_Point kCentre(250.0, -40.0, 80.0);
const CQV_Point kTip(6.0, -4.0, 120.0);
constexpr double kSphereDiameter = 25.0;
constexpr double kBallDiameter = 6.0;

struct Message {
  std::uint32_t code;
  std::vector<std::uint8_t> data;
};
// Every message the command sends to the host, in order; SetUp empties it.
std::vector<Message> g_messages;

void RecordMessage(std::uint32_t code, void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // A message without data is recorded with empty data.
  g_messages.push_back({code, bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{}});
}

std::vector<CQV_Matrix> Touches(double tipDistance, int count) {
  return synthetic::ProbeTouchPoses(kCentre, tipDistance, kTip, count);
}
// The probe's 6 mm ball touches the 25 mm sphere at (25 + 6) / 2 = 15.5 from its centre; a hole
// calibration instead uses a distance of 0.
std::vector<CQV_Matrix> SphereTouches(int count) { return Touches((kSphereDiameter + kBallDiameter) / 2.0, count); }

class TouchProbeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::EnsureApplication();
    ::setenv("XELTO_REGISTRY_DIR", m_settings.Path().c_str(), 1);
    g_messages.clear();
    SetClientCallback(&RecordMessage);
    // The tests later read Ball6's 7 back as the start message's flag byte and Ball3's 1.0 as its
    // stored tip X.
    m_probes.Add(std::make_unique<CQV_TouchProbe>(L"Ball6", 0.0, 0.0, 0.0, 0.0, kBallDiameter, 7).get());
    m_probes.Add(std::make_unique<CQV_TouchProbe>(L"Ball3", 1.0, 2.0, 3.0, 0.5, 3.0, 9).get());
    m_command.SetTouchProbes(&m_probes);
  }
  void TearDown() override {
    // Cleared so that nothing sent after the test lands in g_messages.
    SetClientCallback(nullptr);
    ::unsetenv("XELTO_REGISTRY_DIR");
  }

  // The reference stays valid only while the window is open; once it closes GetCalibrationWindow
  // returns null.
  Dialog& Open(bool visible) {
    m_command.m_bVisible = visible ? 1 : 0;
    EXPECT_EQ(m_command.Execute({}), 1);
    return *m_command.GetCalibrationWindow();
  }
  void Add(const std::vector<CQV_Matrix>& poses, bool sound = false) {
    // A failing ASSERT here returns only from this helper; the test goes on.
    for (const CQV_Matrix& pose : poses) ASSERT_TRUE(m_command.AddPoint(pose.GetElements(), sound));
  }
  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (const Message& m : g_messages) codes.push_back(m.code);
    return codes;
  }
  // The last message must be the window-closed one; its 4-byte payload is read as an int32, and -1
  // is returned when the payload has any other size.
  static std::int32_t ClosedWith() {
    EXPECT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back().code, QV_MSG_PROBE_WINDOW_CLOSED);
    std::int32_t n = -1;
    if (g_messages.back().data.size() == 4) std::memcpy(&n, g_messages.back().data.data(), 4);
    return n;
  }

  // Declared first, so the settings folder exists before the command is built and outlives it.
  platform::PrivateTempFolder m_settings{"xelto_probe_settings"};
  CQV_TouchProbes m_probes;
  CQV_CmdArmTouchProbe m_command;
};

TEST_F(TouchProbeCommandTest, OpeningFillsTheWindow) {
  Dialog& window = Open(false);
  // With two probes and no setting, the first one added is the selection.
  EXPECT_EQ(window.GetItemText(Dialog::IDC_PROBE), L"Ball6") << "no CurrentProbe setting: the first probe";
  EXPECT_EQ(window.GetItemText(Dialog::IDC_SPHERE_DIAMETER), L"25");
  EXPECT_EQ(window.GetItemText(Dialog::IDC_PROBE_DIAMETER), L"6.000");
  EXPECT_EQ(window.GetLogText(), L"Selected probe: Ball6 (diameter = 6.000 mm)\r\n");
  for (int id : {Dialog::IDC_SPHERE_STOP, Dialog::IDC_HOLE_STOP, Dialog::IDC_SAVE})
    EXPECT_FALSE(window.IsItemEnabled(id)) << id;
  for (int id : {Dialog::IDC_SPHERE_START, Dialog::IDC_HOLE_START, Dialog::IDC_PROBE})
    EXPECT_TRUE(window.IsItemEnabled(id)) << id;
  EXPECT_FALSE(m_command.IsDialogVisible());
  EXPECT_EQ(m_command.GetName(), L"ArmTouchProbe");
}

TEST_F(TouchProbeCommandTest, PointsAreTakenOnlyWhileAModeRuns) {
  Dialog& window = Open(false);
  const std::vector<CQV_Matrix> poses = SphereTouches(2);
  // With no mode running the point is refused and neither the positions nor the window count it.
  EXPECT_FALSE(m_command.AddPoint(poses[0].GetElements(), false)) << "mode 0";
  EXPECT_EQ(TouchProbePositions().GetSize(), 0);
  EXPECT_EQ(window.GetPointCount(), 0);
  const std::wstring logBefore = window.GetLogText();

  ASSERT_TRUE(window.StartBySphere());
  EXPECT_EQ(m_command.GetMode(), CQV_CmdArmTouchProbe::kModeBySphere);
  Add(poses);
  EXPECT_EQ(TouchProbePositions().GetSize(), 2);
  EXPECT_EQ(window.GetPointCount(), 2);
  const CQV_MachinePosition& first = TouchProbePositions().GetAt(0);
  // The position's X is element 12 of the pose's elements.
  EXPECT_NEAR(first.X, poses[0][12], 1e-12);
  const std::wstring log = window.GetLogText();
  EXPECT_NE(log.find(L"Point 1 : "), std::wstring::npos) << platform::WideToUtf8(log);
  EXPECT_NE(log.find(L"Point 2 : "), std::wstring::npos);
  EXPECT_NE(log, logBefore);

  // Deleting drops the log's last line with the last position.
  ASSERT_TRUE(m_command.DeleteLastPoint(false));
  EXPECT_EQ(TouchProbePositions().GetSize(), 1);
  EXPECT_EQ(window.GetLogText().find(L"Point 2"), std::wstring::npos);
  ASSERT_TRUE(m_command.DeleteLastPoint(false));
  // The third delete finds no point and is refused.
  EXPECT_FALSE(m_command.DeleteLastPoint(false)) << "no point left in the log";
  EXPECT_EQ(TouchProbePositions().GetSize(), 0);
}

TEST_F(TouchProbeCommandTest, TheRecordedBeepsFollowTheAcceptedPoints) {
  platform::BeepRecorder recorder;
  Dialog& window = Open(false);
  const std::vector<CQV_Matrix> poses = SphereTouches(3);
  ASSERT_TRUE(window.StartBySphere());
  // An accepted point with sound on plays the 1000 Hz tone; the delete that follows plays the 500
  // Hz one.
  ASSERT_TRUE(m_command.AddPoint(poses[0].GetElements(), true));
  ASSERT_TRUE(recorder.WaitForCount(1, 10s));
  ASSERT_TRUE(m_command.DeleteLastPoint(true));
  ASSERT_TRUE(recorder.WaitForCount(2, 10s));
  // A refused delete plays nothing, and a point added with sound off plays nothing either, so
  // three beeps in all are expected.
  EXPECT_FALSE(m_command.DeleteLastPoint(true)) << "refused: no tone";
  ASSERT_TRUE(m_command.AddPoint(poses[1].GetElements(), false));
  ASSERT_TRUE(m_command.AddPoint(poses[2].GetElements(), true));
  ASSERT_TRUE(recorder.WaitForCount(3, 10s));
  window.StopBySphere();
  // A point after Stop is still collected, but its tone has no beeper.
  ASSERT_TRUE(m_command.AddPoint(poses[0].GetElements(), true));
  // Only a short wait, since no fourth beep is expected.
  EXPECT_FALSE(recorder.WaitForCount(4, 50ms));
  const std::vector<platform::BeepRecord> expected = {{1000, 50}, {500, 50}, {1000, 50}};
  EXPECT_EQ(recorder.Beeps(), expected);
}

TEST_F(TouchProbeCommandTest, OneBeeperThreadPerModeEndingWithTheCommand) {
  const int before = synthetic::ThreadCount();
  {
    CQV_CmdArmTouchProbe command;
    command.SetTouchProbes(&m_probes);
    ASSERT_EQ(command.Execute({}), 1);
    Dialog& window = *command.GetCalibrationWindow();
    ASSERT_TRUE(window.StartBySphere());
    // Starting a mode adds exactly one thread.
    EXPECT_EQ(synthetic::ThreadCount(), before + 1);
    ASSERT_TRUE(command.BeginMode(CQV_CmdArmTouchProbe::kModeByHole));
    ASSERT_TRUE(window.StartByHole());
    // BeginMode followed by a second Start still leaves one beeper thread.
    EXPECT_EQ(synthetic::ThreadCount(), before + 1) << "a new mode replaces the thread of the earlier one";
    window.StopByHole();
    ASSERT_TRUE(window.StartBySphere());
    EXPECT_EQ(synthetic::ThreadCount(), before + 1);
  }
  // The count returns to its start once the command is destroyed at the end of the block.
  EXPECT_EQ(synthetic::ThreadCount(), before) << "the command took its beeper thread with it";

  Dialog& window = Open(false);
  ASSERT_TRUE(window.StartByHole());
  // Cancelling the window ends the mode and its thread together.
  window.OnCancel();
  EXPECT_EQ(synthetic::ThreadCount(), before) << "closing the window ends the collection";
  EXPECT_EQ(m_command.GetMode(), CQV_CmdArmTouchProbe::kModeNone);
}

TEST_F(TouchProbeCommandTest, BySphereNeedsFourPointsAndKeepsTheFewerForMore) {
  platform::ScriptedMessageBoxResponder boxes;
  Dialog& window = Open(true);
  ASSERT_TRUE(window.StartBySphere());
  const std::vector<CQV_Matrix> poses = SphereTouches(12);
  // Three touches are too few for By Sphere.
  Add({poses.begin(), poses.begin() + 3});
  window.StopBySphere();
  EXPECT_EQ(window.GetErrorCode(), Dialog::kCalibrationFailed);
  ASSERT_EQ(boxes.Shown().size(), 1u) << "visible: the box tells why";
  EXPECT_EQ(boxes.Shown()[0].text, L"Data not conform or more data needed\r\n");
  EXPECT_EQ(TouchProbePositions().GetSize(), 3) << "the points stay for more";
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_SAVE));

  Add({poses.begin() + 3, poses.end()});  // the mode stays after Stop
  window.StopBySphere();
  EXPECT_EQ(window.GetErrorCode(), 0);
  // A successful calibration empties the positions.
  EXPECT_EQ(TouchProbePositions().GetSize(), 0);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_X)), kTip.x, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Y)), kTip.y, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Z)), kTip.z, 1e-3);
  // Exact synthetic touches give a sigma of 0.
  EXPECT_EQ(window.GetItemText(Dialog::IDC_SIGMA), L"0.000");
  EXPECT_NE(window.GetLogText()
                .find(L"\r\nProbe calibrated. Diameter = 25.000  Sigma = 0.000\r\n"),
            std::wstring::npos);
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_SAVE));
  // One start and one stop message per Stop: the second Stop reports again without a second start,
  // because the mode stayed on.
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_PROBE_SPHERE_STARTED, QV_MSG_PROBE_SPHERE_STOPPED,
                                                 QV_MSG_PROBE_SPHERE_STOPPED}));
  // The start message's data is the probe's flag byte alone.
  EXPECT_EQ(g_messages[0].data, std::vector<std::uint8_t>{7}) << "the probe's flag byte";

  // Close with the result unsaved: the question; No keeps the window.
  boxes.QueueAnswer(platform::IDNO);
  window.OnOK();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, L"Touch probe calibration not saved. Are you sure you want to continue?");
  ASSERT_NE(m_command.GetCalibrationWindow(), nullptr);
  // Saving writes the tip into the probe, which is read back below.
  window.Save();
  EXPECT_TRUE(window.IsResultSaved());
  double x = 0, y = 0, z = 0, sigma = -1;
  m_probes.GetAt(0)->GetCalibration(x, y, z, &sigma);
  EXPECT_NEAR(x, kTip.x, 1e-3);
  EXPECT_NEAR(z, kTip.z, 1e-3);
  EXPECT_EQ(sigma, 0.0);
  window.OnOK();
  // Two probes exist, so a saved result closes with 2.
  EXPECT_EQ(ClosedWith(), 2) << "a saved result reports the number of probes";
  EXPECT_EQ(m_command.GetCalibrationWindow(), nullptr);
  // A saved result closes without asking again.
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

// A collection computes with the probe and the sphere diameter it started
// with: both are fixed from Start to Stop, and come back afterwards.
TEST_F(TouchProbeCommandTest, ACollectionKeepsTheDiameterItStartedWith) {
  platform::ScriptedMessageBoxResponder boxes;
  Dialog& window = Open(true);
  window.SetItemText(Dialog::IDC_SPHERE_DIAMETER, L"25");
  uitest::Click(window, Dialog::IDC_SPHERE_START);
  // During a collection the diameter field and the probe list are disabled.
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_SPHERE_DIAMETER));
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_PROBE));
  // Text set by other code while the field is disabled does not count.
  window.SetItemText(Dialog::IDC_SPHERE_DIAMETER, L"abc");
  Add(SphereTouches(12));
  uitest::Click(window, Dialog::IDC_SPHERE_STOP);
  EXPECT_EQ(window.GetErrorCode(), 0);
  // The tip comes from the 25 mm diameter set before Start, not from "abc".
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Z)), kTip.z, 1e-3);
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_SPHERE_DIAMETER));
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_PROBE));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(TouchProbeCommandTest, ByHoleFindsThePivotTip) {
  platform::ScriptedMessageBoxResponder boxes;
  Dialog& window = Open(false);
  ASSERT_TRUE(window.StartByHole());
  // A hole collection enables its own Stop and disables the sphere's Start.
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_HOLE_STOP));
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_SPHERE_START));
  // Three pivot touches are too few to find the tip.
  Add(Touches(0.0, 3));
  window.StopByHole();
  EXPECT_EQ(window.GetErrorCode(), Dialog::kCalibrationFailed);
  EXPECT_TRUE(boxes.Shown().empty()) << "a hidden window shows no box";
  EXPECT_EQ(TouchProbePositions().GetSize(), 3);

  ASSERT_TRUE(window.StartByHole());
  EXPECT_EQ(window.GetErrorCode(), 0) << "a start clears the error";
  // The three points that the failed Stop kept are removed before the new touches.
  TouchProbePositions().RemoveAll();
  Add(Touches(0.0, 10));
  window.StopByHole();
  EXPECT_EQ(window.GetErrorCode(), 0);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_X)), kTip.x, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Y)), kTip.y, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Z)), kTip.z, 1e-3);
  EXPECT_NE(window.GetLogText().find(L"Probe calibrated. Sigma : 0.000"),
            std::wstring::npos);
  EXPECT_EQ(Codes().front(), QV_MSG_PROBE_HOLE_STARTED);
  EXPECT_EQ(Codes()[1], QV_MSG_PROBE_HOLE_STOPPED);

  // Closing unsaved while hidden asks nothing and reports no probe.
  window.OnOK();
  EXPECT_TRUE(boxes.Shown().empty());
  // Nothing saved: the close reports 0 probes.
  EXPECT_EQ(ClosedWith(), 0);
  EXPECT_EQ(m_command.GetCalibrationWindow(), nullptr);
}

TEST_F(TouchProbeCommandTest, AnInvalidSphereDiameterStartsNothing) {
  Dialog& window = Open(false);
  window.SetItemText(Dialog::IDC_SPHERE_DIAMETER, L"12a");
  // "12a" is rejected: only the warning is logged, no mode starts and no message is sent.
  EXPECT_FALSE(window.StartBySphere());
  EXPECT_EQ(window.GetLogText(),
            L"Warning: incorrect diameter\r\n12a is not a valid number\r\n");
  EXPECT_EQ(m_command.GetMode(), CQV_CmdArmTouchProbe::kModeNone);
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_SPHERE_START));
  EXPECT_TRUE(g_messages.empty());
}

// The user's way: the window on the screen, its buttons clicked, the arm's
// poses arriving from the host meanwhile.
TEST_F(TouchProbeCommandTest, ACalibrationThroughTheControls) {
  platform::ScriptedMessageBoxResponder boxes;
  platform::BeepRecorder recorder;
  Dialog& window = Open(true);
  ASSERT_TRUE(m_command.IsDialogVisible());
  uitest::Type(window, Dialog::IDC_SPHERE_DIAMETER, QStringLiteral("25"));
  uitest::Click(window, Dialog::IDC_SPHERE_START);
  ASSERT_EQ(m_command.GetMode(), CQV_CmdArmTouchProbe::kModeBySphere);
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_PROBE));
  // Each of the 12 touches asks for a tone with sound on.
  Add(SphereTouches(12), true);
  uitest::Click(window, Dialog::IDC_SPHERE_STOP);
  ASSERT_EQ(window.GetErrorCode(), 0);
  EXPECT_TRUE(boxes.Shown().empty());
  // The tones play on the beeper thread (requests made while one plays
  // merge into one; the pending one still plays after Stop).
  EXPECT_TRUE(recorder.WaitForCount(1, 10s)) << "the touches were heard";
  EXPECT_EQ(window.GetPointCount(), 12);
  // Taken while the window shows the finished calibration.
  uitest::Screenshot(window, "touch_probe_calibration_by_sphere");

  uitest::Click(window, Dialog::IDC_SAVE);
  EXPECT_FALSE(window.IsItemEnabled(Dialog::IDC_SAVE));
  uitest::Click(window, Dialog::IDC_CLOSE);
  // A saved result closes without a question.
  EXPECT_TRUE(boxes.Shown().empty()) << "saved: Close asks nothing";
  EXPECT_EQ(ClosedWith(), 2);
  EXPECT_EQ(m_command.GetCalibrationWindow(), nullptr);
  double x = 0, y = 0, z = 0;
  m_probes.GetAt(0)->GetCalibration(x, y, z);
  EXPECT_NEAR(x, kTip.x, 1e-3);
  EXPECT_NEAR(y, kTip.y, 1e-3);
  EXPECT_NEAR(z, kTip.z, 1e-3);
}

TEST_F(TouchProbeCommandTest, AHoleCalibrationOfTheOtherProbeThroughTheControls) {
  Dialog& hole = Open(true);
  // The user picks the second probe in the drop-down list.
  auto* probes = qobject_cast<QComboBox*>(uitest::Control(hole, Dialog::IDC_PROBE));
  ASSERT_NE(probes, nullptr);
  probes->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, the signal a user's choice sends, so it is
  // emitted here by hand.
  emit probes->activated(1);
  ASSERT_NE(hole.GetCurrentProbe(), nullptr);
  EXPECT_EQ(hole.GetCurrentProbe()->m_name, L"Ball3");
  EXPECT_EQ(hole.GetItemText(Dialog::IDC_TIP_X), L"1.000") << "the probe's stored values";
  uitest::Click(hole, Dialog::IDC_HOLE_START);
  ASSERT_EQ(m_command.GetMode(), CQV_CmdArmTouchProbe::kModeByHole);
  Add(Touches(0.0, 8));
  // Eight touches minus the deleted last one leave seven points, which the log checks below
  // confirm.
  ASSERT_TRUE(m_command.DeleteLastPoint(false));
  uitest::Click(hole, Dialog::IDC_HOLE_STOP);
  ASSERT_EQ(hole.GetErrorCode(), 0);
  EXPECT_NE(hole.GetLogText().find(L"Point 7 : "), std::wstring::npos);
  EXPECT_EQ(hole.GetLogText().find(L"Point 8 : "), std::wstring::npos) << "deleted";
  uitest::Screenshot(hole, "touch_probe_calibration_by_hole");
  uitest::Click(hole, Dialog::IDC_SAVE);
  uitest::Click(hole, Dialog::IDC_CLOSE);
  double x = 0, y = 0, z = 0;
  m_probes.GetAt(1)->GetCalibration(x, y, z);
  EXPECT_NEAR(x, kTip.x, 1e-3);
  EXPECT_NEAR(y, kTip.y, 1e-3);
  EXPECT_NEAR(z, kTip.z, 1e-3);
  EXPECT_EQ(ClosedWith(), 2);
}

TEST_F(TouchProbeCommandTest, HelpShowsTheSphereMethod) {
  Dialog& window = Open(true);
  bool shown = false;
  uitest::ModalScript script({[&](ui::TemplateDialog& help) {
    // Records whether the dialog that opened is the touch-probe help.
    shown = help.GetTemplateId() == kTouchProbeHelpTemplateId;
    uitest::Screenshot(help, "touch_probe_help");
    uitest::Click(help, platform::IDOK);
  }});
  uitest::Click(window, Dialog::IDC_HELP);
  EXPECT_TRUE(shown);
  // The script's only step ran; its destructor checks that no step is left over.
  EXPECT_EQ(script.Answered(), 1u);
}

// A person closing the window (Escape, its close box), the host destroying
// it or ending the core (which closes the command's window) while the box of
// a failed calibration, the box of an unsaved result or the help waits: the
// handler stops there (the sanitizer sees nothing of the window touched), the
// window goes and the command opens the next one.
TEST_F(TouchProbeCommandTest, TheWindowMayGoWhileItsBoxesAndItsHelpWait) {
  enum class Wait { FailedCalibrationBox, NotSavedBox, Help };
  const std::pair<const char*, Wait> waits[] = {{"the box of a failed calibration", Wait::FailedCalibrationBox},
                                                {"the box of an unsaved result", Wait::NotSavedBox},
                                                {"the help", Wait::Help}};
  // Every wait is combined with every way the window can end, each case opening a fresh window.
  for (const auto& [name, wait] : waits) {
    for (uitest::WindowEnd way : uitest::kWindowEnds) {
      SCOPED_TRACE(std::string(name) + ", " + uitest::WindowEndName(way));
      Dialog& window = Open(true);
      const QPointer<QWidget> widget = window.GetWindow();
      int acted = 0;
      // Ends the window only once, on the first box or on the help, whichever comes first.
      const auto act = [&] {
        if (acted > 0) return;
        ++acted;
        // The callback closes the command's window, for the ways that end it through the command.
        uitest::EndWindow(way, widget, [this] { m_command.CloseWindow(); });
      };
      // Up to four boxes are answered Yes.
      platform::ScriptedMessageBoxResponder boxes(std::vector<int>(4, platform::IDYES));
      boxes.WhileShown([&](const platform::MessageBoxRequest&) { act(); });
      if (wait == Wait::Help) {
        uitest::ModalScript script({[&](ui::TemplateDialog& help) {
          act();
          uitest::Click(help, platform::IDOK);
        }});
        uitest::Click(window, Dialog::IDC_HELP);
      } else {
        uitest::Click(window, Dialog::IDC_SPHERE_START);
        // Three touches make the calibration fail and show its box; twelve succeed, and the
        // unsaved result's box then comes from Close.
        Add(SphereTouches(wait == Wait::FailedCalibrationBox ? 3 : 12));
        uitest::Click(window, Dialog::IDC_SPHERE_STOP);
        if (wait == Wait::NotSavedBox) uitest::Click(window, Dialog::IDC_CLOSE);
        ASSERT_FALSE(boxes.Shown().empty());
      }
      // Runs the pending deferred deletions so that a window scheduled for deletion is destroyed
      // before the QPointer is checked.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(acted, 1);
      EXPECT_TRUE(widget.isNull()) << "the window went";
      EXPECT_EQ(m_command.GetCalibrationWindow(), nullptr);
      // Resets the mode so that the next case starts from none.
      m_command.EndMode();
    }
  }
  Dialog& next = Open(false);
  // After all the cases the command still opens a working window.
  EXPECT_TRUE(next.IsWindow()) << "the command opens the next window";
}

// A person's click on a control, through the event loop.
void MouseClick(Dialog& window, int id) {
  QWidget* control = uitest::Control(window, id);
  ASSERT_NE(control, nullptr) << id;
  // A real mouse click through QTest's events, not QAbstractButton::click, followed by the posted
  // events it leaves.
  QTest::mouseClick(control, Qt::LeftButton);
  QCoreApplication::processEvents();
}

// Start begins a new collection: the points of a By Sphere that failed do
// not join the next one, which numbers its points from 1 and computes the
// tip from its own touches as a freshly opened window does.
TEST_F(TouchProbeCommandTest, ASecondBySphereInTheSameWindowStartsANewCollection) {
  platform::ScriptedMessageBoxResponder boxes;
  Dialog& window = Open(true);
  MouseClick(window, Dialog::IDC_SPHERE_START);
  // Three touches of another sphere, elsewhere: too few, the computation fails.
  Add(synthetic::ProbeTouchPoses(CQV_Point(-300.0, 120.0, -60.0), (40.0 + kBallDiameter) / 2.0, kTip, 3));
  MouseClick(window, Dialog::IDC_SPHERE_STOP);
  ASSERT_EQ(window.GetErrorCode(), Dialog::kCalibrationFailed);
  ASSERT_EQ(boxes.Shown().size(), 1u);

  MouseClick(window, Dialog::IDC_SPHERE_START);
  EXPECT_EQ(TouchProbePositions().GetSize(), 0) << "a new collection";
  Add(SphereTouches(18));
  EXPECT_NE(window.GetLogText().find(L"Point 1 : "), std::wstring::npos);
  // Had the three failed points been kept, the eighteen new ones would be numbered up to 21.
  EXPECT_EQ(window.GetLogText().find(L"Point 19 : "), std::wstring::npos);
  MouseClick(window, Dialog::IDC_SPHERE_STOP);
  ASSERT_EQ(window.GetErrorCode(), 0) << platform::WideToUtf8(window.GetLogText());
  // Still the one box of the failed attempt: the second calibration shows none.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_X)), kTip.x, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Y)), kTip.y, 1e-3);
  EXPECT_NEAR(std::stod(window.GetItemText(Dialog::IDC_TIP_Z)), kTip.z, 1e-3);
  EXPECT_TRUE(window.IsItemEnabled(Dialog::IDC_SAVE));

  // By Hole begins its own collection too.
  Add(Touches(0.0, 2));  // the sphere's mode stays after its Stop
  MouseClick(window, Dialog::IDC_HOLE_START);
  // Start By Hole discards the two points added after the sphere's Stop.
  EXPECT_EQ(TouchProbePositions().GetSize(), 0);
}

// Message 64 carries the number of probes when a result was saved, else
// 0, whichever way the window closes: Close, Escape or the title bar.
TEST_F(TouchProbeCommandTest, Message64FollowsOneRuleOnEveryWayOfClosing) {
  enum class Way { Close, Escape, TitleBar };
  struct Case {
    const char* what;
    Way way;
    bool saved;
    std::int32_t probes;
  };
  const Case cases[] = {
      {"Close, saved", Way::Close, true, 2},       {"Close, nothing saved", Way::Close, false, 0},
      {"Escape, saved", Way::Escape, true, 2},     {"Escape, nothing saved", Way::Escape, false, 0},
      {"title bar, saved", Way::TitleBar, true, 2}, {"title bar, nothing saved", Way::TitleBar, false, 0},
  };
  for (const Case& c : cases) {
    platform::ScriptedMessageBoxResponder boxes;
    g_messages.clear();
    Dialog& window = Open(true);
    // The window is made active before it is clicked, sent Escape or closed.
    window.GetWindow()->activateWindow();
    if (c.saved) {
      MouseClick(window, Dialog::IDC_SPHERE_START);
      Add(SphereTouches(12));
      MouseClick(window, Dialog::IDC_SPHERE_STOP);
      ASSERT_EQ(window.GetErrorCode(), 0) << c.what;
      MouseClick(window, Dialog::IDC_SAVE);
      ASSERT_TRUE(window.IsResultSaved()) << c.what;
    }
    switch (c.way) {
      case Way::Close: MouseClick(window, Dialog::IDC_CLOSE); break;
      // Escape goes to the dialog window itself.
      case Way::Escape: QTest::keyClick(window.GetWindow(), Qt::Key_Escape); break;
      case Way::TitleBar: {
        // The close event the title bar's close box would produce, sent directly.
        QCloseEvent close;
        QCoreApplication::sendEvent(window.GetWindow(), &close);
        break;
      }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(m_command.GetCalibrationWindow(), nullptr) << c.what;
    // Either nothing was calibrated or the result was saved, so closing never asks.
    EXPECT_TRUE(boxes.Shown().empty()) << c.what;
    // Two when saved, the number of probes; 0 otherwise.
    EXPECT_EQ(ClosedWith(), c.probes) << c.what;
  }
}

TEST_F(TouchProbeCommandTest, F1AndTheHelpCommandOpenTheHelpFromAnywhereInTheWindow) {
  Dialog& window = Open(true);
  // Each call uses a new script with one step, checked when the script is destroyed at the end of
  // the call.
  const auto opensHelp = [&](const std::function<void()>& ask, const char* what) {
    bool shown = false;
    uitest::ModalScript script({[&](ui::TemplateDialog& help) {
      shown = help.GetTemplateId() == kTouchProbeHelpTemplateId;
      uitest::Click(help, platform::IDOK);
    }});
    ask();
    EXPECT_TRUE(shown) << what;
    EXPECT_EQ(script.Answered(), 1u) << what;
  };
  opensHelp([&] { uitest::PressKey(window.GetWindow(), Qt::Key_F1); }, "F1 on the window");
  opensHelp([&] { uitest::PressKey(window.GetItem(Dialog::IDC_SPHERE_DIAMETER), Qt::Key_F1); }, "F1 in the diameter");
  opensHelp([&] { uitest::PressKey(window.GetItem(Dialog::IDC_PROBE), Qt::Key_F1); }, "F1 on the probe list");
  opensHelp(
      [&] {
        // The Help command is posted, and the event processing delivers it.
        window.PostCommand(CQV_Dialog::ID_HELP);
        QApplication::processEvents();
      },
      "the Help command");
  // Other keys open nothing and leave the window as it was.
  {
    // A script with no steps: any dialog that opened would fail the test and be cancelled.
    uitest::ModalScript none({});
    uitest::PressKey(window.GetWindow(), Qt::Key_F2);
  }
  EXPECT_TRUE(window.IsWindow());
  // Neither opening the window nor asking for help sent a message to the host.
  EXPECT_TRUE(g_messages.empty());
}

}  // namespace
