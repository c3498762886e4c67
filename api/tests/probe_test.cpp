// The touch-probe calibration through the C API, against the scripted
// scanner driver: the host's probe table, a hidden window driven by Begin,
// arm poses and End, with synthetic touches of a known tip; the error codes
// of each refused call; no beeper thread left once the core has ended.
#include "ScriptedCoreTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CQV_Matrix.h"
#include "SyntheticProbe.h"
#include "ThreadCount.h"
#include "CallPointLoop.h"

namespace {

// Centre of the calibration sphere that the synthetic touch poses are built around.
const CQV_Point kCentre(300.0, 120.0, -60.0);
// Tip offset that every synthetic pose carries; the calibrated probe is expected to come back with
// this offset to within 1e-3.
const CQV_Point kTip(-5.0, 9.0, 135.0);
constexpr double kSphereDiameter = 25.0;
constexpr double kBallDiameter = 6.0;

// Builds one entry of the host's probe table. The value-initialised struct and the copy length of
// sizeof - 1 keep the name zero-terminated, even when the source name fills the field.
QV_PROBE Probe(const char* name, double diameter, std::uint8_t flag) {
  QV_PROBE probe{};
  std::strncpy(probe.szName, name, sizeof probe.szName - 1);
  probe.diameter = diameter;
  probe.flag = flag;
  return probe;
}

// Poses whose tip lies tipDistance from kCentre. For a sphere calibration this is the sum of the
// radii, (25 + 6) / 2 = 15.5. For a hole it is 0, so every pose pivots about the centre itself.
std::vector<CQV_Matrix> Touches(double tipDistance, int count) {
  return synthetic::ProbeTouchPoses(kCentre, tipDistance, kTip, count);
}

class ProbeTest : public ScriptedCoreTest {
 protected:
  // Each test starts on an initialised core of machine type 10; a failed Init stops the test
  // before any probe call.
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    ASSERT_TRUE(Init(10));
  }
  // Opens the calibration window over a two-probe table, hidden by default. Ball6 comes first, so
  // it is the probe calibrated at index 0, and its flag 0x2A is what the start message carries.
  bool Open(bool visible = false) {
    const QV_PROBE probes[2] = {Probe("Ball6", kBallDiameter, 0x2A), Probe("Ball2", 2.0, 1)};
    QV_HWND window = nullptr;
    const bool opened = QV_ProbeOpenCalibrationWindow(probes, 2, visible ? 1 : 0, kSphereDiameter, &window) != 0;
    // Success and a non-null window handle must go together.
    EXPECT_EQ(opened, window != nullptr) << "the caller receives the window";
    return opened;
  }
  static void AddAll(const std::vector<CQV_Matrix>& poses) {
    for (const CQV_Matrix& pose : poses) ASSERT_TRUE(QV_ProbeAddPosition(pose.GetElements(), 0));
  }
  // Walks the host messages from the newest back to the most recent window-closed message and
  // reads its 4-byte payload as the probe count. Gives -1 when there is no such message or the
  // payload is not exactly 4 bytes, so "no closing" never reads as 0.
  std::int32_t LastProbeCount() const {
    for (auto m = s_messages.rbegin(); m != s_messages.rend(); ++m) {
      if (m->code != QV_MSG_PROBE_WINDOW_CLOSED) continue;
      std::int32_t n = -1;
      if (m->data.size() == 4) std::memcpy(&n, m->data.data(), 4);
      return n;
    }
    return -1;
  }
  // Uses EXPECT rather than ASSERT so that a refused read still returns the zeroed probe and the
  // test goes on to compare its fields.
  static QV_PROBE Result(std::uint8_t index) {
    QV_PROBE probe{};
    EXPECT_TRUE(QV_ProbeGetCalibration(index, &probe));
    return probe;
  }
};

TEST_F(ProbeTest, BySphereGivesTheTipAndReportsBothProbes) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
  // Twelve touches on the sphere, each with the ball centre 15.5 from kCentre.
  AddAll(Touches((kSphereDiameter + kBallDiameter) / 2.0, 12));
  ASSERT_TRUE(QV_ProbeCalibrationEnd());
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);

  const QV_PROBE calibrated = Result(0);
  EXPECT_STREQ(calibrated.szName, "Ball6");
  EXPECT_NEAR(calibrated.x, kTip.x, 1e-3);
  EXPECT_NEAR(calibrated.y, kTip.y, 1e-3);
  EXPECT_NEAR(calibrated.z, kTip.z, 1e-3);
  EXPECT_EQ(calibrated.diameter, kBallDiameter);
  EXPECT_EQ(calibrated.flag, 0x2A);
  const QV_PROBE other = Result(1);
  EXPECT_STREQ(other.szName, "Ball2");
  EXPECT_EQ(other.x, 0.0) << "only the selected probe is calibrated";

  // A successful end reports the full table of 2 probes; a failed one reports 0.
  EXPECT_EQ(LastProbeCount(), 2);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_PROBE_SPHERE_STARTED, QV_MSG_PROBE_SPHERE_STOPPED,
                                                 QV_MSG_PROBE_WINDOW_CLOSED}));
  // The first message, the sphere start, carries the selected probe's flag byte as its only
  // payload.
  EXPECT_EQ(s_messages[0].data, std::vector<std::uint8_t>{0x2A});
  EXPECT_EQ(ConfigValue(L"SphereDiameter"), L"25.000000");
  // After a successful end the window is gone, so a further touch is refused.
  EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "the window closed with the result";
}

TEST_F(ProbeTest, ThreePointsFailAndCancelTheWindow) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
  // Only three touches, fewer than the calibration accepts, so End fails and closes the window
  // with a count of 0.
  AddAll(Touches((kSphereDiameter + kBallDiameter) / 2.0, 3));
  EXPECT_FALSE(QV_ProbeCalibrationEnd());
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_FAILED);
  EXPECT_EQ(LastProbeCount(), 0);
  EXPECT_EQ(Result(0).x, 0.0) << "nothing stored";
}

TEST_F(ProbeTest, ByHoleGivesThePivotTip) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE));
  AddAll(Touches(0.0, 10));
  ASSERT_TRUE(QV_ProbeCalibrationEnd());
  const QV_PROBE calibrated = Result(0);
  EXPECT_NEAR(calibrated.x, kTip.x, 1e-3);
  EXPECT_NEAR(calibrated.y, kTip.y, 1e-3);
  EXPECT_NEAR(calibrated.z, kTip.z, 1e-3);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_PROBE_HOLE_STARTED, QV_MSG_PROBE_HOLE_STOPPED,
                                                 QV_MSG_PROBE_WINDOW_CLOSED}));
  EXPECT_EQ(LastProbeCount(), 2);
}

// The first group runs with the window open but no calibration begun. Every call there answers
// NOT_RUNNING, except an unknown type (3), which answers the type error before anything else.
TEST_F(ProbeTest, RefusedCallsTellWhy) {
  ASSERT_TRUE(Open());
  EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "hidden window, no calibration";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_NOT_RUNNING);
  EXPECT_FALSE(QV_ProbeDelLastPosition(0));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_NOT_RUNNING);
  EXPECT_FALSE(QV_ProbeCalibrationEnd());
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_NOT_RUNNING);
  EXPECT_FALSE(QV_ProbeCalibrationBegin(3));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_TYPE);

  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
  EXPECT_FALSE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_RUNNING);
  // Inside a running calibration, deleting from an empty buffer is refused as empty. A null pose
  // is an internal error. One added pose can then be deleted again.
  EXPECT_FALSE(QV_ProbeDelLastPosition(1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_POSITION_BUFFER_EMPTY);
  EXPECT_FALSE(QV_ProbeAddPosition(nullptr, 0));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  ASSERT_TRUE(QV_ProbeAddPosition(kIdentity, 0));
  EXPECT_TRUE(QV_ProbeDelLastPosition(0));

  QV_PROBE probe{};
  // Index 2 is past the two-entry table.
  EXPECT_FALSE(QV_ProbeGetCalibration(2, &probe)) << "two probes";
  EXPECT_FALSE(QV_ProbeGetCalibration(0, nullptr));
}

TEST_F(ProbeTest, OpeningChecksTheProbeTable) {
  EXPECT_FALSE(QV_ProbeOpenCalibrationWindow(nullptr, 2, 0, 0.0, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  // The two names differ only in case, yet the table is refused as holding duplicates.
  const QV_PROBE twins[2] = {Probe("Same", 1.0, 0), Probe("SAME", 2.0, 0)};
  EXPECT_FALSE(QV_ProbeOpenCalibrationWindow(twins, 2, 0, 0.0, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  // Both opens were refused, so there is no window to begin a calibration in.
  EXPECT_FALSE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE)) << "no window";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);

  QV_EndXELTO(0);
  EXPECT_TRUE(Open()) << "the command outlives QV_EndXELTO until the next initialisation";
}

TEST_F(ProbeTest, NoBeeperThreadOutlivesTheCore) {
  ASSERT_TRUE(Open());
  // Begin starts exactly one extra thread. Ending the core must bring the count back to its value
  // before Begin.
  const int before = synthetic::ThreadCount();
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE));
  EXPECT_EQ(synthetic::ThreadCount(), before + 1);
  ASSERT_TRUE(QV_ProbeAddPosition(kIdentity, 1));
  QV_EndXELTO(0);
  EXPECT_EQ(synthetic::ThreadCount(), before);
  // A fresh core has no running calibration, so End answers NOT_RUNNING.
  ASSERT_TRUE(Init(10));
  EXPECT_FALSE(QV_ProbeCalibrationEnd()) << "the core's end ended the calibration";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_NOT_RUNNING);
}

// A person may close the window (Escape, its close box), the host may
// destroy it or end the core, at every call point of a session (the host's
// messages, the pumps, the help window and the boxes). The person's session
// in the shown window: opening, a calibration by sphere started and stopped
// with its touches, its result saved, the help window, a calibration by hole
// that fails ("Data not conform"), Close. The host's sessions in a hidden
// window: a calibration by sphere, and one by hole, begun, touched and ended
// through the C API (the window closes with the result). The window that
// went stops at once; the closing reaches the host at most once (once when
// the window closed); no calibration runs any more.
class ProbeLoop : public ProbeTest, public ::testing::WithParamInterface<std::tuple<int, uitest::LoopSlice>> {};

TEST_P(ProbeLoop, EveryCallPointOfACalibrationSession) {
  // session selects one of the three loops below (0 person, 1 host by sphere, 2 host by hole);
  // slice is the share of replays this instance runs.
  const auto [session, slice] = GetParam();
  const QV_PROBE probes[2] = {Probe("Ball6", kBallDiameter, 0x2A), Probe("Ball2", 2.0, 1)};
  // QPointer becomes null when the widget is destroyed, which is how the check tells that the
  // window went.
  QPointer<QWidget> window;
  // Each step factory returns a closure. The closures capture the test's locals by reference and
  // their own arguments by value, so they stay valid across every replay of the loop.
  const auto open = [&](bool visible) {
    return [&, visible] {
      QV_HWND opened = nullptr;
      QV_ProbeOpenCalibrationWindow(probes, 2, visible ? 1 : 0, kSphereDiameter, &opened);
      window = static_cast<QWidget*>(opened);
    };
  };
  // Presses the child button whose object name is the control id, if the window and that button
  // still exist, then delivers posted events so the click's queued work runs within the step.
  const auto click = [&](int id) {
    return [&, id] {
      if (auto* button = window ? window->findChild<QAbstractButton*>(QString::number(id)) : nullptr)
        button->click();
      QCoreApplication::sendPostedEvents();
    };
  };
  // The poses are captured by value because one step is built from a temporary vector,
  // Touches(0.0, 3), which would otherwise dangle.
  const auto touch = [](std::vector<CQV_Matrix> poses) {
    return [poses] {
      for (const CQV_Matrix& pose : poses) QV_ProbeAddPosition(pose.GetElements(), 0);
    };
  };
  const std::vector<CQV_Matrix> sphere = Touches((kSphereDiameter + kBallDiameter) / 2.0, 12);
  const std::vector<CQV_Matrix> hole = Touches(0.0, 10);
  uitest::WindowLoop loops[] = {
      {"touch-probe window, a person", QString::number(903), {
          {"open", open(true)},
          {"start by sphere", click(907)},
          {"touches", touch(sphere)},
          {"stop by sphere", click(914)},
          {"save", click(1010)},
          {"help", click(1030)},
          {"start by hole", click(1081)},
          {"three touches", touch(Touches(0.0, 3))},
          {"stop by hole", click(1080)},
          {"close", click(1)},
      }},
      {"touch-probe window, the host by sphere", QString::number(903), {
          {"open", open(false)},
          {"begin", [] { QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE); }},
          {"touches", touch(sphere)},
          {"end", [] { QV_ProbeCalibrationEnd(); }},
      }, true},
      {"touch-probe window, the host by hole", QString::number(903), {
          {"open", open(false)},
          {"begin", [] { QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE); }},
          {"touches", touch(hole)},
          {"end", [] { QV_ProbeCalibrationEnd(); }},
      }, true},
  };
  // A reference, so the hooks assigned below reach the loop that actually runs.
  uitest::WindowLoop& loop = loops[session];
  // Every replay ends any earlier core, initialises afresh and clears the message log, so each
  // count in check covers one replay only.
  loop.start = [&] {
    QV_EndXELTO(0);
    ASSERT_TRUE(Init(10));
    s_messages.clear();
  };
  loop.endCore = [] { QV_EndXELTO(0); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    // Deferred deletions are flushed first, so a window deleted later by the event loop is already
    // gone when its QPointer is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<std::uint32_t> codes = Codes();
    const auto closings = std::count(codes.begin(), codes.end(), QV_MSG_PROBE_WINDOW_CLOSED);
    EXPECT_LE(closings, 1) << "the closing reaches the host at most once";
    // An exact single closing and a vanished window are required only when the session ran to its
    // end, or when it ended by a way that neither ends the core nor has the host destroy the
    // window.
    if (!way || (!uitest::EndsTheCore(*way) && way != uitest::WindowEnd::HostDestroys)) {
      EXPECT_EQ(closings, 1) << "the window closed and told the host";
      EXPECT_TRUE(window.isNull()) << "the window went";
    }
    EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "no calibration runs any more";
  };
  uitest::RunCallPointLoop(loop, slice);
}

// The person's session (0) shows modal windows; the host's (1 by sphere, 2
// by hole) none.
std::vector<std::tuple<int, uitest::LoopSlice>> ProbeSlices() {
  // The person's session takes the slices built with no list of ends. The host sessions take only
  // the four ways listed, since their hidden window shows no modal box.
  std::vector<std::tuple<int, uitest::LoopSlice>> slices;
  for (const uitest::LoopSlice& slice : uitest::LoopSlices()) slices.emplace_back(0, slice);
  for (int session : {1, 2})
    for (const uitest::LoopSlice& slice : uitest::LoopSlices(
             {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox, uitest::WindowEnd::HostDestroys,
              uitest::WindowEnd::CoreEnded}))
      slices.emplace_back(session, slice);
  return slices;
}
std::string ProbeSliceName(const ::testing::TestParamInfo<std::tuple<int, uitest::LoopSlice>>& info) {
  // Names are indexed by session and must follow the order of loops[] in the test.
  static const char* const sessions[] = {"Person", "HostBySphere", "HostByHole"};
  return std::string(sessions[std::get<0>(info.param)]) + "_" + uitest::LoopSliceName(std::get<1>(info.param));
}
INSTANTIATE_TEST_SUITE_P(Slices, ProbeLoop, ::testing::ValuesIn(ProbeSlices()), ProbeSliceName);
}  // namespace
