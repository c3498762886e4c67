/*
 * Builds the firmware-update progress window from the static control and dialog templates declared
 * here. Each bitmap id is paired with a standard Qt style icon. The progress bar and picture ids
 * are handed to CQV_DialogUnitProgress, which drives both.
 */
#include "CQV_DialogInitEcu.h"

#include "DriverStrings.h"

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {CQV_DialogInitEcu::kPictureId, ControlKind::Picture, 0, 7, 7, 24, 20},
    {ui::IDC_STATIC, ControlKind::Static, IDS_INIT_ECU_TEXT, 38, 12, 140, 10},
    {CQV_DialogInitEcu::kProgressBarId, ControlKind::ProgressBar, 0, 7, 34, 171, 10},
};

constexpr ui::DialogTemplate kTemplate = {CQV_DialogInitEcu::kTemplateId, IDS_INIT_ECU_TITLE, 185, 52, kControls,
                                          ui::kDialogTopmost};

constexpr CQV_DialogUnitProgress::Picture kPictures[] = {
    {CQV_DialogInitEcu::kSendingBitmap, QStyle::SP_ArrowUp},
    {CQV_DialogInitEcu::kSentBitmap, QStyle::SP_BrowserReload},
};

}  // namespace

CQV_DialogInitEcu::CQV_DialogInitEcu(QWidget* parent)
    : CQV_DialogUnitProgress(kTemplate, kProgressBarId, kPictureId, kPictures, parent) {}
