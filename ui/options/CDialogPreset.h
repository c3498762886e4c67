// CDialogPreset: "Preset of QCNT" (template 15030), the counter values to
// preset for the axes X, Y, Z, A, B and C that the machine has. The caller
// sets which axes exist and their current values; after IDOK the values of
// the existing axes are those typed, rounded to single precision. OK refuses
// a text that is not a preset value (message box, the dialog stays).
#pragma once

#include "TemplateDialog.h"

#include <array>
#include <string>
#include <cstdint>

class CDialogPreset : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15030;
  static constexpr int kAxisCount = 6;
  // The value edits and their labels, X Y Z A B C.
  static constexpr std::array<int, kAxisCount> kValueEdits = {1009, 1011, 1014, 1021, 1023, 1026};
  static constexpr std::array<int, kAxisCount> kLabels = {1031, 1033, 1036, 1043, 1045, 1052};

  explicit CDialogPreset(QWidget* parent = nullptr);

  // A value the counters can be preset to: a finite number that stays
  // finite once rounded to single precision, as the unit keeps it.
  static bool IsPresetValue(double value);

  std::array<std::uint8_t, kAxisCount> m_bAxis{};  // 1 for an axis the machine has
  std::array<double, kAxisCount> m_dValue{};

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};
