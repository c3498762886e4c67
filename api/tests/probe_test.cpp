// The touch-probe calibration through the C API, against the scripted
// scanner driver: the host's probe table, a hidden window driven by Begin,
// arm poses and End, with synthetic touches of a known tip; the error codes
// of each refused call; no beeper thread left once the core has ended.
#include "ScriptedCoreTest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CQV_Matrix.h"
#include "SyntheticProbe.h"
#include "ThreadCount.h"
#include "WindowEnds.h"

namespace {

const CQV_Point kCentre(300.0, 120.0, -60.0);
const CQV_Point kTip(-5.0, 9.0, 135.0);
constexpr double kSphereDiameter = 25.0;
constexpr double kBallDiameter = 6.0;

QV_PROBE Probe(const char* name, double diameter, std::uint8_t flag) {
  QV_PROBE probe{};
  std::strncpy(probe.szName, name, sizeof probe.szName - 1);
  probe.diameter = diameter;
  probe.flag = flag;
  return probe;
}

std::vector<CQV_Matrix> Touches(double tipDistance, int count) {
  return synthetic::ProbeTouchPoses(kCentre, tipDistance, kTip, count);
}

class ProbeTest : public ScriptedCoreTest {
 protected:
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    ASSERT_TRUE(Init(10));
  }
  bool Open(bool visible = false) {
    const QV_PROBE probes[2] = {Probe("Ball6", kBallDiameter, 0x2A), Probe("Ball2", 2.0, 1)};
    QV_HWND window = nullptr;
    const bool opened = QV_ProbeOpenCalibrationWindow(probes, 2, visible ? 1 : 0, kSphereDiameter, &window) != 0;
    EXPECT_EQ(opened, window != nullptr) << "the caller receives the window";
    return opened;
  }
  static void AddAll(const std::vector<CQV_Matrix>& poses) {
    for (const CQV_Matrix& pose : poses) ASSERT_TRUE(QV_ProbeAddPosition(pose.GetElements(), 0));
  }
  std::int32_t LastProbeCount() const {
    for (auto m = s_messages.rbegin(); m != s_messages.rend(); ++m) {
      if (m->code != QV_MSG_PROBE_WINDOW_CLOSED) continue;
      std::int32_t n = -1;
      if (m->data.size() == 4) std::memcpy(&n, m->data.data(), 4);
      return n;
    }
    return -1;
  }
  static QV_PROBE Result(std::uint8_t index) {
    QV_PROBE probe{};
    EXPECT_TRUE(QV_ProbeGetCalibration(index, &probe));
    return probe;
  }
};

TEST_F(ProbeTest, BySphereGivesTheTipAndReportsBothProbes) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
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

  EXPECT_EQ(LastProbeCount(), 2);
  EXPECT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_PROBE_SPHERE_STARTED, QV_MSG_PROBE_SPHERE_STOPPED,
                                                 QV_MSG_PROBE_WINDOW_CLOSED}));
  EXPECT_EQ(s_messages[0].data, std::vector<std::uint8_t>{0x2A});
  EXPECT_EQ(ConfigValue(L"SphereDiameter"), L"25.000000");
  EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "the window closed with the result";
}

TEST_F(ProbeTest, ThreePointsFailAndCancelTheWindow) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_SPHERE));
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
  EXPECT_FALSE(QV_ProbeDelLastPosition(1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_POSITION_BUFFER_EMPTY);
  EXPECT_FALSE(QV_ProbeAddPosition(nullptr, 0));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  ASSERT_TRUE(QV_ProbeAddPosition(kIdentity, 0));
  EXPECT_TRUE(QV_ProbeDelLastPosition(0));

  QV_PROBE probe{};
  EXPECT_FALSE(QV_ProbeGetCalibration(2, &probe)) << "two probes";
  EXPECT_FALSE(QV_ProbeGetCalibration(0, nullptr));
}

TEST_F(ProbeTest, OpeningChecksTheProbeTable) {
  EXPECT_FALSE(QV_ProbeOpenCalibrationWindow(nullptr, 2, 0, 0.0, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  const QV_PROBE twins[2] = {Probe("Same", 1.0, 0), Probe("SAME", 2.0, 0)};
  EXPECT_FALSE(QV_ProbeOpenCalibrationWindow(twins, 2, 0, 0.0, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  EXPECT_FALSE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE)) << "no window";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);

  QV_EndXELTO(0);
  EXPECT_TRUE(Open()) << "the command outlives QV_EndXELTO until the next initialisation";
}

TEST_F(ProbeTest, NoBeeperThreadOutlivesTheCore) {
  ASSERT_TRUE(Open());
  const int before = synthetic::ThreadCount();
  ASSERT_TRUE(QV_ProbeCalibrationBegin(QV_PROBE_CALIBRATION_BY_HOLE));
  EXPECT_EQ(synthetic::ThreadCount(), before + 1);
  ASSERT_TRUE(QV_ProbeAddPosition(kIdentity, 1));
  QV_EndXELTO(0);
  EXPECT_EQ(synthetic::ThreadCount(), before);
  ASSERT_TRUE(Init(10));
  EXPECT_FALSE(QV_ProbeCalibrationEnd()) << "the core's end ended the calibration";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PROBE_CALIBRATION_NOT_RUNNING);
}

// The host may end the core, or destroy the window, from inside every
// message of a calibration by sphere or by hole: the window that went stops
// at once (the sanitizer sees nothing of it touched), the calibration's
// start or end fails with the window gone, and nothing more reaches the host.
TEST_F(ProbeTest, TheHostMayEndTheCoreOrDestroyTheWindowInsideAnyMessageOfACalibration) {
  struct Calibration {
    std::uint8_t type;
    std::vector<CQV_Matrix> touches;
    std::vector<std::uint32_t> messages;
  };
  const Calibration calibrations[] = {
      {QV_PROBE_CALIBRATION_BY_SPHERE, Touches((kSphereDiameter + kBallDiameter) / 2.0, 12),
       {QV_MSG_PROBE_SPHERE_STARTED, QV_MSG_PROBE_SPHERE_STOPPED, QV_MSG_PROBE_WINDOW_CLOSED}},
      {QV_PROBE_CALIBRATION_BY_HOLE, Touches(0.0, 10),
       {QV_MSG_PROBE_HOLE_STARTED, QV_MSG_PROBE_HOLE_STOPPED, QV_MSG_PROBE_WINDOW_CLOSED}},
  };
  QV_HWND window = nullptr;
  const std::pair<const char*, std::function<void()>> acts[] = {
      {"the host ends the core", [] { QV_EndXELTO(0); }},
      {"the host destroys the window", [&] { delete static_cast<QWidget*>(window); }},
  };
  const QV_PROBE probes[2] = {Probe("Ball6", kBallDiameter, 0x2A), Probe("Ball2", 2.0, 1)};
  for (const Calibration& calibration : calibrations) {
    for (std::size_t at = 0; at < calibration.messages.size(); ++at) {
      for (const auto& [what, act] : acts) {
        SCOPED_TRACE(std::string(what) + " inside message " + std::to_string(calibration.messages[at]));
        ASSERT_TRUE(Init(10));
        ASSERT_TRUE(QV_ProbeOpenCalibrationWindow(probes, 2, 0, kSphereDiameter, &window));
        s_messages.clear();
        s_host = [&](std::uint32_t) {
          if (s_messages.size() == at + 1) act();
        };
        const bool begun = QV_ProbeCalibrationBegin(calibration.type) != 0;
        if (begun) {
          for (const CQV_Matrix& pose : calibration.touches) QV_ProbeAddPosition(pose.GetElements(), 0);
        }
        const bool ended = QV_ProbeCalibrationEnd() != 0;
        s_host = nullptr;
        EXPECT_EQ(Codes(), std::vector<std::uint32_t>(calibration.messages.begin(),
                                                      calibration.messages.begin() + static_cast<long>(at) + 1));
        EXPECT_EQ(begun, at > 0) << "no calibration begins in a window taken inside its start";
        EXPECT_EQ(begun && ended, at + 1 == calibration.messages.size())
            << "a calibration ends well only when its window closed by itself";
        EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "no calibration runs any more";
      }
    }
  }
}

// A person may close the shown window (Escape, its close box) from inside
// every message of a calibration: the window reports its closing once more
// and goes, the steps it was in stop at once, and no calibration runs any
// more.
TEST_F(ProbeTest, APersonMayCloseTheWindowInsideAnyMessageOfACalibration) {
  const std::pair<std::uint8_t, std::vector<CQV_Matrix>> calibrations[] = {
      {QV_PROBE_CALIBRATION_BY_SPHERE, Touches((kSphereDiameter + kBallDiameter) / 2.0, 12)},
      {QV_PROBE_CALIBRATION_BY_HOLE, Touches(0.0, 10)},
  };
  const QV_PROBE probes[2] = {Probe("Ball6", kBallDiameter, 0x2A), Probe("Ball2", 2.0, 1)};
  for (const auto& [type, touches] : calibrations) {
    for (std::size_t at = 0; at < 3; ++at) {
      for (uitest::WindowEnd way : {uitest::WindowEnd::Escape, uitest::WindowEnd::CloseBox}) {
        SCOPED_TRACE(std::string(uitest::WindowEndName(way)) + " inside message number " + std::to_string(at) +
                     " of calibration " + std::to_string(type));
        ASSERT_TRUE(Init(10));
        QV_HWND window = nullptr;
        ASSERT_TRUE(QV_ProbeOpenCalibrationWindow(probes, 2, 1, kSphereDiameter, &window));
        const QPointer<QWidget> widget = static_cast<QWidget*>(window);
        s_messages.clear();
        s_host = [&](std::uint32_t) {
          if (s_messages.size() == at + 1) uitest::EndWindow(way, widget, nullptr);
        };
        if (QV_ProbeCalibrationBegin(type) != 0)
          for (const CQV_Matrix& pose : touches) QV_ProbeAddPosition(pose.GetElements(), 0);
        QV_ProbeCalibrationEnd();
        s_host = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::vector<std::uint32_t> codes = Codes();
        ASSERT_EQ(codes.size(), at + 2);
        EXPECT_EQ(codes.back(), QV_MSG_PROBE_WINDOW_CLOSED) << "the closing is reported";
        EXPECT_TRUE(widget.isNull()) << "the window went";
        EXPECT_FALSE(QV_ProbeAddPosition(kIdentity, 0)) << "no calibration runs any more";
        QV_EndXELTO(0);
      }
    }
  }
}

}  // namespace
