/*
 * Dialog-command queries: a dialog is always reported, and its state is read from the creation
 * flag and the two guarded window pointers.
 */
#include "CQV_CmdDlg.h"

bool CQV_CmdDlg::HasDialog() const { return true; }

bool CQV_CmdDlg::IsDialogCreated() const { return m_bDialogCreated != 0; }

bool CQV_CmdDlg::IsDialogVisible() const { return m_hWndAlive && m_hWndAlive->isVisible(); }

QWidget* CQV_CmdDlg::GetDialog() const { return m_pDialog.data(); }
