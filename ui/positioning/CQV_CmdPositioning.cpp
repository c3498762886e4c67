#include "CQV_CmdPositioning.h"

#include <QCoreApplication>
#include <QDialog>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "AppHost.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_DialogAddIndex.h"
#include "CQV_DialogPositioning.h"
#include "CQV_GenericSensor.h"
#include "CQV_HOVFile.h"
#include "ClientCallback.h"
#include "CQV_PositioningHost.h"
#include "PositFrScan.h"
#include "PositioningResources.h"
#include "KnownWidget.h"
#include "Prompt.h"
#include "StringTable.h"
#include "Text.h"

namespace {

void Trace(const char* text) { std::fputs(text, stdout); }

}  // namespace

CQV_CmdPositioning* CQV_CmdPositioning::s_pInstance = nullptr;

CQV_CmdPositioning::CQV_CmdPositioning(CQV_PositioningHost* host)
    : CQV_CmdDlg(IDS_POSITIONING_COMMAND), m_pHost(host) {
  RegisterPositioningResources();
  s_pInstance = this;
}

CQV_CmdPositioning::~CQV_CmdPositioning() {
  if (s_pInstance == this) s_pInstance = nullptr;
  if (m_pWindow) delete m_pWindow->GetWindow();  // the dialog object goes with its window
}

int CQV_CmdPositioning::Execute(std::span<const CQV_CmdArgument>) {
  if (m_pHost == nullptr || !m_pHost->IsInitialised()) return 0;
  platform::EnsureApplication();
  QWidget* parent = ui::KnownWidget(m_pParentWindow);
  if (parent == nullptr) parent = m_pHost->GetHostWindow();
  m_bBusy = 0;
  const CQVAcquisitionEngine& engine = AcquisitionEngine();
  // The preset dialog's loop, the driver's calls and the sensor's start let
  // the host run: it may end the core, or initialise it again, which takes
  // this command.
  const Lifeline::Watch alive = Alive();
  if (engine.m_nMachineType < CQVAcquisitionEngine::kFirstHostPoseMachineType) {
    m_pHost->AskCounterPresets();
    if (!alive) return 0;
  }

  // A new, never written raw scan (not looked up by name: a file "PositFr"
  // of the current folder has nothing to do with it).
  m_pScanFile.reset();
  m_pScanFile = MakePositFrScan();
  const CQV_GenericSensor* sensor = m_pHost->GetSensor();
  if (sensor != nullptr && sensor->Driver().CalibrationIsDone() == 0) Trace("Pas de calibration\n");
  if (!alive) return 0;

  EndGoneWindow();
  if (!alive) return 0;
  if (!m_pWindow) {
    m_bRunning = 0;
    auto* dialog = new CQV_DialogPositioning(parent, this);
    m_pWindow = dialog;
    const Lifeline::Watch opening = dialog->Alive();
    if (!dialog->Create()) {
      // A window that went while it started (the host took it, or the core's
      // end took this command with it) deleted its dialog.
      if (opening) delete dialog;
      return 0;
    }
    m_pDialog = dialog->GetWindow();
    SetWindow(dialog->GetWindow());
    m_bDialogCreated = 1;
    dialog->GetWindow()->setVisible(m_bVisible != 0);
  }
  return 1;
}

void CQV_CmdPositioning::End() {
  // The host, given the result, may initialise the core again (which
  // replaces this command).
  const Lifeline::Watch alive = Alive();
  if (m_pWindow) SendPositioningResult();
  if (alive) m_pScanFile.reset();
}

void CQV_CmdPositioning::OnWindowGone(bool acquiring) {
  m_goneWindowAcquiring = acquiring;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this, alive = Alive()] {
        if (alive) EndGoneWindow();
      },
      Qt::QueuedConnection);
}

void CQV_CmdPositioning::EndGoneWindow() {
  if (!m_goneWindowAcquiring) return;
  const bool acquiring = *std::exchange(m_goneWindowAcquiring, std::nullopt);
  m_bRunning = 0;
  // The host, told of each step, may end the core or initialise it again.
  const Lifeline::Watch alive = Alive();
  if (acquiring) EndAcquisition();
  if (!alive) return;
  if (m_bDigitizing) EndDigitization();
  if (!alive) return;
  SendPositioningResult();
  if (alive) m_pScanFile.reset();
}

void CQV_CmdPositioning::CloseWindow() {
  if (m_pWindow) m_pWindow->DestroyWindow();
}

void CQV_CmdPositioning::SendPositioningResult() const {
  const CQVToolkitIndexTable& table = m_pHost->GetIndexTable();
  const std::uint32_t count = static_cast<std::uint32_t>(table.GetCount());
  const std::size_t recordSize = m_bExtendedIndex ? sizeof(CQVToolkitIndex) : sizeof(QV_INDEX);
  std::vector<std::uint8_t> message(4 + count * recordSize + 1 + sizeof(double));
  std::memcpy(message.data(), &count, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    CQVToolkitIndex record{};
    table.GetIndex(static_cast<int>(i), record);
    std::uint8_t* at = message.data() + 4 + i * recordSize;
    if (m_bExtendedIndex) {
      std::memcpy(at, &record, sizeof record);
    } else {
      const QV_INDEX client = CQVToolkitIndexTable::ToClient(record);
      std::memcpy(at, &client, sizeof client);
    }
  }
  std::uint8_t* tail = message.data() + 4 + count * recordSize;
  *tail = m_nStatus;
  std::memcpy(tail + 1, &m_dDiameterDeviation, sizeof(double));
  SendClientMessage(QV_MSG_POSITIONING_RESULT, message.data(), static_cast<std::uint32_t>(message.size()));
}

void CQV_CmdPositioning::PostToWindow(int button, const char* trace) const {
  Trace(trace);
  if (m_pWindow) m_pWindow->PostCommand(button);
}

void CQV_CmdPositioning::Play() { PostToWindow(kScanButton, "-- Play par commande du client ---\n"); }

void CQV_CmdPositioning::Pause() { PostToWindow(kPauseButton, "-- Pause par commande du client ---\n"); }

void CQV_CmdPositioning::Stop() { PostToWindow(kStopButton, "-- Arrêt par commande du client ---\n"); }

void CQV_CmdPositioning::PauseOnSensorError(std::int32_t) {
  if (s_pInstance != nullptr)
    s_pInstance->PostToWindow(kPauseButton, "-- Pause par erreur capteur ---\n");
  else
    Trace("-- Pause par erreur capteur ---\n");
}

// Each driver call below waits for the unit, and the host runs meanwhile: it
// may end the core (the driver's binding goes, this command stays) or
// initialise it again (this command goes too).
bool CQV_CmdPositioning::BeginDigitization() {
  Trace("CQV_CmdPositioning::BeginDigitization\n");
  // The digitization is the window's: none begins for a window that went,
  // and one that began while its window went ends at once.
  const Lifeline::Watch alive = Alive();
  if (!m_pHost->PrepareSensor(true) || !alive || !m_pWindow) return false;
  const CQV_GenericSensor& sensor = *m_pHost->GetSensor();
  const Lifeline::Watch bound = sensor.Alive();
  const ScannerDriverFunctions& driver = sensor.Driver();
  if (driver.BeginDigitization(&PauseOnSensorError, 0, 0) == 0) {
    Trace("<CQV_CmdPositioning> échec initialisation capteur.\n");
    return false;
  }
  bool calibrated = true;
  if (alive && bound && driver.BeginCalibration != nullptr) calibrated = driver.CalibrationIsDone() != 0;
  if (!alive || !bound) return false;
  m_bDigitizing = true;
  if (!m_pWindow) {
    EndDigitization();
    return false;
  }
  if (!calibrated) {
    Trace("Pas de calibration\n");
    return false;
  }
  return true;
}

bool CQV_CmdPositioning::EndDigitization() {
  Trace("CQV_CmdPositioning::EndDigitization : Demande de fin de digit\n");
  m_bDigitizing = false;
  const Lifeline::Watch alive = Alive();
  if (const CQV_GenericSensor* sensor = m_pHost->GetSensor()) sensor->Driver().EndDigitization();
  if (!alive) return false;
  SendClientMessage(QV_MSG_DIGITIZATION_ENDED);
  return true;
}

bool CQV_CmdPositioning::EndAcquisition() {
  if (m_bAcquisitionEnded) return true;
  Trace("CQV_CmdPositioning::EndAcquisition : Demande de fin d'acquisition\n");
  const Lifeline::Watch alive = Alive();
  const CQV_GenericSensor* sensor = m_pHost->GetSensor();
  if (sensor == nullptr || sensor->Driver().EndAcquisition(0) == 0 || !alive) return false;
  m_bAcquisitionEnded = 1;
  SendClientMessage(QV_MSG_ACQUISITION_ENDED);
  return true;
}

void CQV_CmdPositioning::SetScanIndex(std::uint8_t index) {
  m_nScanIndex = index;
  m_bAcquisitionEnded = 0;
}

bool CQV_CmdPositioning::StartAcquisition() {
  m_bFirstLine = 1;
  m_bBusy = 0;
  m_LastDrawnPose.SetIdentity();
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  if (!engine.Queues().RemoveAllBuffer()) return false;
  SendClientMessageInt(QV_MSG_ACQUISITION_STARTED, engine.m_nMethod);
  return true;
}

bool CQV_CmdPositioning::StartSensorAcquisition() {
  const CQVAcquisitionEngine& engine = AcquisitionEngine();
  const bool hostPoses = engine.m_nMachineType >= CQVAcquisitionEngine::kFirstHostPoseMachineType;
  std::int32_t mode = 0;
  switch (engine.m_nMethod) {
    case 0: mode = hostPoses ? 1 : 0; break;
    case 1: mode = hostPoses ? 4 : 3; break;
    default: return false;
  }
  const CQV_GenericSensor* sensor = m_pHost->GetSensor();
  if (sensor == nullptr ||
      !sensor->BeginAcquisition(&PositioningSensorCallback, mode, m_pHost->GetFrequencyPosition() + 1, 1)) {
    std::printf("%s\n", platform::WideToUtf8(platform::LoadString(IDS_POS_GENERAL_ERROR)).c_str());
    return false;
  }
  return true;
}

bool CQV_CmdPositioning::AddIndex(const std::wstring& name, double a, double b, double c) {
  static_assert(sizeof(QV_INDEX{}.szName) == CQV_DialogAddIndex::kMaxNameBytes + 1,
                "the index dialog refuses the names the record cannot hold");
  CQVToolkitIndexTable& table = m_pHost->GetIndexTable();
  CQVToolkitIndex record = CQVToolkitIndexTable::MakeIndex(platform::WideToUtf8(name), CQV_Matrix());
  // The name as the record keeps it is the one that must be new.
  const std::wstring stored = platform::Utf8ToWide(record.index.szName);
  for (int i = 0; i < table.GetCount(); ++i) {
    if (platform::EqualsNoCase(platform::Utf8ToWide(table.GetIndexName(i)), stored)) {
      ui::Prompt(m_pWindow ? m_pWindow->GetWindow() : nullptr, IDS_POS_INDEX_EXISTS, platform::MB_OK, name);
      return false;
    }
  }
  record.index.values[0] = a;
  record.index.values[1] = b;
  record.index.values[2] = c;
  table.AddIndex(record);
  return true;
}

bool CQV_CmdPositioning::IsWindowOpen() const {
  return m_pWindow && m_pWindow->GetWindow() != nullptr && (m_pWindow->GetWindow()->isVisible() || m_bAuto != 0);
}
