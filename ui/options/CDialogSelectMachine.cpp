/*
 * Lists the ".par" machine files of the hardware folder, preselects the current machine and, on OK
 * or a double click, stores the chosen file as the current machine. The constructor registers the
 * translated texts and the control template before the dialog is built. OnCommand sends list
 * selection changes to UpdatePresetButton, double clicks to OnOK and Preset clicks to OnPreset.
 * OnPreset reads the counter values through the core services, lets the user edit them in the
 * preset dialog and writes them back on OK.
 */
#include "CDialogSelectMachine.h"

#include "CDialogPreset.h"
#include "CQVVM.h"
#include "NamedSettings.h"
#include "OptionDialogs.h"
#include "Prompt.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

#include <QDialog>

namespace {

constexpr unsigned IDS_CAPTION = 150240;
constexpr unsigned IDS_PRESET = 150242;

// Each entry gives one string id its text in four languages, so the caption, the Preset label and
// the error prompt are loaded by id.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Select machine", L"Choisir la machine", L"Maschine wählen", L"機械の選択"},
    {CDialogSelectMachine::IDS_PRESET_READ_FAILED, L"Error : unable to run get the axis values.\nError code : %d",
     L"Erreur : lecture des valeurs des axes impossible.\nCode d'erreur : %d",
     L"Fehler : Die Achswerte können nicht gelesen werden.\nFehlercode : %d",
     L"エラー : 軸の値を取得できません。\nエラーコード : %d"},
    {IDS_PRESET, L"Preset", L"Présélection", L"Voreinstellung", L"プリセット"},
};

using ui::ControlKind;
using M = CDialogSelectMachine;

// Positions and sizes are in dialog units. The list is sorted, so files are not kept in the order
// they are added. Preset starts hidden.
constexpr ui::ControlTemplate kControls[] = {
    {M::kMachineList, ControlKind::ListBox, 0, 7, 7, 130, 90, ui::kSorted | ui::kNotify},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 145, 7, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 145, 24, 50, 14},
    {M::kPresetButton, ControlKind::PushButton, IDS_PRESET, 145, 83, 50, 14, ui::kHidden},
};

constexpr ui::DialogTemplate kTemplate = {M::kTemplateId, IDS_CAPTION, 202, 104, kControls};

}  // namespace

CDialogSelectMachine::CDialogSelectMachine(const CoreOptionServices& services, QWidget* parent)
    : ui::TemplateDialog(kTemplateId, parent), m_services(services) {
  // Registration runs on every construction, before the template is used to build the dialog.
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CDialogSelectMachine::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  // Preset is shown here, but UpdatePresetButton decides whether it is enabled.
  ShowItem(kPresetButton, true);
  for (const std::wstring& name : options::FilesWithExtension(GetHardwareFolder(), L".par")) ListAdd(kMachineList, name);
  const int current = ListFind(kMachineList, GetCurrentMachine());
  // If the current machine is not in the list, the first entry is selected. An empty list gets -1,
  // which means no selection.
  ListSelect(kMachineList, current >= 0 ? current : (ListCount(kMachineList) > 0 ? 0 : -1));
  UpdatePresetButton();
  return true;
}

bool CDialogSelectMachine::OnCommand(int id, unsigned code) {
  if (id == kMachineList && code == ui::kSelectionChange) {
    UpdatePresetButton();
    return true;
  }
  if (id == kMachineList && code == ui::kDoubleClick) {
    OnOK();
    return true;
  }
  if (id == kPresetButton && code == ui::kClicked) {
    OnPreset();
    return true;
  }
  return ui::TemplateDialog::OnCommand(id, code);
}

void CDialogSelectMachine::UpdatePresetButton() {
  const int selected = ListSelection(kMachineList);
  // The machine-file reader tells axis machines from arm files.
  const CQVVM description;  // its construction clears the class-wide arm flag the reader sets
  // Reading the file sets the class-wide arm flag, so IsArm must be read after the read. No
  // selection, or a file that fails to read, leaves Preset disabled.
  const bool axisMachine =
      selected >= 0 && CQVVM::ReadMachineFile(ListText(kMachineList, selected)) && !description.IsArm();
  EnableItem(kPresetButton, axisMachine);
}

void CDialogSelectMachine::OnPreset() {
  CDialogPreset preset;
  // Without a machineAxes service every axis flag is false.
  const std::array<bool, 6> axes = m_services.machineAxes ? m_services.machineAxes() : std::array<bool, 6>{};
  for (int i = 0; i < CDialogPreset::kAxisCount; ++i) preset.m_bAxis[i] = axes[i] ? 1 : 0;
  // A failed or missing read shows the error with the core's code, or 0 when there is no
  // lastErrorCode. The preset dialog still opens afterwards.
  if (!m_services.getPresetAxis || !m_services.getPresetAxis(preset.m_dValue.data())) {
    const std::int32_t code = m_services.lastErrorCode ? m_services.lastErrorCode() : 0;
    ui::Prompt(GetWindow(), IDS_PRESET_READ_FAILED, platform::MB_OK | platform::MB_ICONERROR, code);
  }
  // The values go back only on IDOK, and only when setPresetAxis exists. Its result is ignored.
  if (preset.DoModal() == platform::IDOK && m_services.setPresetAxis) m_services.setPresetAxis(preset.m_dValue.data());
}

void CDialogSelectMachine::OnOK() {
  const int selected = ListSelection(kMachineList);
  // With no selection the current machine stays unchanged, and the dialog still closes.
  if (selected >= 0) SetCurrentMachine(ListText(kMachineList, selected));
  ui::TemplateDialog::OnOK();
}
