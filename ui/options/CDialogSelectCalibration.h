// CDialogSelectCalibration: "Select calibration" (template 15032), the
// scanner calibration among the "*.cal" files of the hardware folder's
// "Calibration" folder; OK stores the chosen one as CurrentMire.
#pragma once

#include "TemplateDialog.h"

class CDialogSelectCalibration : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15032;
  static constexpr int kCalibrationList = 1003;

  explicit CDialogSelectCalibration(QWidget* parent = nullptr);

 protected:
  // Lists the files and selects the current calibration (when none is
  // stored, the folder's single file is taken and stored), else the first.
  bool OnInitDialog() override;
  void OnOK() override;
};
