// The calibration selection window going while its OK waits: the chosen
// file's dead pixels go to the unit and the video window opens again, and a
// person's Escape or close box, the host destroying the window or the core's
// end come inside each of those waits. OK stops there (the tests run under
// ASan) and the window is gone when it returns.
#include "DriverTestSupport.h"

#include "CQV_DialogSelectCalibration.h"
#include "NamedSettings.h"
#include "Reentry.h"
#include "RegistrySettings.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <memory>

using namespace drivertest;

namespace {

struct Point {
  const char* name;
  bool videoOpen;      // the video window is open (OK opens it again)
  std::uint8_t code;   // the request whose wait the window goes in
};

constexpr std::uint8_t kDeadPixelsCode = 7;
constexpr std::uint8_t kVideoSettingsCode = 54;
constexpr std::uint8_t kStopCode = 131;

const Point kPoints[] = {
    {"DeadPixelsSent", false, kDeadPixelsCode},
    {"VideoWindowClosed", true, kStopCode},
    {"VideoWindowOpenedAgain", true, kVideoSettingsCode},
};

class SelectCalibrationReentry : public DriverTest, public ::testing::WithParamInterface<Point> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetConfigDword(L"CalibrationMethod", 1));
    StartUnit();
    InstallCalibration(FullFieldCalibration(), "first.cal");
    calibtest::CalibSpec other = FullFieldCalibration();
    other.deadPixels = {{7, 9}};
    InstallCalibration(other, "second.cal");
  }
  ~SelectCalibrationReentry() override {
    if (m_app) EndDriver();
  }

  void Run(const Point& point, uitest::WindowEnd ending) {
    SCOPED_TRACE(uitest::WindowEndName(ending));
    SetCurrentMire(L"first.cal");
    MakeApp();
    StartSensor();
    if (point.videoOpen) {
      ASSERT_TRUE(m_app->VideoSetup(true, nullptr, nullptr, nullptr));
    }
    ASSERT_TRUE(m_app->CalibrationSetup());
    const QPointer<QDialog> window = m_host->findChild<QDialog*>(QStringLiteral("235"));
    ASSERT_NE(window, nullptr);
    ui::TemplateDialog* dialog = ui::TemplateDialog::FromWindow(window);
    ASSERT_NE(dialog, nullptr);
    uitest::ClickListEntry(*dialog, CQV_DialogSelectCalibration::kListId, 1);  // second.cal

    bool fired = false;
    {
      const UnitWaitTimer timer(*m_app, m_sim, point.code, [&] { EndWindow(ending, window, *m_app); });
      uitest::Click(*dialog, platform::IDOK);
      fired = timer.Fired();
    }
    EXPECT_TRUE(fired) << "the window was not ended inside OK";
    EXPECT_TRUE(window.isNull() || ui::TemplateDialog::FromWindow(window) == nullptr)
        << "the selection window outlived OK";
    EndDriver();
  }
};

TEST_P(SelectCalibrationReentry, TheWindowGoesInsideOk) {
  for (uitest::WindowEnd ending : uitest::kWindowEnds) {
    Run(GetParam(), ending);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Points, SelectCalibrationReentry, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<Point>& info) { return std::string(info.param.name); });

}  // namespace
