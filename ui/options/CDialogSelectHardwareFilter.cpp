/*
 * Shows five radio buttons for filter levels 0 to 4 and maps between a level number and the
 * checked button. OnInitDialog checks the button at index m_nFilterIn, and OnOK stores the index
 * of the checked one in m_nFilterOut. The index into kFilterRadios is the level, so the array
 * order must match the label order in kControls.
 */
#include "CDialogSelectHardwareFilter.h"

#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

#include <QDialog>

namespace {

constexpr unsigned IDS_CAPTION = 150340;
constexpr unsigned IDS_AVAILABLE = 150341;
constexpr unsigned IDS_NONE = 150342;
constexpr unsigned IDS_LIGHT = 150343;
constexpr unsigned IDS_MEDIUM1 = 150344;
constexpr unsigned IDS_MEDIUM2 = 150345;
constexpr unsigned IDS_STRONG = 150346;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Hardware filter", L"Filtre matériel", L"Hardwarefilter", L"ハードウェアフィルター"},
    {IDS_AVAILABLE, L" Available filters ", L" Filtres disponibles ", L" Verfügbare Filter ",
     L" 使用可能なフィルター "},
    {IDS_NONE, L"None", L"Aucun", L"Keiner", L"なし"},
    {IDS_LIGHT, L"Light", L"Léger", L"Leicht", L"弱"},
    {IDS_MEDIUM1, L"Medium 1", L"Moyen 1", L"Mittel 1", L"中 1"},
    {IDS_MEDIUM2, L"Medium 2", L"Moyen 2", L"Mittel 2", L"中 2"},
    {IDS_STRONG, L"Strong", L"Fort", L"Stark", L"強"},
};

using ui::ControlKind;
using H = CDialogSelectHardwareFilter;

constexpr ui::ControlTemplate kControls[] = {
    {ui::IDC_STATIC, ControlKind::GroupBox, IDS_AVAILABLE, 7, 7, 100, 84},
    {H::kFilterRadios[0], ControlKind::RadioButton, IDS_NONE, 14, 19, 80, 10, ui::kGroup},
    {H::kFilterRadios[1], ControlKind::RadioButton, IDS_LIGHT, 14, 33, 80, 10},
    {H::kFilterRadios[2], ControlKind::RadioButton, IDS_MEDIUM1, 14, 47, 80, 10},
    {H::kFilterRadios[3], ControlKind::RadioButton, IDS_MEDIUM2, 14, 61, 80, 10},
    {H::kFilterRadios[4], ControlKind::RadioButton, IDS_STRONG, 14, 75, 80, 10},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 115, 7, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 115, 24, 50, 14},
};

constexpr ui::DialogTemplate kTemplate = {H::kTemplateId, IDS_CAPTION, 172, 98, kControls};

}  // namespace

CDialogSelectHardwareFilter::CDialogSelectHardwareFilter(QWidget* parent) : ui::TemplateDialog(kTemplateId, parent) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CDialogSelectHardwareFilter::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  // An input out of range falls back to the default, so 7 checks kFilterRadios[3].
  const std::size_t checked = m_nFilterIn < kFilterRadios.size() ? m_nFilterIn : kDefaultFilter;
  CheckItem(kFilterRadios[checked], true);
  return true;
}

void CDialogSelectHardwareFilter::OnOK() {
  m_nFilterOut = kDefaultFilter;
  // The search stops at the first checked button, so Light checked gives 1; when none is checked,
  // the reset above stands.
  for (std::size_t filter = 0; filter < kFilterRadios.size(); ++filter) {
    if (IsItemChecked(kFilterRadios[filter])) {
      // The index is below 5, so the cast to uint8_t loses nothing.
      m_nFilterOut = static_cast<std::uint8_t>(filter);
      break;
    }
  }
  ui::TemplateDialog::OnOK();
}
