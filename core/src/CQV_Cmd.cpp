/*
 * Base behaviour shared by every command: no dialog, Execute answers 0, and acquisition data and
 * sensor events go unused. Close and Cancel act only when the command has a window or an owner.
 */
#include "CQV_Cmd.h"

#include "CQV_CmdManager.h"
#include "StringTable.h"

XELTO_IMPLEMENT_SERIAL(CQV_Cmd, platform::Serializable, 1)

CQV_Cmd::CQV_Cmd() = default;

CQV_Cmd::CQV_Cmd(std::wstring name) : m_strName(std::move(name)) {}

CQV_Cmd::CQV_Cmd(unsigned nameStringId) {
  if (nameStringId != 0) m_strName = platform::LoadString(nameStringId);
}

CQV_Cmd::~CQV_Cmd() = default;

void CQV_Cmd::End() {
  SetWindow(nullptr);
  m_bRunning = 0;
}

bool CQV_Cmd::HasDialog() const { return false; }

bool CQV_Cmd::IsDialogCreated() const { return false; }

bool CQV_Cmd::IsDialogVisible() const { return false; }

QWidget* CQV_Cmd::GetDialog() const { return nullptr; }

int CQV_Cmd::Execute(std::span<const CQV_CmdArgument>) { return 0; }

std::uint8_t* CQV_Cmd::GetRunningFlag() { return &m_bRunning; }

void CQV_Cmd::Cancel() {
  // The owner clears its current command whichever command that is, not only this one. Close runs
  // first, while the owner still points at it.
  if (m_pOwner == nullptr || m_bRunning) return;
  Close();
  m_pOwner->ClearCurrentCommand();
}

bool CQV_Cmd::CanClose() { return true; }

bool CQV_Cmd::OnAcquisition(void*, int) { return false; }

bool CQV_Cmd::OnSensorEvent(int, int) { return false; }

void CQV_Cmd::Close() {
  // CanClose is asked first. When it refuses, the dialog window is not destroyed, but the window
  // is still forgotten by SetWindow(nullptr).
  if (CanClose() && HasDialog() && m_hWnd != nullptr) {
    delete m_hWndAlive.data();  // nothing when the window is already gone
    End();
  }
  SetWindow(nullptr);
}
