/*
 * Connects the video-settings window to the sensor. Execute honours the user's sensor switch,
 * starts the sensor when not connected, and replaces any window with a new one under the main
 * window, shown at once when the show-on-create flag is set. OnAcquisition turns line blocks into
 * image points for the visible window. EnableDialog and SettingsChanged reach the window only
 * while it exists. A QPointer tracks the window, so one that deleted itself reads as null.
 */
#include "CQV_CmdVideoSetup.h"

#include "CQVListLC.h"
#include "CQVTDVApp.h"
#include "CQV_DialogVideoSetup.h"
#include "DriverStrings.h"
#include "EcuMessages.h"
#include "MessageBox.h"
#include "StringTable.h"

#include <QDialog>

#include <span>

namespace {

// Data types that carry a decoded laser line.
constexpr int kLineEvent = static_cast<int>(kEcuBlockLine);
// A second data type taken as a line, besides kLineEvent.
constexpr int kLineEventAlternate = 268;

}  // namespace

CQV_CmdVideoSetup::CQV_CmdVideoSetup(CQVTDVApp& app) : CQV_CmdDlg(L"ScannerVideoSetup"), m_app(app) {}

CQV_CmdVideoSetup::~CQV_CmdVideoSetup() {
  // The window goes with the command (it deletes its dialog object).
  m_bEnding = 1;
  // m_bEnding is set before the delete, so IsEnding already answers true while the window is being
  // deleted.
  if (QWidget* window = GetDialogHwnd()) delete window;
}

void CQV_CmdVideoSetup::End() {
  m_pDialog = nullptr;
  // Only m_pDialog is cleared here; m_pVideoDialog still tracks the window until it is deleted.
  CQV_Cmd::End();
}

// The argument list is ignored; the window opens in mode 0.
int CQV_CmdVideoSetup::Execute(std::span<const CQV_CmdArgument>) { return Execute(0); }

int CQV_CmdVideoSetup::Execute(int mode) {
  if (m_app.SensorSwitchOffByUser()) {
    m_app.DoMessageBox(platform::LoadString(IDS_SENSOR_SWITCHED_OFF), platform::MB_OK);
    // After the message, a switched-off sensor answers 1, so the caller sees success though no
    // window opens.
    return 1;
  }
  // A sensor not yet connected is started first; if it cannot start, the answer is 0 and no window
  // is made.
  if (!m_app.IsConnected() && !m_app.BeginSensor(true)) return 0;
  m_nMode = mode;
  // Any existing window is deleted before the new one replaces it.
  if (QWidget* window = GetDialogHwnd()) delete window;
  auto* dialog = new CQV_DialogVideoSetup(m_app.GetMainWindow(), *this);
  m_pVideoDialog = dialog;
  if (!dialog->Create()) return 0;
  m_pDialog = dialog->GetWindow();
  m_bDialogCreated = 1;
  if (m_bShowOnCreate) {
    dialog->GetWindow()->show();
    dialog->HandleShow();
  }
  return 1;
}

// The flag alternates. With its initial value 1 the first call allows closing. When it is clear,
// the call sets it and refuses, so the next call allows.
bool CQV_CmdVideoSetup::CanClose() {
  if (m_bCanClose) return true;
  m_bCanClose = 1;
  return false;
}

bool CQV_CmdVideoSetup::OnAcquisition(void* data, int type) {
  CQV_DialogVideoSetup* dialog = m_pVideoDialog.data();
  // The event is used only when the window exists, is visible and the type is one of the two line
  // types; otherwise false reports it unused.
  if (dialog == nullptr || !IsDialogVisible()) return false;
  if (type != kLineEvent && type != kLineEventAlternate) return false;
  const auto* block = static_cast<const EcuAcquisitionBlock*>(data);
  std::vector<ImagePoint> points;
  // The compact line's words are walked into (row, column) points. A null block or a zero word
  // count leaves the list empty.
  if (block != nullptr && block->wordCount > 0) {
    const std::span<const std::uint16_t> words(block->points.data(), block->points.size());
    WalkCompactLine(words, [&points](float row, float column) { points.push_back({row, column}); });
  }
  // An empty list goes to the window as null. The trailer average and other-word count still come
  // from the block when there is one, else 0.
  if (points.empty())
    dialog->ShowStripe(nullptr, block != nullptr ? block->trailerAverage : 0.0,
                       block != nullptr ? block->otherWords : 0);
  else
    dialog->ShowStripe(&points, block->trailerAverage, block->otherWords);
  // The window repaints from the event loop the relay returns to.
  return true;
}

// Sensor events are answered true without any action.
bool CQV_CmdVideoSetup::OnSensorEvent(int, int) { return true; }

QWidget* CQV_CmdVideoSetup::GetDialogHwnd() const {
  CQV_DialogVideoSetup* dialog = m_pVideoDialog.data();
  return dialog != nullptr ? dialog->GetWindow() : nullptr;
}

void CQV_CmdVideoSetup::EnableDialog(bool enable) {
  // The window gets the call only while its object and its window both exist.
  if (CQV_DialogVideoSetup* dialog = m_pVideoDialog.data(); dialog != nullptr && dialog->IsWindow())
    dialog->EnableControls(enable);
}

void CQV_CmdVideoSetup::SettingsChanged(std::uint8_t lut, std::uint8_t laserPower, std::uint8_t integrationTime) {
  if (CQV_DialogVideoSetup* dialog = m_pVideoDialog.data(); dialog != nullptr && dialog->IsWindow())
    dialog->SettingsModified(lut, laserPower, integrationTime);
}
