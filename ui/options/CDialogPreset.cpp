/*
 * Builds the "Preset of QCNT" dialog with a hidden label and edit for each of six axes. It then
 * shows only the rows whose m_bAxis entry is set. OnInitDialog fills those rows with m_dValue
 * formatted to four decimals. OnOK parses them into a copy and commits the whole array only when
 * every shown field is accepted.
 */
#include "CDialogPreset.h"

#include "OptionDialogs.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"
#include "WindowStrings.h"

#include <QDialog>

#include <cmath>
#include <limits>


namespace {

constexpr unsigned IDS_CAPTION = 150300;
constexpr unsigned IDS_X = 150301;
constexpr unsigned IDS_Y = 150302;
constexpr unsigned IDS_Z = 150303;
constexpr unsigned IDS_A = 150304;
constexpr unsigned IDS_B = 150305;
constexpr unsigned IDS_C = 150306;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Preset of QCNT", L"Présélection du QCNT", L"Voreinstellung des QCNT", L"QCNT のプリセット"},
    {IDS_X, L"X", nullptr, nullptr, nullptr}, {IDS_Y, L"Y", nullptr, nullptr, nullptr},
    {IDS_Z, L"Z", nullptr, nullptr, nullptr}, {IDS_A, L"A", nullptr, nullptr, nullptr},
    {IDS_B, L"B", nullptr, nullptr, nullptr}, {IDS_C, L"C", nullptr, nullptr, nullptr},
};

using ui::ControlKind;
using P = CDialogPreset;

// A label and its edit per axis, created hidden; six scroll bars that
// nothing uses, hidden too.
#define PRESET_ROW(i, text, y)                                                                       \
  {P::kLabels[i], ControlKind::Static, text, 10, y + 2, 12, 9, ui::kHidden},                         \
      {P::kValueEdits[i], ControlKind::Edit, 0, 26, y, 90, 13, ui::kHidden}
// The rows sit 17 units apart starting at y 8, and each label's top is 2 units below its edit's
// top.
constexpr ui::ControlTemplate kControls[] = {
    PRESET_ROW(0, IDS_X, 8),
    PRESET_ROW(1, IDS_Y, 25),
    PRESET_ROW(2, IDS_Z, 42),
    PRESET_ROW(3, IDS_A, 59),
    PRESET_ROW(4, IDS_B, 76),
    PRESET_ROW(5, IDS_C, 93),
    {1060, ControlKind::ScrollBar, 0, 120, 8, 8, 13, ui::kHidden | ui::kVertical},
    {1062, ControlKind::ScrollBar, 0, 120, 25, 8, 13, ui::kHidden | ui::kVertical},
    {1064, ControlKind::ScrollBar, 0, 120, 42, 8, 13, ui::kHidden | ui::kVertical},
    {1070, ControlKind::ScrollBar, 0, 120, 59, 8, 13, ui::kHidden | ui::kVertical},
    {1072, ControlKind::ScrollBar, 0, 120, 76, 8, 13, ui::kHidden | ui::kVertical},
    {1073, ControlKind::ScrollBar, 0, 120, 93, 8, 13, ui::kHidden | ui::kVertical},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 138, 8, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 138, 25, 50, 14},
};
#undef PRESET_ROW

constexpr ui::DialogTemplate kTemplate = {P::kTemplateId, IDS_CAPTION, 195, 114, kControls};

// "%3.4f", locale-independent.
std::wstring FormatValue(double value) { return platform::FormatDoubleW(value, 4, 'f'); }

}  // namespace

CDialogPreset::CDialogPreset(QWidget* parent) : ui::TemplateDialog(kTemplateId, parent) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CDialogPreset::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  // Axes the machine lacks get no text and stay hidden, as the template created them.
  for (int i = 0; i < kAxisCount; ++i) {
    if (!m_bAxis[i]) continue;
    SetItemText(kValueEdits[i], FormatValue(m_dValue[i]));
    ShowItem(kValueEdits[i], true);
    ShowItem(kLabels[i], true);
  }
  options::BringToFront(GetWindow());
  return true;
}

// The float limit is about 3.4e38: 1e38 passes, while 1e39, any NaN and any infinity fail.
bool CDialogPreset::IsPresetValue(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max();
}

void CDialogPreset::OnOK() {
  // The unit keeps a preset in single precision.
  constexpr ui::NumberFieldRule kPresetRule{.singlePrecision = true};
  // Working on a copy makes OK all or nothing: a refused field returns before m_dValue changes,
  // and axes the machine lacks keep the caller's values.
  std::array<double, kAxisCount> values = m_dValue;
  for (int i = 0; i < kAxisCount; ++i) {
    if (!m_bAxis[i]) continue;
    const std::optional<double> value = ReadNumberItem(kValueEdits[i], kPresetRule);
    // Without the base OnOK the dialog stays open for another try.
    if (!value) return;
    values[i] = *value;
  }
  m_dValue = values;
  ui::TemplateDialog::OnOK();
}
