/*
 * Runs the calibration selection window without a modal loop. Execute closes any window still
 * open, then creates and records a new one under the main window. End clears the record. The
 * QPointer makes a window that deleted itself read as null.
 */
#include "CQV_CmdSelectCalibration.h"

#include "CQVTDVApp.h"
#include "CQV_DialogSelectCalibration.h"

#include <QDialog>

CQV_CmdSelectCalibration::CQV_CmdSelectCalibration(CQVTDVApp& app)
    : CQV_CmdDlg(CQVTDVApp::kSelectCalibrationCommand), m_app(app) {}

CQV_CmdSelectCalibration::~CQV_CmdSelectCalibration() { delete m_pSelection.data(); }

int CQV_CmdSelectCalibration::Execute(std::span<const CQV_CmdArgument>) {
  // An open window is destroyed and the command ended before the new one is made, so at most one
  // exists.
  if (m_pSelection) {
    m_pSelection->DestroyWindow();
    End();
  }
  auto* dialog = new CQV_DialogSelectCalibration(m_app.GetMainWindow(), this, m_app);
  if (!dialog->Create()) {
    // A dialog whose Create failed was never recorded, so it is deleted here and Execute answers
    // 0.
    delete dialog;
    return 0;
  }
  m_pSelection = dialog;
  m_pDialog = dialog->GetWindow();
  m_bDialogCreated = 1;
  return 1;
}

CQV_DialogSelectCalibration* CQV_CmdSelectCalibration::GetSelectionWindow() const { return m_pSelection.data(); }

void CQV_CmdSelectCalibration::End() {
  m_pSelection = nullptr;
  m_bDialogCreated = 0;
  CQV_CmdDlg::End();
}
