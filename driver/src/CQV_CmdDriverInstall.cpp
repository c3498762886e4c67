// The installation of the machine-driver program on the control unit.
//
// The unit's loop script runs "C:\EXEC2.BAT" each time the unit program
// ends, so the installation restarts the unit through that file: first with
// the program and the argument "D" (the program on the unit takes itself out
// of the way), then, once the program and its parameter files are on the
// unit, with the program alone. The start file only ever names a program
// that is already on the unit, so that a cancelled installation leaves the
// unit with a start file it can run.
#include "CQV_CmdDriver.h"

#include "BootScripts.h"
#include "CQVTDVApp.h"
#include "CQV_Ecu.h"
#include "Clock.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "Files.h"
#include "MachineDriverStrings.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view kSupportedDrivers[] = {"CN400 C400_05", "M4005_01"};
constexpr std::wstring_view kStartFileOnUnit = L"C:\\EXEC2.BAT";
// Progress count after a No to message 723: the steps of the upload are
// skipped.
constexpr int kProgressWithoutUpload = 5;

// Delivers every message and event waiting, so that the windows stay alive.
void DispatchPendingMessages() {
  platform::MessagePump& pump = platform::MessagePump::Instance();
  pump.Run(0, [&pump] { return pump.Pending() == 0; });
}

// The record's driver path (Windows-1252, zero-terminated within its field).
std::wstring DriverPathOf(const CounterMachineRecord& record) {
  const std::size_t length = strnlen(record.driverPath, sizeof record.driverPath);
  return platform::Cp1252ToWide(std::string_view(record.driverPath, length));
}

// The regular files of the folder with that extension (without regard to
// case), sorted by name.
std::vector<std::filesystem::path> FilesWithExtension(const std::filesystem::path& folder, std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) && platform::EqualsNoCaseAscii(it->path().extension().string(), extension))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.filename() < b.filename(); });
  return files;
}

std::wstring OnUnit(const std::filesystem::path& file) {
  return L"C:\\" + platform::Utf8ToWide(file.filename().string());
}

bool IsSupportedDriver(const std::string& name) {
  return std::find(std::begin(kSupportedDrivers), std::end(kSupportedDrivers), name) != std::end(kSupportedDrivers);
}

}  // namespace

bool CQV_CmdDriver::InstallDriver(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset) {
  if (!m_app.IsConnected()) {
    // The installation needs the unit: nothing is done without it.
    EcuTrace(L"CQV_CmdDriver::InstallDriver sans connexion avec l'ECU\n");
    return false;
  }
  m_nProgress = 0;
  m_nInstallation = m_app.GetInstallationNumber();
  m_pDialog = new CQV_DialogInitMachine(kInstallationSteps, m_app.GetMainWindow());
  if (!m_pDialog->Start()) delete m_pDialog.data();
  if (m_app.IsVideoSetupVisible()) m_app.StopContinuousAcquisition(true, true);

  m_bConnectionTaken = true;
  bool installedNow = true;
  if (Connection() != nullptr) Connection()->DriverIdentify();
  if (CQV_Ecu* ecu = Connection(); ecu != nullptr && ecu->Machine().GetReplyFlag()) {
    const std::wstring name = platform::Cp1252ToWide(ecu->Machine().GetDriverName());
    const int answer = m_app.DoMessageBox(
        platform::FormatMessage(platform::LoadString(IDS_DRIVER_ALREADY_INSTALLED), name),
        platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    DispatchPendingMessages();
    if (answer != platform::IDYES) {
      m_nProgress = kProgressWithoutUpload;
      installedNow = false;
    }
  }
  if (installedNow && !UploadDriver(record)) return false;

  if (CQV_Ecu* ecu = Connection()) ecu->DriverIdentify();
  Progress();
  const std::string name = Connection() != nullptr ? Connection()->Machine().GetDriverName() : std::string();
  if (!IsSupportedDriver(name)) {
    EcuTrace(L"Pilote machine non reconnu : %s\n", platform::Cp1252ToWide(name));
    return Fail(0);
  }
  return SetUpDriver(record, preset, installedNow);
}

// Steps 4 to 6: the program, its parameter files and the two restarts.
bool CQV_CmdDriver::UploadDriver(const CounterMachineRecord& record) {
  m_driverPath = DriverPathOf(record);
  if (m_driverPath.empty()) return Fail(IDS_DRIVER_FOLDER_UNDEFINED, GetCurrentMachine());
  const std::wstring hardware = GetHardWarePath();
  const std::optional<std::string> folder =
      platform::ResolveNoCase(GetHardwareFolder(), platform::WideToUtf8(m_driverPath));
  m_driverFolder = folder.value_or(std::string());

  std::vector<std::filesystem::path> programs;
  for (const std::filesystem::path& file : FilesWithExtension(m_driverFolder, ".exe")) {
    // The name goes into the unit's start file: only a plain program name may.
    if (IsPlainProgramName(platform::Utf8ToWide(file.filename().string())))
      programs.push_back(file);
    else
      EcuTrace(L"Nom de programme refusé : %s\n", platform::Utf8ToWide(file.filename().string()));
  }
  if (programs.empty()) return Fail(IDS_DRIVER_NOT_FOUND, hardware, m_driverPath);
  if (programs.size() > 1) {
    m_app.DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_SEVERAL_DRIVERS), hardware, m_driverPath),
                       platform::MB_OK | platform::MB_ICONWARNING);
  }
  const std::filesystem::path program = programs.back();
  const std::string programName = program.filename().string();
  Progress();

  if (!UploadProgram(program) || !UploadStartFile(programName, true)) return Fail(IDS_DRIVER_INSTALLATION_ERROR);
  Progress();
  if (!Reconnect()) return false;
  UploadProgram(program);
  Progress();

  const std::vector<std::filesystem::path> parameters = FilesWithExtension(m_driverFolder, ".par");
  if (parameters.empty()) return Fail(IDS_DRIVER_PARAMETERS_NOT_FOUND, hardware, m_driverPath);
  for (const std::filesystem::path& file : parameters) {
    if (CQV_Ecu* ecu = Connection()) ecu->UploadFile(file.string(), OnUnit(file));
    platform::SleepMilliseconds(kAfterUploadMs);
    Progress();
  }
  UploadStartFile(programName, false);
  Progress();
  return Reconnect();
}

bool CQV_CmdDriver::UploadProgram(const std::filesystem::path& program) {
  CQV_Ecu* ecu = Connection();
  const bool uploaded = ecu != nullptr && ecu->UploadFile(program.string(), OnUnit(program));
  platform::SleepMilliseconds(kAfterUploadMs);
  return uploaded;
}

// "C:\<program> D" or "C:\<program>", one line with its CR LF.
bool CQV_CmdDriver::UploadStartFile(const std::string& programName, bool installForm) {
  const std::string line = "C:\\" + programName + (installForm ? " D" : "") + "\r\n";
  CQV_Ecu* ecu = Connection();
  return ecu != nullptr && ecu->UploadBuffer(line.data(), line.size(), kStartFileOnUnit);
}

bool CQV_CmdDriver::Reconnect() {
  m_app.SetSensorStateWhenClose(0);
  m_app.EndSensor();
  platform::SleepMilliseconds(kRestartWaitMs);
  while (!CutShort()) {
    const bool connected = m_app.BeginSensorAgain() && m_app.IsConnected();
    // The start waits for the unit: the core may have ended meanwhile.
    if (CutShort()) break;
    if (connected) {
      m_app.SetSensorStateWhenClose(0);
      return true;
    }
    if (!m_app.ShowCannotConnect()) break;
  }
  CloseWindow();
  if (m_app.IsVideoSetupVisible()) m_app.CloseVideoSetup();
  return false;
}

// Step 8: parameters, detection, speeds, modes and preset.
bool CQV_CmdDriver::SetUpDriver(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset, bool installedNow) {
  ui::WaitCursor wait;
  if (CQV_Ecu* ecu = Connection()) ecu->SetMachineParameters(record);
  Progress();
  if (CQV_Ecu* ecu = Connection()) ecu->DriverInitParams();
  Progress();
  if (CQV_Ecu* ecu = Connection()) ecu->DriverDetectDriver();
  Progress();
  if (!m_pDialog) {
    // The user closed the window meanwhile.
    m_app.RestartVideoStream();
    return false;
  }
  CQV_Ecu* ecu = Connection();
  if (ecu == nullptr || !ecu->Machine().GetReplyFlag()) return Fail(IDS_DRIVER_INSTALLATION_ERROR);
  m_pDialog->ShowBitmap(CQV_DialogInitMachine::kDriverFoundBitmap);
  SetSpeeds(record);
  if (!PresetPositions(preset, installedNow)) return Fail(IDS_DRIVER_INSTALLATION_ERROR);
  for (std::uint8_t which : {0, 1}) {
    if (CQV_Ecu* unit = Connection()) unit->DriverSetModes(which, 1);
  }
  CloseWindow();
  m_app.RestartVideoStream();
  return true;
}

void CQV_CmdDriver::SetSpeeds(const CounterMachineRecord& record) {
  for (int slot = 0; slot < CounterMachineRecord::kSlots; ++slot) {
    if (record.inUse[slot] == 0 || record.counterMode[slot] != 1) continue;
    if (CQV_Ecu* ecu = Connection()) ecu->DriverSetSpeed(slot, record.axisSpeed[slot]);
    Progress();
  }
}

// A driver that kept its positions (the detection's second flag) is preset
// to zero in mode 2; one installed now is preset from the host's preset
// function in mode 1; one the user chose to keep is left as it is.
bool CQV_CmdDriver::PresetPositions(QV_PRESET_FUNCTION preset, bool installedNow) {
  CQV_Ecu* ecu = Connection();
  if (ecu == nullptr) return false;
  const bool keptPositions = ecu->Machine().GetSecondFlag();
  if (!keptPositions && !installedNow) return true;
  if (!keptPositions && preset == nullptr) {
    // The positions of a new driver need the host's preset: none is made up.
    EcuTrace(L"CQV_CmdDriver : pas de fonction de preset\n");
    return false;
  }
  for (std::uint8_t which : {0, 1}) {
    if (CQV_Ecu* unit = Connection()) unit->DriverSetModes(which, 0);
  }
  std::array<double, CQV_EcuMachine::kSlotCount> positions{};
  if (!keptPositions) {
    if (CQV_Ecu* unit = Connection()) unit->DriverCopyPositions();
    if (Connection() == nullptr) return false;
    const std::array<double, CQV_EcuMachine::kSlotCount> current = Connection()->Machine().GetPositions();
    preset(current.data(), positions.data());
  }
  CQV_Ecu* unit = Connection();
  return unit != nullptr && unit->DriverPresetPositions(keptPositions ? 2 : 1, positions);
}

void CQV_CmdDriver::Progress() {
  ++m_nProgress;
  if (m_pDialog) m_pDialog->SetPosition(m_nProgress);
  DispatchPendingMessages();
}

void CQV_CmdDriver::CloseWindow() {
  if (m_pDialog) m_pDialog->DestroyWindow();
  m_pDialog = nullptr;
}

bool CQV_CmdDriver::CutShort() const {
  return !m_app.IsInstalled() || m_app.GetInstallationNumber() != m_nInstallation;
}

bool CQV_CmdDriver::Fail(unsigned messageId, const std::wstring& argument1, const std::wstring& argument2) {
  CloseWindow();
  // An installation the core's end cut short failed, but not for the
  // reason of the message.
  if (messageId != 0 && !CutShort()) {
    const unsigned icon =
        messageId == IDS_DRIVER_INSTALLATION_ERROR ? platform::MB_ICONINFORMATION : platform::MB_ICONWARNING;
    m_app.DoMessageBox(platform::FormatMessage(platform::LoadString(messageId), argument1, argument2),
                       platform::MB_OK | icon);
  }
  m_app.RestartVideoStream();
  return false;
}
