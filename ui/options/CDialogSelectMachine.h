// CDialogSelectMachine: "Select machine" (template 15024), the machine file
// among the "*.par" files of the hardware folder; OK (or a double click)
// stores the chosen one as CurrentMachine. Preset, enabled for a file that
// reads as an axis machine, opens the counter preset dialog over the
// current machine's axes.
#pragma once

#include "CoreOptionServices.h"
#include "TemplateDialog.h"

#include <cstdint>

class CDialogSelectMachine : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15024;
  static constexpr int kMachineList = 1005;
  static constexpr int kPresetButton = 1006;
  // "Error : unable to run get the axis values.\nError code : %d".
  static constexpr unsigned IDS_PRESET_READ_FAILED = 150241;

  CDialogSelectMachine(const CoreOptionServices& services, QWidget* parent = nullptr);

  std::uint8_t m_bListAll = 1;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnOK() override;

 private:
  void UpdatePresetButton();
  void OnPreset();

  const CoreOptionServices& m_services;
};
