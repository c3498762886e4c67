// Every window template of the scanner driver in each of the four
// languages: built as a window, resized, saved as a screenshot, and every
// text it shows fits its control (measured with the control's font metrics).
#include "CQVTDVApp.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogError.h"
#include "CQV_DialogInitEcu.h"
#include "CQV_DialogInitMachine.h"
#include "CQV_DialogSelectCalibration.h"
#include "CQV_DialogTavrelProperties.h"
#include "CQV_DialogVideoSetup.h"
#include "DriverTestSupport.h"
#include "QV_ProdDialog.h"
#include "WindowTest.h"

#include <QCoreApplication>

namespace drivertest {
namespace {

constexpr uitest::NamedTemplate kWindows[] = {
    {CQV_DialogVideoSetup::kTemplateId, "video_settings"},
    {CQV_DialogSelectCalibration::kTemplateId, "select_calibration"},
    {CQV_DialogTavrelProperties::kTemplateId, "properties"},
    {QV_ProdDialog::kTemplateId, "factory_tools"},
    {CQV_DialogInitEcu::kTemplateId, "init_unit"},
    {CQV_DialogInitMachine::kTemplateId, "init_machine"},
    {CQV_DialogError::kTemplateId, "unit_error"},
};

using DriverWindowTextsTest = DriverTest;

TEST_F(DriverWindowTextsTest, EveryTextOfEveryWindowShowsWholeInTheFourLanguages) {
  CQVTDVApp& app = MakeApp();
  {
    // The windows register their templates and texts when they are made.
    CQV_DialogVideoSetup video(nullptr, *app.GetVideoCommand());
    CQV_DialogSelectCalibration calibration(nullptr, nullptr, app);
    CQV_DialogTavrelProperties properties(app, nullptr);
    QV_ProdDialog factory(app, nullptr);
    CQV_DialogInitEcu unit;
    CQV_DialogInitMachine machine(3, nullptr);
    CQV_DialogError error;
  }
  uitest::CheckTextsInEveryLanguage(kWindows);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace drivertest
