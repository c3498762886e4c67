// The calibration selection window ended every way (Escape, its close box,
// the host's delete, the core's end) at every call point of its session,
// found by the loop: the unit waits of its OK (the chosen file's dead pixels
// sent, the video window closed and opened again) and the other pumps. The
// sessions: a file chosen and OK, without and with the video window open.
// OK stops where its window went (the tests run under ASan), the window is
// gone once its session ends, and the video window that OK closed is shown
// again unless the core ended.
#include "DriverTestSupport.h"

#include "CQV_DialogSelectCalibration.h"
#include "CQV_DialogVideoSetup.h"
#include "CallPointLoop.h"
#include "NamedSettings.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "SessionSlices.h"
#include "WindowTest.h"

#include <QDialog>

using namespace drivertest;

namespace {

constexpr unsigned kWindow = 235;

class SelectCalibrationLoop : public DriverTest, public ::testing::WithParamInterface<uitest::SessionSlice> {
 protected:
  SelectCalibrationLoop() : DriverTest(0.02) {}
  void SetUp() override {
    ASSERT_TRUE(SetConfigDword(L"CalibrationMethod", 1));
    StartUnit();
    InstallCalibration(FullFieldCalibration(), "first.cal");
    calibtest::CalibSpec other = FullFieldCalibration();
    other.deadPixels = {{7, 9}};
    InstallCalibration(other, "second.cal");
  }
  ~SelectCalibrationLoop() override {
    if (m_app) EndDriver();
  }

  ui::TemplateDialog* Selection() const {
    QDialog* window = m_host->findChild<QDialog*>(QString::number(kWindow));
    return window != nullptr ? ui::TemplateDialog::FromWindow(window) : nullptr;
  }
};

TEST_P(SelectCalibrationLoop, EveryCallPointOfItsSessions) {
  const auto [session, slice] = GetParam();
  const bool videoOpen = session == 1;
  uitest::WindowLoop loop{videoOpen ? "calibration selection, the video window open" : "calibration selection",
                          QString::number(kWindow), {
      {"open", [&] { m_app->CalibrationSetup(); }},
      {"choose the second file", [&] {
         if (ui::TemplateDialog* dialog = Selection())
           uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 1);
       }},
      {"ok", [&] {
         if (ui::TemplateDialog* dialog = Selection()) uitest::Click(*dialog, platform::IDOK);
       }},
  }};
  loop.leftShown = {QString::number(CQV_DialogVideoSetup::kTemplateId)};  // OK opens it again
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  loop.start = [&] {
    ASSERT_NO_FATAL_FAILURE(StartSensorAgainIfEnded());
    SetCurrentMire(L"first.cal");
    if (videoOpen) {
      ASSERT_TRUE(m_app->VideoSetup(true, nullptr, nullptr, nullptr));
    }
    uitest::ReachBoxesOf(m_boxes);
  };
  loop.endCore = [&] { EndCore(*m_app); };
  loop.restartCore = [&] { RestartCore(*m_app, m_host.get()); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    uitest::Settle();
    EXPECT_EQ(Selection(), nullptr) << "the selection window went";
    if ((way && uitest::EndsTheCore(*way)) || !videoOpen) return;
    EXPECT_TRUE(m_app->IsVideoSetupVisible()) << "the video window is shown again";
    m_app->CloseVideoSetup();
  };
  uitest::RunCallPointLoop(loop, slice);
}

// No modal window runs in these sessions.
std::vector<uitest::SessionSlice> SelectCalibrationSlices() {
  std::vector<uitest::SessionSlice> slices;
  for (int session : {0, 1}) uitest::AddSessionSlices(slices, session, uitest::SessionWays(false, true));
  return slices;
}
std::string SelectCalibrationSliceName(const ::testing::TestParamInfo<uitest::SessionSlice>& info) {
  return uitest::SessionSliceName({"Closed", "VideoOpen"}, info.param);
}
INSTANTIATE_TEST_SUITE_P(Slices, SelectCalibrationLoop, ::testing::ValuesIn(SelectCalibrationSlices()),
                         SelectCalibrationSliceName);

}  // namespace
