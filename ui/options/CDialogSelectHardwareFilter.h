// CDialogSelectHardwareFilter: "Hardware filter" (template 15034), the
// scanner's hardware filter among five radio buttons: None (0), Light (1),
// Medium 1 (2), Medium 2 (3) and Strong (4).
#pragma once

#include "TemplateDialog.h"

#include <array>
#include <cstdint>

class CDialogSelectHardwareFilter : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15034;
  // The radio buttons of filters 0 to 4.
  static constexpr std::array<int, 5> kFilterRadios = {15074, 15075, 15080, 15081, 15082};
  static constexpr std::uint8_t kDefaultFilter = 3;

  explicit CDialogSelectHardwareFilter(QWidget* parent = nullptr);

  // The filter checked when the dialog opens (any value above 4: Medium 2).
  std::uint8_t m_nFilterIn = kDefaultFilter;
  // The filter checked at OK (Medium 2 when none is).
  std::uint8_t m_nFilterOut = kDefaultFilter;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
};
