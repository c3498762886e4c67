/*
 * Shows the "Options" dialog: a column of buttons that each open another dialog, plus a Close
 * button that carries the IDOK id. OnCommand sorts the clicks. The machine and calibration dialogs
 * open directly, while drawing parameters and the hardware filter go through the optional
 * callbacks of the given services, and each callback is tested before it is called.
 */
#include "CDialogOptions.h"

#include "CDialogSelectCalibration.h"
#include "CDialogSelectHardwareFilter.h"
#include "CDialogSelectMachine.h"
#include "OptionDialogs.h"
#include "Prompt.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

#include <QDialog>

namespace {

constexpr unsigned IDS_CAPTION = 150220;
constexpr unsigned IDS_SELECT_MACHINE = 150222;
constexpr unsigned IDS_SELECT_SENSOR = 150223;
constexpr unsigned IDS_DRAWING_PARAMETERS = 150224;
constexpr unsigned IDS_HARDWARE_FILTER = 150225;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Options", nullptr, L"Optionen", L"オプション"},
    {CDialogOptions::IDS_DRAWING_PARAMETERS_FAILED,
     L"Error : unable to open the drawing parameters window.\nError code : %d",
     L"Erreur : impossible d'ouvrir la fenêtre des paramètres d'affichage.\nCode d'erreur : %d",
     L"Fehler : Das Fenster der Anzeigeparameter kann nicht geöffnet werden.\nFehlercode : %d",
     L"エラー : 描画パラメーターのウィンドウを開けません。\nエラーコード : %d"},
    {IDS_SELECT_MACHINE, L"Select machine...", L"Choisir la machine...", L"Maschine wählen...", L"機械の選択..."},
    {IDS_SELECT_SENSOR, L"Select sensor...", L"Choisir le capteur...", L"Sensor wählen...", L"センサーの選択..."},
    {IDS_DRAWING_PARAMETERS, L"Drawing parameters...", L"Paramètres d'affichage...", L"Anzeigeparameter...",
     L"描画パラメーター..."},
    {IDS_HARDWARE_FILTER, L"Hardware filter", L"Filtre matériel", L"Hardwarefilter", L"ハードウェアフィルター"},
};

using ui::ControlKind;
using O = CDialogOptions;

constexpr ui::ControlTemplate kControls[] = {
    {O::kSelectMachineButton, ControlKind::PushButton, IDS_SELECT_MACHINE, 7, 7, 100, 14},
    {O::kSelectSensorButton, ControlKind::PushButton, IDS_SELECT_SENSOR, 7, 25, 100, 14},
    {O::kDrawingParametersButton, ControlKind::PushButton, IDS_DRAWING_PARAMETERS, 7, 43, 100, 14},
    {O::kHardwareFilterButton, ControlKind::PushButton, IDS_HARDWARE_FILTER, 7, 61, 100, 14},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_CLOSE, 115, 7, 50, 14, ui::kDefault},
};

constexpr ui::DialogTemplate kTemplate = {O::kTemplateId, IDS_CAPTION, 172, 82, kControls};

}  // namespace

// Only a reference to the services is kept, so the object passed in must outlive the dialog.
CDialogOptions::CDialogOptions(const CoreOptionServices& services, QWidget* parent)
    : ui::TemplateDialog(kTemplateId, parent), m_services(services) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CDialogOptions::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  options::BringToFront(GetWindow());
  return true;
}

bool CDialogOptions::OnCommand(int id, unsigned code) {
  // Notifications other than clicks go to the base handler, and so do clicks on ids not listed
  // below.
  if (code != ui::kClicked) return ui::TemplateDialog::OnCommand(id, code);
  switch (id) {
    // Each sub-dialog runs modally inside the click handler, and its result is not looked at here.
    case kSelectMachineButton: CDialogSelectMachine(m_services).DoModal(); return true;
    case kSelectSensorButton: CDialogSelectCalibration().DoModal(); return true;
    case kDrawingParametersButton: OnDrawingParameters(); return true;
    case kHardwareFilterButton: OnHardwareFilter(); return true;
    default: return ui::TemplateDialog::OnCommand(id, code);
  }
}

void CDialogOptions::OnDrawingParameters() {
  // Success means a present callback that returns true; a missing callback counts as a failure and
  // gets the same error box.
  if (m_services.openDrawingParameters && m_services.openDrawingParameters()) return;
  // The code fills the message's %d and is 0 without lastErrorCode, so a failed call whose
  // lastErrorCode returns 5 shows "Error code : 5".
  const std::int32_t code = m_services.lastErrorCode ? m_services.lastErrorCode() : 0;
  ui::Prompt(GetWindow(), IDS_DRAWING_PARAMETERS_FAILED, platform::MB_OK | platform::MB_ICONERROR, code);
}

void CDialogOptions::OnHardwareFilter() {
  CDialogSelectHardwareFilter dialog;
  // Without a getter the dialog opens on kDefaultFilter.
  dialog.m_nFilterIn = m_services.getHardwareFilter ? m_services.getHardwareFilter()
                                                    : CDialogSelectHardwareFilter::kDefaultFilter;
  // The unit's filter changes only on OK and only when a setter exists; Cancel writes nothing.
  if (dialog.DoModal() == platform::IDOK && m_services.setHardwareFilter)
    m_services.setHardwareFilter(dialog.m_nFilterOut);
}
