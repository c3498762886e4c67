// The firmware-update window (dialog 248, "Loading E.C.U update"): the text
// "Updating E.C.U, please wait...", a progress bar (1226) and a picture
// (1258) that shows the upload under way (bitmap 254) and switches to the
// unit restarting once the files are sent (bitmap 255). Shown on top of every
// window while the driver uploads the firmware package.
#pragma once

#include "CQV_DialogUnitProgress.h"

class CQV_DialogInitEcu : public CQV_DialogUnitProgress {
 public:
  static constexpr unsigned kTemplateId = 248;
  static constexpr int kProgressBarId = 1226;
  static constexpr int kPictureId = 1258;
  static constexpr int kSendingBitmap = 254;
  static constexpr int kSentBitmap = 255;

  explicit CQV_DialogInitEcu(QWidget* parent = nullptr);
};
