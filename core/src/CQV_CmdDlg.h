// CQV_CmdDlg: a command that owns a modeless dialog, which is its window.
#pragma once

#include "CQV_Cmd.h"

class CQV_CmdDlg : public CQV_Cmd {
 public:
  using CQV_Cmd::CQV_Cmd;

  bool HasDialog() const override;
  bool IsDialogCreated() const override;
  // True exactly when the command's window exists and is visible.
  bool IsDialogVisible() const override;
  QWidget* GetDialog() const override;

 protected:
  // Set by the subclass once its Execute created the dialog.
  std::uint8_t m_bDialogCreated = 0;
  QPointer<QWidget> m_pDialog;
};
