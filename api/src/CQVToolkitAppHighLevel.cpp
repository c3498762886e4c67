// The high-level mode: the initialisation from the current machine file and
// calibration, and the core's own answers to its client messages.
#include "CQVToolkitApp.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AppHost.h"
#include "CDialogOptions.h"
#include "CQVAcquisitionEngine.h"
#include "CQVVM.h"
#include "CQV_ArmPlugin.h"
#include "CQV_AxisMachine.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogScanning.h"
#include "CQV_GenericArm.h"
#include "CQV_IndexMachineHead.h"
#include "ClientCallback.h"
#include "CoreStrings.h"
#include "ExportFrame.h"
#include "Files.h"
#include "HighLevelIndexMatrix.h"
#include "KnownWidget.h"
#include "LastError.h"
#include "MachineFileIo.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"

namespace {

// Longest calibration name, in characters.
constexpr std::size_t kMaxCalibrationName = 259;
// Acquisition modes of the arm: scanning synchronously, scanning freely,
// waiting in the positioning and scanning windows.
constexpr int kArmModeSynchronous = 4;
constexpr int kArmModeFree = 3;
constexpr int kArmModeWaiting = 5;
// How the high-level positioning window scans: synchronously, at 15 Hz, the
// sphere diameter of the settings, the support direction left as stored.
constexpr std::uint8_t kHighLevelScanMethod = 1;
constexpr std::uint8_t kHighLevelFrequency = 15;
constexpr std::uint8_t kSupportDirectionKept = 255;

constexpr unsigned kBoxStyle = platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST;

void ShowHighLevelBox(const std::wstring& text) { platform::ShowMessageBox(text, L"XeltoCore", kBoxStyle); }

// The last error, taken, shown with its text.
void ShowErrorBox() {
  const std::int32_t code = TakeLastErrorCode();
  const unsigned id = ErrorStringId(code);
  ShowHighLevelBox(id != 0 ? platform::LoadString(id) : platform::FormatMessage(L"Error %d", code));
}

bool FailWithBox(std::int32_t code) {
  SetLastErrorCode(code);
  ShowErrorBox();
  return false;
}

bool FailWithBox(const std::wstring& text) {
  ShowHighLevelBox(text);
  return false;
}

// A client index record: the name cut to 20 bytes, the matrix, no values.
QV_INDEX ClientIndex(const std::string& name, const CQV_Matrix& matrix) {
  return CQVToolkitIndexTable::ToClient(CQVToolkitIndexTable::MakeIndex(name, matrix));
}

// The count of the records as the open calls take it: more than a count
// holds are refused as too many.
std::uint8_t RecordCount(const std::vector<QV_INDEX>& records) {
  return static_cast<std::uint8_t>(std::min<std::size_t>(records.size(), 0xFF));
}

// The main window of the calling thread: the application's active window,
// when a QApplication runs on this thread.
QV_HWND CallingThreadMainWindow() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || application->thread() != QThread::currentThread()) return nullptr;
  return QApplication::activeWindow();
}

// The wait cursor, shown while alive when a QApplication runs on this thread.
class WaitCursor {
 public:
  WaitCursor() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    m_shown = application != nullptr && application->thread() == QThread::currentThread();
    if (m_shown) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~WaitCursor() {
    if (m_shown) QApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool m_shown = false;
};

// What the options dialog asks of the core.
CoreOptionServices OptionServices(CQVToolkitApp& app) {
  CoreOptionServices services;
  services.openDrawingParameters = [&app] { return app.OpenDrawingParametersWindow(); };
  services.lastErrorCode = [] { return TakeLastErrorCode(); };
  services.getHardwareFilter = [] { return static_cast<std::uint8_t>(GetHardwareFilter()); };
  services.setHardwareFilter = [&app](std::int32_t filter) { return app.SetHardwareFilter(filter); };
  services.getPresetAxis = [&app](double* values) { return app.GetPresetAxis(values); };
  services.setPresetAxis = [&app](const double* values) { return app.SetPresetAxis(values); };
  services.machineAxes = [] {
    CQV_AxisMachine machine;
    std::array<bool, 6> axes{};
    if (!machine.Load(L"")) return axes;
    for (int i = 0; i < 6; ++i) axes[static_cast<std::size_t>(i)] = machine.FindAxis("XYZABC"[i]) >= 0;
    return axes;
  };
  return services;
}

}  // namespace

bool CQVToolkitApp::InitializeXeltoToolkit(QV_HWND hostWindow, std::uint32_t reserved, QV_HWND highLevelWindow) {
  if (hostWindow == nullptr) hostWindow = CallingThreadMainWindow();
  if (hostWindow == nullptr) {
    SetLastErrorCode(QV_ERR_INTERNAL_ERROR);
    return false;
  }
  // The library has no main window of its own: without a high-level window
  // the core's windows open as top-level windows.
  m_hHighLevelWnd = highLevelWindow;
  m_nHighLevelReserved = reserved;
  const WaitCursor waitCursor;
  m_bHighLevelInitialised = 0;

  const std::wstring machine = GetCurrentMachine();
  if (machine.empty()) return FailWithBox(QV_ERR_BAD_INSTALLATION);
  const CQVVM description;  // clears the class-wide machine flags
  if (!CQVVM::ReadMachineFile(machine)) return FailWithBox(QV_ERR_MACHINE_FILE);
  m_bArmMode = description.IsArm() ? 1 : 0;
  m_ArmShortName = description.GetArmPluginName();

  const std::string calibration = platform::Utf8Prefix(platform::WideToUtf8(GetCurrentMire()), kMaxCalibrationName);
  char version[20] = {};
  if (!InitXELTO(hostWindow, m_bArmMode ? 10 : 1, calibration.c_str(), version, &HighLevelCallback, nullptr)) {
    ShowErrorBox();
    return false;
  }
  if (m_bArmMode ? !StartHighLevelArm() : !StartHighLevelCounters()) return false;
  m_bHighLevelInitialised = 1;
  return true;
}

bool CQVToolkitApp::StartHighLevelArm() {
  SetArmPlugin(std::make_unique<CQV_ArmPlugin>(m_ArmShortName));
  CQV_ArmPlugin& arm = *GetArmPlugin();
  const std::wstring shortName = m_ArmShortName;
  // An arm that cannot serve is not kept.
  const auto fail = [](const std::wstring& text) {
    EndArmPlugin();
    return FailWithBox(text);
  };
  if (!arm.IsValid())
    return fail(platform::FormatMessage(L"Error : unable to load the library. QV%s.so not found.", shortName));
  std::uint16_t duration = 0;
  if (!arm.GetTriggerDuration(duration))
    return fail(L"Error : unable to get the trigger duration from the arm DLL.");
  SetExternalTriggerDuration(duration);
  arm.BeginArm();
  if (!arm.IsConnected()) return fail(L"Error : unable to initialize the arm. Check the connection");
  return true;
}

bool CQVToolkitApp::StartHighLevelCounters() {
  if (!PrepareSensor(true)) return false;
  if (!CheckFeature("HasCounter")) return false;
  CQV_AxisMachine& machine = CounterMachine();
  if (!machine.Load(L"")) return FailWithBox(QV_ERR_MACHINE_FILE);
  m_bMachineInitialised = m_VS->Driver().COUNTER_INITIALISE(&machine.GetDriverParameters()) != 0 ? 1 : 0;
  if (!m_bMachineInitialised) {
    std::fputs("Echec de m_VS->COUNTER_INITIALISE\n", stdout);
    return FailWithBox(QV_ERR_MACHINE_UNINITIALIZED);
  }
  return true;
}

bool CQVToolkitApp::CheckHighLevelInitialised() const {
  if (m_bHighLevelInitialised) return true;
  SetLastErrorCode(QV_ERR_NOT_INITIALIZED);
  return false;
}

void CQVToolkitApp::PlaceInHighLevelWindow(QV_HWND window) const {
  QWidget* widget = ui::KnownWidget(window);
  if (widget == nullptr) return;
  if (QWidget* parent = ui::KnownWidget(m_hHighLevelWnd))
    widget->setParent(parent, widget->windowFlags() & ~Qt::WindowType_Mask);
  widget->show();
}

void CQVToolkitApp::HighLevelVideoSetup() {
  if (!CheckHighLevelInitialised()) return;
  QV_HWND window = nullptr;
  if (OpenVideoSettingWindow(0, &window)) PlaceInHighLevelWindow(window);
  else ShowErrorBox();
}

void CQVToolkitApp::HighLevelPositioning() {
  if (!CheckHighLevelInitialised()) return;
  std::vector<QV_INDEX> records;
  if (!HighLevelIndexRecords(records)) return;
  if (!OpenPositioningWindow(m_hHighLevelWnd, kHighLevelScanMethod, records.data(), RecordCount(records), true,
                             nullptr, kHighLevelFrequency, 0.0, false, false, false, kSupportDirectionKept))
    ShowErrorBox();
}

void CQVToolkitApp::HighLevelScan(QVHL_SCAN_FINISHED_CALLBACK callback) {
  if (!CheckHighLevelInitialised()) return;
  m_pScanFinished = callback;
  // The lines of this scan are moved by the matrix of the index it
  // digitises, none before its end: no matrix of an earlier scan is kept.
  HighLevelIndexMatrix() = CQV_Matrix();
  std::vector<QV_INDEX> records;
  if (!HighLevelIndexRecords(records)) return;
  QV_HWND window = nullptr;
  if (!OpenScanWindow(records.data(), RecordCount(records), 0, &window)) {
    ShowErrorBox();
    return;
  }
  // A window closed while it opened (its Stop ran and hid it) stays hidden.
  const CQV_DialogScanning* scanning = m_pCmdScan != nullptr ? m_pCmdScan->GetScanningWindow() : nullptr;
  if (scanning != nullptr && !scanning->IsStopped()) PlaceInHighLevelWindow(window);
}

bool CQVToolkitApp::HighLevelIndexRecords(std::vector<QV_INDEX>& records) {
  records.clear();
  if (m_bArmMode) {
    if (const CQV_ArmPlugin* arm = GetArmPlugin()) arm->BeginAcquisition(kArmModeWaiting);
    const CQV_GenericArm description(m_ArmShortName);  // reads the arm machine file's positioning
    records.push_back(ClientIndex("Arm", CQVVM::GetArmPositioningMatrix()));
    return true;
  }
  // Without a head file the machine has the one index of its own. A head file
  // that is present but does not read gives none: a stand-in index would
  // place scans in the wrong frame, and its positioning could not be stored.
  const std::wstring headName = GetCurrentHead();
  CQV_IndexMachineHead head;
  if (!headName.empty() && !head.LoadCurrentHead(headName) && platform::FileExists(HardwareFilePath(headName)))
    return FailWithBox(QV_ERR_MACHINE_FILE);
  for (const CQV_IndexMachine& index : head.m_indexes) {
    QV_INDEX record = ClientIndex(platform::WideToUtf8(index.m_name), index.GetUsedMatrix());
    std::memcpy(record.values, index.m_values, sizeof record.values);
    records.push_back(record);
  }
  if (records.empty()) records.push_back(ClientIndex("Index", CQV_Matrix()));
  return true;
}

void CQVToolkitApp::HighLevelOptions(std::int32_t reinitialise) {
  if (!CheckHighLevelInitialised()) return;
  const std::wstring calibration = GetCurrentMire();
  const std::wstring machine = GetCurrentMachine();
  platform::EnsureApplication();
  const CoreOptionServices services = OptionServices(*this);
  CDialogOptions(services, ui::KnownWidget(m_hHighLevelWnd)).DoModal();
  if (reinitialise == 0 || (GetCurrentMire() == calibration && GetCurrentMachine() == machine)) return;
  EndXELTO(0);
  InitializeXeltoToolkit(m_hHostWnd, m_nHighLevelReserved, m_hHighLevelWnd);
}

void CQVToolkitApp::HighLevelCallback(std::uint32_t code, void* data, std::uint32_t size) {
  std::int32_t value = 0;
  if (data != nullptr && size == sizeof value) std::memcpy(&value, data, sizeof value);
  ExportFrameVoid("HighLevelCallback", [&](CQVToolkitApp& app) { app.OnHighLevelMessage(code, value); });
}

void CQVToolkitApp::OnHighLevelMessage(std::uint32_t code, std::int32_t value) {
  CQV_ArmPlugin* arm = m_bArmMode ? GetArmPlugin() : nullptr;
  switch (code) {
    case QV_MSG_POSITIONING_RESULT:
      StorePositioningResult();
      return;
    case QV_MSG_ACQUISITION_STARTED:
      if (arm != nullptr && !StartArmScan(*arm, value == 1 ? kArmModeSynchronous : kArmModeFree)) return;
      // The positioning window waits for the host to start the stream, on
      // every machine.
      StartScannerAcquisitionInPositioning();
      return;
    case QV_MSG_ACQUISITION_ENDED:
      ++m_nArmScanEnds;
      if (arm != nullptr) {
        // The arm's call lets the host run: it may end the core, and the
        // arm's binding with it.
        const Lifeline::Watch alive = arm->Alive();
        arm->EndAcquisition();
        if (alive) arm->BeginAcquisition(kArmModeWaiting);
      }
      return;
    case QV_MSG_DIGITIZATION_ENDED:
      if (!m_bArmMode) TakeDigitizedIndex(value);
      else if (arm != nullptr) arm->EndAcquisition();
      return;
    case QV_MSG_POSE_NEEDED:
      if (arm != nullptr) OnArmPoseWanted();
      return;
    case QV_MSG_SCAN_STOPPED:
      if (value != 0 && m_pScanFinished != nullptr) m_pScanFinished(value);
      return;
    case QV_MSG_SCAN_FREQUENCY:
      if (arm != nullptr) arm->SetParameter("AcquisitionFrequency", &value);
      return;
    default:
      return;
  }
}

bool CQVToolkitApp::StartArmScan(const CQV_ArmPlugin& arm, int mode) {
  // The arm's call lets the host run: it may end the core (and the arm's
  // binding with it), or pause or close the window, whose acquisition then
  // ended (message 13) before it began.
  const Lifeline::Watch alive = arm.Alive();
  const std::uint32_t ends = m_nArmScanEnds;
  arm.EndAcquisition();
  if (!alive || m_nArmScanEnds != ends) return false;
  arm.BeginAcquisition(mode);
  return true;
}

void CQVToolkitApp::OnArmPoseWanted() {
  const CQV_ArmPlugin& arm = *GetArmPlugin();
  double pose[16] = {};
  ArmButtons buttons;
  const int result = arm.GetTriggeredPosition(pose, buttons);
  if (result != QV_ARM_POSE_DELIVERED && result != QV_ARM_NO_POSE) {
    EndAcquisition();
    return;
  }
  if (buttons.IsPressed()) {
    EndAcquisition();
    return;
  }
  if (result == QV_ARM_POSE_DELIVERED) AcquisitionEngine().SetMachinePosition(CQV_Matrix(pose), 0);
  else AcquisitionEngine().SetNoMachinePositionAvailable();
}

void CQVToolkitApp::StorePositioningResult() {
  // Only the indexes positioned in the window have a result: one closed
  // without saving changes nothing.
  const auto positioned = [this](std::size_t i, CQV_Matrix& matrix) {
    CQVToolkitIndex record{};
    if (i > 0xFF || !m_IndexTable.GetIndex(static_cast<int>(i), record) || !record.bPositioned) return false;
    matrix = CQV_Matrix(record.index.matrix);
    return true;
  };
  CQV_Matrix matrix;
  if (m_bArmMode) {
    if (!positioned(0, matrix)) return;
    CQV_GenericArm arm(m_ArmShortName);
    CQVVM::SetArmPositioning(matrix);
    arm.SaveToFile(L"");
    return;
  }
  CQV_IndexMachineHead head;
  if (!head.LoadCurrentHead(L"")) return;
  bool changed = false;
  for (std::size_t i = 0; i < head.m_indexes.size(); ++i) {
    if (!positioned(i, matrix)) continue;
    head.m_indexes[i].m_matrix = matrix;
    head.m_indexes[i].m_matrixValid = 1;  // a positioned index is used with its matrix
    changed = true;
  }
  if (changed) head.SaveHead(L"");
}

void CQVToolkitApp::TakeDigitizedIndex(std::int32_t position) {
  CQV_IndexMachineHead head;
  if (!head.LoadCurrentHead(L"")) return;
  if (position >= 0 && static_cast<std::size_t>(position) < head.m_indexes.size())
    HighLevelIndexMatrix() = head.m_indexes[static_cast<std::size_t>(position)].GetUsedMatrix();
}
