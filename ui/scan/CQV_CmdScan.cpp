// CQV_CmdScan: opening the window, the start and stop of the scanner for it.
// The line callback and the drawing are in CQV_CmdScanLines.cpp.
#include "CQV_CmdScan.h"

#include <QCoreApplication>
#include <QDialog>

#include <cstdio>

#include "AppHost.h"
#include "CQV_ArmPlugin.h"
#include "CQV_DialogScanning.h"
#include "CQV_GenericSensor.h"
#include "CQV_HOVFile.h"
#include "ClientCallback.h"
#include "KnownWidget.h"
#include "NamedSettings.h"
#include "PositFrScan.h"
#include "ScanResources.h"
#include "StringTable.h"
#include "Clock.h"
#include "Text.h"
#include "XeltoCoreTypes.h"

namespace {

CQV_CmdScan* g_current = nullptr;

void Trace(const char* text) { std::fputs(text, stdout); }

// The driver's acquisition mode of a scan: synchronous (method 1) one shot,
// else continuous; triggered for the machines that give their poses.
std::int32_t ScanMode(std::int32_t method, bool hostPoses) {
  if (method == 1) return hostPoses ? 4 : 3;
  return hostPoses ? 1 : 0;
}

void RefreshFrequenciesOfWindow() {
  if (CQV_CmdScan* command = CQV_CmdScan::Current())
    if (CQV_DialogScanning* window = command->GetScanningWindow()) window->RefreshFrequencies();
}

}  // namespace

CQV_CmdScan::CQV_CmdScan() : CQV_CmdDlg(std::wstring(L"ScanCmd")) {
  g_current = this;
  AcquisitionEngine().m_pScanWindow = this;
}

CQV_CmdScan::~CQV_CmdScan() {
  if (m_pWindow) delete m_pWindow->GetWindow();  // the dialog object goes with its window
  if (AcquisitionEngine().m_pScanWindow == this) AcquisitionEngine().m_pScanWindow = nullptr;
  if (g_current == this) g_current = nullptr;
}

CQV_CmdScan* CQV_CmdScan::Current() { return g_current; }

CQV_DialogScanning* CQV_CmdScan::GetScanningWindow() const { return m_pWindow.data(); }

const ScannerDriverFunctions* CQV_CmdScan::Driver() const {
  return m_env.sensor != nullptr ? &m_env.sensor->Driver() : nullptr;
}

int CQV_CmdScan::Execute(std::span<const CQV_CmdArgument>) {
  const CQVAcquisitionEngine& engine = AcquisitionEngine();
  if (engine.m_nMachineType < 0) return 0;
  m_bBusy = false;
  if (!engine.UsesHostPoses() && m_env.askCounterPresets) {
    // The preset dialog's loop lets the host run: it may end the core, and
    // this command with it (the function called is a copy of its own).
    const Lifeline::Watch alive = Alive();
    const std::function<void()> askCounterPresets = m_env.askCounterPresets;
    askCounterPresets();
    if (!alive) return 0;
  }
  m_pScan = MakePositFrScan();
  const Lifeline::Watch alive = Alive();
  if (const ScannerDriverFunctions* driver = Driver(); driver != nullptr && driver->CalibrationIsDone() == 0)
    Trace("Pas de calibration\n");
  if (!alive) return 0;
  // The window starts the sensor as it opens, which lets the host run: it
  // may end the core, and this command with it.
  OpenWindow();
  if (!alive) return 0;
  m_nRateLimit = GetMaxFreqOneShoot();
  return m_pScan != nullptr ? 1 : 0;
}

void CQV_CmdScan::OpenWindow() {
  if (m_pWindow) m_pWindow->DestroyWindow();
  m_pWindow = nullptr;
  m_bDialogCreated = 0;
  platform::EnsureApplication();
  const Lifeline::Watch alive = Alive();
  EndScanOfGoneWindow(m_nDigitization);
  if (!alive) return;
  auto* dialog = new CQV_DialogScanning(ui::KnownWidget(m_env.parentWindow), this);
  m_pWindow = dialog;
  const bool created = dialog->Create();
  if (!alive) return;
  if (!created) {
    // A window the host destroyed while it opened deleted its dialog; the
    // scanner may have started for it.
    delete m_pWindow.data();
    m_pWindow = nullptr;
    EndScanOfGoneWindow(m_nDigitization);
    return;
  }
  QDialog* window = dialog->GetWindow();
  SetWindow(window);
  m_pDialog = window;
  m_bDialogCreated = 1;
  if (m_env.sensor != nullptr && m_env.sensor->IsSupported("SetNewFrequencies"))
    Driver()->SetNewFrequenciesCallback(&RefreshFrequenciesOfWindow);
  // A window stopped while it opened stays hidden.
  const bool shown = m_bVisible != 0 && !dialog->IsStopped();
  window->setVisible(shown);
  if (shown) {
    window->raise();
    window->activateWindow();
  }
}

void CQV_CmdScan::End() {
  m_pScan.reset();
  CQV_CmdDlg::End();
}

void CQV_CmdScan::Play() {
  Trace("-- Play par commande du client ---\n");
  if (m_pWindow) m_pWindow->PostCommand(kRecordCommand);
}

void CQV_CmdScan::Pause() {
  Trace("-- Pause par commande du client ---\n");
  if (m_pWindow) m_pWindow->PostCommand(kPauseCommand);
}

void CQV_CmdScan::PauseOnSensorError(std::int32_t) {
  Trace("-- Pause par erreur capteur ---\n");
  if (g_current != nullptr && g_current->m_pWindow) g_current->m_pWindow->PostCommand(kPauseCommand);
}

// Each driver call below waits for the unit, and the host runs meanwhile: it
// may end the core, and this command with it.
bool CQV_CmdScan::BeginDigitization() {
  Trace("CQV_CmdScan::BeginDigitization\n");
  const Lifeline::Watch alive = Alive();
  if (m_env.prepareSensor && !m_env.prepareSensor(true)) return false;
  if (!alive) return false;
  const ScannerDriverFunctions* driver = Driver();
  if (driver == nullptr || driver->BeginDigitization(&PauseOnSensorError, 0, 0) == 0) {
    Trace("<CQV_CmdScan> échec initialisation capteur.\n");
    return false;
  }
  if (!alive) return false;
  m_bDigitizing = true;
  ++m_nDigitization;
  if (m_env.sensor->IsSupported("HasCalibration") && driver->CalibrationIsDone() == 0) {
    Trace("Pas de calibration\n");
    return false;
  }
  return static_cast<bool>(alive);
}

void CQV_CmdScan::OnWindowGone() {
  if (!m_bDigitizing) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive = Alive(), digitization = m_nDigitization] {
        if (alive) EndScanOfGoneWindow(digitization);
      },
      Qt::QueuedConnection);
}

void CQV_CmdScan::EndScanOfGoneWindow(std::uint32_t digitization) {
  if (!m_bDigitizing || digitization != m_nDigitization) return;
  const Lifeline::Watch alive = Alive();
  EndAcquisition();
  if (alive) EndDigitization();
}

bool CQV_CmdScan::EndDigitization() {
  Trace("CQV_CmdScan::EndDigitization : Demande de fin de digit\n");
  m_bDigitizing = false;
  const Lifeline::Watch alive = Alive();
  if (const ScannerDriverFunctions* driver = Driver()) driver->EndDigitization();
  if (!alive) return false;
  SendClientMessageInt(QV_MSG_DIGITIZATION_ENDED, m_nScanIndex);
  return true;
}

bool CQV_CmdScan::EndAcquisition() {
  if (m_bAcquisitionEnded) return true;
  Trace("CQV_CmdScan::EndAcquisition : Demande de fin d'acquisition\n");
  const Lifeline::Watch alive = Alive();
  if (const ScannerDriverFunctions* driver = Driver(); driver != nullptr && driver->EndAcquisition(0) == 0)
    return false;
  if (!alive) return false;
  m_bAcquisitionEnded = true;
  SendClientMessage(QV_MSG_ACQUISITION_ENDED);
  return true;
}

void CQV_CmdScan::SetScanParameters(std::int32_t frequencyIndex, std::int32_t decimation, double pitch,
                                    std::int32_t scanIndex) {
  m_nFrequencyIndex = frequencyIndex;
  m_nDecimation = decimation;
  m_dPitch = pitch;
  m_nScanIndex = scanIndex;
  m_bAcquisitionEnded = false;
}

bool CQV_CmdScan::StartAcquisition() {
  m_bFirstLine = true;
  m_bBusy = false;
  m_LastDrawnPose.SetIdentity();
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  if (!engine.Queues().RemoveAllBuffer()) return false;
  // The host, told of the start, and the arm and the driver, while they
  // wait, may end the core (and this command with it), or pause or close
  // the window: the scan goes on only while the window records.
  const Lifeline::Watch alive = Alive();
  const auto goesOn = [&] { return alive && IsRecording(); };
  SendClientMessageInt(QV_MSG_ACQUISITION_STARTED, engine.m_nMethod);
  if (!goesOn()) return false;
  const std::int32_t code = m_nFrequencyIndex + 1;
  const bool knownCode = code >= 1 && code <= kQvFrequencyCount;
  std::int32_t hertz = knownCode ? kQvFrequencyHz[code - 1] : 0;
  if (engine.m_nMethod != 1 && engine.UsesHostPoses() && knownCode) {
    SendClientMessageInt(QV_MSG_SCAN_FREQUENCY, hertz);
    if (!goesOn()) return false;
  }
  // The arm is told the rate in Hz, as message 33 tells the host.
  if (m_env.arm != nullptr && knownCode) {
    m_env.arm->SetParameter("AcquisitionFrequency", &hertz);
    if (!goesOn()) return false;
  }
  if (m_env.sensor == nullptr ||
      !m_env.sensor->BeginAcquisition(&ScanSensorCallback, ScanMode(engine.m_nMethod, engine.UsesHostPoses()), code,
                                      m_nDecimation)) {
    std::printf("%s\n", platform::WideToUtf8(platform::LoadString(IDS_SCAN_GENERAL_ERROR)).c_str());
    return false;
  }
  if (!alive) return false;
  if (!IsRecording()) {
    // Paused or stopped while the acquisition started (message 13 went
    // then): the driver's acquisition ends now.
    Driver()->EndAcquisition(0);
    return false;
  }
  m_nRateStart = platform::ClockMilliseconds();
  m_nRateCount = 0;
  return true;
}
