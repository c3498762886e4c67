// CDialogOptions: "Options" (template 15022), from which the user opens the
// machine, calibration, drawing-parameter and hardware-filter dialogs. It
// asks the core's exported calls through the services it is given.
#pragma once

#include "CoreOptionServices.h"
#include "TemplateDialog.h"

class CDialogOptions : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15022;
  static constexpr int kSelectMachineButton = 1000;
  static constexpr int kSelectSensorButton = 1001;
  static constexpr int kDrawingParametersButton = 1002;
  static constexpr int kHardwareFilterButton = 1004;
  // "Error : unable to open the drawing parameters window.\nError code : %d".
  static constexpr unsigned IDS_DRAWING_PARAMETERS_FAILED = 150221;

  CDialogOptions(const CoreOptionServices& services, QWidget* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  void OnDrawingParameters();
  void OnHardwareFilter();

  const CoreOptionServices& m_services;
};
