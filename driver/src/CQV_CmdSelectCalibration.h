// The command "ScannerSelectCalibration": opens the calibration selection
// window (CQV_DialogSelectCalibration) without a modal loop, as a child of
// the driver's main window (the host window given to Install). At most one
// window exists: a window still open is closed first.
#pragma once

#include "CQV_CmdDlg.h"

#include <QPointer>

class CQVTDVApp;
class CQV_DialogSelectCalibration;

class CQV_CmdSelectCalibration : public CQV_CmdDlg {
 public:
  explicit CQV_CmdSelectCalibration(CQVTDVApp& app);
  // Deletes a window still open (it would otherwise end a command that is gone).
  ~CQV_CmdSelectCalibration() override;

  // 1 when the window was created.
  int Execute(std::span<const CQV_CmdArgument> arguments) override;
  void End() override;

  // The open window, or null.
  CQV_DialogSelectCalibration* GetSelectionWindow() const;

 private:
  CQVTDVApp& m_app;
  QPointer<CQV_DialogSelectCalibration> m_pSelection;  // deletes itself with its window
};
