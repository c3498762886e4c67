// Every window template of the core's build in each of the four languages:
// built as a window, resized, saved as a screenshot, and every text it shows
// fits its control (measured with the control's font metrics).
#include "CDialogDrawingParameters.h"
#include "CDialogOptions.h"
#include "CDialogPreset.h"
#include "CDialogSelectCalibration.h"
#include "CDialogSelectHardwareFilter.h"
#include "CDialogSelectMachine.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_DialogPositioning.h"
#include "CQV_DialogScanning.h"
#include "PositioningResources.h"
#include "ScanResources.h"
#include "TouchProbeResources.h"
#include "ViewTestHost.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

namespace {

constexpr uitest::NamedTemplate kWindows[] = {
    {CQV_DialogScanning::kTemplateId, "scanning"},
    {CQV_DialogPositioning::kTemplateId, "positioning"},
    {kPositioningArmHelpTemplateId, "positioning_arm_help"},
    {kPositioningMachineHelpTemplateId, "positioning_machine_help"},
    {CQV_DialogArmTouchProbeCalibration::kTemplateId, "touch_probe"},
    {kTouchProbeHelpTemplateId, "touch_probe_help"},
    {CQV_DialogAddIndex::kTemplateId, "add_index"},
    {CDialogOptions::kTemplateId, "options"},
    {CDialogDrawingParameters::kTemplateId, "drawing_parameters"},
    {CDialogPreset::kTemplateId, "preset"},
    {CDialogSelectMachine::kTemplateId, "select_machine"},
    {CDialogSelectCalibration::kTemplateId, "select_calibration"},
    {CDialogSelectHardwareFilter::kTemplateId, "hardware_filter"},
};

class WindowTextsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uitest::PrepareViewTests();
    // The dialogs register their templates and texts when they are made.
    RegisterScanResources();
    RegisterPositioningResources();
    RegisterTouchProbeResources();
    const CoreOptionServices services;
    CQV_DialogAddIndex addIndex(nullptr);
    CDialogOptions options(services);
    CDialogDrawingParameters drawing;
    CDialogPreset preset;
    CDialogSelectMachine machine(services);
    CDialogSelectCalibration calibration;
    CDialogSelectHardwareFilter filter;
  }
};

TEST_F(WindowTextsTest, EveryTextOfEveryWindowShowsWholeInTheFourLanguages) {
  uitest::CheckTextsInEveryLanguage(kWindows);
}

}  // namespace
