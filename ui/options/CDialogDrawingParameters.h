// CDialogDrawingParameters: "Drawing parameters" (template 15020), the moving
// filter of the views (maximum points, 1/N points, 1/N stripes) and their
// background colour. The caller fills the four values from the settings
// record and writes them back after IDOK.
#pragma once

#include "TemplateDialog.h"

#include <cstdint>
#include <functional>
#include <optional>

class CDialogDrawingParameters : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 15020;
  static constexpr int kMaxPointEdit = 1061;
  static constexpr int kNbPointEdit = 1063;
  static constexpr int kNbStripeEdit = 1065;
  static constexpr int kBackgroundButton = 1071;
  // The range OK keeps "Maximum points" in: the settings keep a stored value
  // below 1000 as 50000 and take the low 16 bits of a larger one, so a value
  // outside would not come back as typed.
  static constexpr std::uint32_t kMinMaxPoint = 1000;
  static constexpr std::uint32_t kMaxMaxPoint = 0xFFFF;
  // 1/N points and 1/N stripes.
  static constexpr std::uint32_t kMinEveryN = 1;
  static constexpr std::uint32_t kMaxEveryN = 100;

  // Chooses a colour (0x00BBGGRR) starting from the current one; none when
  // the user cancels. The standard colour dialog by default.
  using ColorChooser = std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)>;

  explicit CDialogDrawingParameters(QWidget* parent = nullptr);

  void SetColorChooser(ColorChooser chooser) { m_chooseColor = std::move(chooser); }

  std::uint32_t m_nMaxPoint = 0;
  std::uint32_t m_nNbPoint = 0;
  std::uint32_t m_nNbStripe = 0;
  std::uint32_t m_crBackground = 0;  // 0x00BBGGRR

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  void OnOK() override;

 private:
  ColorChooser m_chooseColor;
};
