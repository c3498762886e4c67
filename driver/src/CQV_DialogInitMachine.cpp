/*
 * Builds the machine-initialisation progress window from the static templates declared here. Each
 * bitmap id is paired with a standard Qt style icon, and the bar and picture ids are handed to
 * CQV_DialogUnitProgress. The step count is kept so Start can set the bar's range.
 */
#include "CQV_DialogInitMachine.h"

#include "MachineDriverStrings.h"

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {CQV_DialogInitMachine::kPictureId, ControlKind::Picture, 0, 7, 7, 24, 20},
    {ui::IDC_STATIC, ControlKind::Static, IDS_INIT_MACHINE_TEXT, 38, 12, 150, 10},
    {CQV_DialogInitMachine::kProgressBarId, ControlKind::ProgressBar, 0, 7, 34, 181, 10},
};

constexpr ui::DialogTemplate kTemplate = {CQV_DialogInitMachine::kTemplateId, IDS_INIT_MACHINE_TITLE, 195, 52,
                                          kControls, ui::kDialogTopmost};

constexpr CQV_DialogUnitProgress::Picture kPictures[] = {
    {CQV_DialogInitMachine::kInstallingBitmap, QStyle::SP_ComputerIcon},
    {CQV_DialogInitMachine::kDriverFoundBitmap, QStyle::SP_DialogApplyButton},
};

}  // namespace

CQV_DialogInitMachine::CQV_DialogInitMachine(int steps, QWidget* parent)
    : CQV_DialogUnitProgress(kTemplate, kProgressBarId, kPictureId, kPictures, parent), m_steps(steps) {
  // The template's title and text ids come from this string table.
  RegisterMachineDriverStrings();
}
