/*
 * Lists the calibration folder's files, selects the current one, and on OK makes the selected file
 * current. The file kind follows the CalibrationMethod setting: 1 means .CAL files read by
 * CQV_CalibQD, any other value means .MIR targets loaded by CQV_Mire. A newly chosen file sends
 * the dead-pixel table (files only) and restarts the video setup. Either may destroy this dialog,
 * so Lifeline watches guard every step after them.
 */
#include "CQV_DialogSelectCalibration.h"

#include "CQVTDVApp.h"
#include "CQV_CalibQD.h"
#include "CQV_Mire.h"
#include "CalibStrings.h"
#include "CalibrationFolder.h"
#include "CalibrationStrings.h"
#include "DriverSettings.h"
#include "MessageBox.h"
#include "StringTable.h"

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {CQV_DialogSelectCalibration::kListId, ControlKind::ListBox, 0, 7, 7, 130, 90, ui::kNotify},
    {platform::IDOK, ControlKind::PushButton, IDS_SELECT_CALIBRATION_OK, 144, 7, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, IDS_SELECT_CALIBRATION_CANCEL, 144, 24, 50, 14},
};

constexpr ui::DialogTemplate kTemplate = {CQV_DialogSelectCalibration::kTemplateId, IDS_SELECT_CALIBRATION_TITLE,
                                          201, 104, kControls, ui::kDialogVisible};

bool UsesCalibrationFiles() { return DriverSettingsRecord()->CalibrationMethod == 1; }

}  // namespace

CQV_DialogSelectCalibration::CQV_DialogSelectCalibration(QWidget* parent, CQV_Cmd* command, CQVTDVApp& app)
    : CQV_Dialog(kTemplateId, parent, command), m_app(app) {
  RegisterCalibrationStrings();
  RegisterCalibStrings();
  ui::RegisterDialogTemplate(kTemplate);
}

bool CQV_DialogSelectCalibration::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  const bool files = UsesCalibrationFiles();
  for (const std::wstring& name : ListCalibrationFiles(files ? L"*.CAL" : L"*.MIR")) ListAdd(kListId, name);
  std::wstring current;
  if (files)
    CQV_CalibQD().GetCurrentName(current);
  else
    CQV_Mire().GetCurrent(current);
  // A current name not in the list (index below 0) falls back to the first entry; an empty list
  // selects nothing.
  const int index = ListFind(kListId, current);
  if (ListCount(kListId) > 0) ListSelect(kListId, index >= 0 ? index : 0);
  // The opening name is kept so that choosing it again skips the dead-pixel send and the restart.
  m_strCurrent = current;
  return true;
}

bool CQV_DialogSelectCalibration::OnCommand(int id, unsigned code) {
  if (id == kListId && code == ui::kDoubleClick) {
    OnOK();
    return true;
  }
  return CQV_Dialog::OnCommand(id, code);
}

void CQV_DialogSelectCalibration::OnOK() {
  const int index = ListSelection(kListId);
  // The choice waits for the unit and opens the video window again: the
  // dialog may be gone afterwards.
  const Lifeline::Watch alive = Alive();
  // With no selection there is nothing to load, so the dialog simply closes.
  const bool chosen = index < 0 || SelectFile(ListText(kListId, index));
  // Neither a destroyed dialog nor a refused file may reach CQV_Dialog::OnOK.
  if (!alive || !chosen) return;
  CQV_Dialog::OnOK();  // the dialog is gone afterwards
}

bool CQV_DialogSelectCalibration::SelectFile(const std::wstring& name) {
  const bool files = UsesCalibrationFiles();
  bool loaded = false;
  if (files) {
    CQV_CalibQD calibration;
    // Both the read and storing the name as current must succeed for the file to count as loaded.
    loaded = calibration.Read(name, false) && calibration.StoreCurrentName();
  } else {
    CQV_Mire mire;
    loaded = mire.TryLoad(name) && mire.SetCurrent();
  }
  if (!loaded) {
    m_app.DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_CALIB_FILE_NOT_VALID), name),
                       platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (name == m_strCurrent) return true;
  // The unit takes the dead pixels of a newly chosen calibration file, and
  // the video window starts again with the new calibration.
  const Lifeline::Watch alive = Alive();
  if (files) m_app.SendDeadPixelTable();
  // If the send destroyed the dialog, false keeps the restart and OnOK from touching it.
  if (!alive) return false;
  // The restart runs for both file kinds once the dialog is known to be alive.
  m_app.RestartVideoSetup();
  return true;
}
