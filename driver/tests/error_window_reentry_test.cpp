// The unit's error window ended every way (Escape, its close box, the
// host's delete, the core's end) at every call point of a session, found by
// the loop: the unit waits, the other pumps and the host's callbacks. The
// window belongs to the unit connection, whose end is the driver's (a
// connection ended inside one of its own waits goes once the wait
// returned): the loop runs with the driver's application object. The
// session: the host's acquisition runs, a laser line fails (the window
// shows and the host hears of it), the bar fills, the host starts the
// acquisition again and a line comes (the window goes). Nothing of the
// window is used after it went (ASan), none is left shown, and the unit is
// not left streaming once the host ended its acquisition.
#include "DriverTestSupport.h"

#include "CQV_DialogError.h"
#include "CQV_Ecu.h"
#include "CallPointLoop.h"
#include "Reentry.h"
#include "SessionSlices.h"

#include <QDialog>

namespace {

using drivertest::DriverTest;

int g_lines = 0;
void OnLine(std::int32_t, const std::uint16_t*, const double*) { ++g_lines; }
void OnEvent(std::int32_t code) { uitest::CallPoints::Get().Reached("message event " + std::to_string(code)); }

class ErrorWindowLoop : public DriverTest, public ::testing::WithParamInterface<uitest::LoopSlice> {
 protected:
  ErrorWindowLoop() : DriverTest(0.02) {}
  void SetUp() override {
    InstallCalibration(drivertest::FullFieldCalibration());
    StartUnit();
  }
  ~ErrorWindowLoop() override {
    if (m_app) EndDriver();
  }

  const CQV_DialogError* Window() const {
    const CQV_Ecu* ecu = m_app->GetEcu();
    return ecu != nullptr ? ecu->ErrorWindow() : nullptr;
  }
  // The host's acquisition, and its wait for the first line.
  void Acquire() {
    const int lines = g_lines;
    m_app->BeginAcquisition(&OnLine, 0, 3, 1);
    uitest::CallPoints::Get().PassOverNextPump();
    PumpUntil([&] { return g_lines > lines || m_app->GetEcu() == nullptr; });
  }
};

TEST_P(ErrorWindowLoop, EveryCallPointOfALineFailure) {
  std::size_t boxesBefore = 0;
  uitest::WindowLoop loop{"scanner error", QString::number(CQV_DialogError::kTemplateId), {
      {"a laser line fails", [&] {
         Acquire();
         m_sim.InjectStop(1, 8);
         uitest::CallPoints::Get().PassOverNextPump();
         PumpUntil([&] { return Window() != nullptr || m_app->GetEcu() == nullptr; });
       }},
      {"the bar fills", [&] {
         uitest::CallPoints::Get().PassOverNextPump();
         PumpFor(5 * CQV_DialogError::kStepMs);
       }},
      {"the host acquires again", [&] { Acquire(); }},
  }};
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  loop.start = [&] {
    ASSERT_NO_FATAL_FAILURE(StartSensorAgainIfEnded());
    ASSERT_TRUE(m_app->BeginDigitization(&OnEvent, 0, 0));
    uitest::ReachBoxesOf(m_boxes);
    m_requestMark = m_sim.Requests().Size();
    boxesBefore = m_boxes.Shown().size();
  };
  loop.endCore = [&] { drivertest::EndCore(*m_app); };
  loop.restartCore = [&] { drivertest::RestartCore(*m_app, m_host.get()); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    if (way && uitest::EndsTheCore(*way)) return;
    EXPECT_EQ(m_boxes.Shown().size(), boxesBefore) << "no box: the unit never stopped answering";
    if (!way) {
      EXPECT_EQ(Window(), nullptr) << "the window went once a line came";
    }
    m_app->EndAcquisition();
    EXPECT_TRUE(PumpUntil([&] { return StreamStopped(); })) << "the unit is not left streaming";
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

// No modal window runs in the session.
INSTANTIATE_TEST_SUITE_P(Slices, ErrorWindowLoop,
                         ::testing::ValuesIn(uitest::LoopSlices(uitest::SessionWays(false, true))),
                         uitest::LoopSliceTestName);

}  // namespace
