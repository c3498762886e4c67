/*
 * Implements the simulated arm without hardware: each call prints a trace line to standard output
 * and answers from a few members. BeginArm and PropertiesWindow reload the trigger duration and
 * line delay from the ini file through SimuSettings, and only an accepted properties dialog writes
 * them back. GetTriggeredPosition, which GetCurrentPosition also serves, advances the pose members
 * on every call, so a pose depends on how many were requested before it. The trigger count is
 * reset by BeginAcquisition and ClearTriggers, raised by AddTrigger and read back as NbTriggers.
 */
#include "CQVSimulArmApp.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "AppHost.h"
#include "CQV_DialogProperties.h"
#include "CQV_Matrix.h"
#include "DynamicLibrary.h"
#include "SimuSettings.h"

namespace {

// Pi / 180, the factor applied to the three pose angles after each pose is built.
constexpr double kDegreeToRadian = 0.017453292519943295;

// Copies the value's bytes into the caller's buffer, which must hold at least sizeof(T) bytes; it
// answers true so that GetParameter can return it directly.
template <typename T>
bool WriteValue(void* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return true;
}

// Exact, case-sensitive match on the five mode names that GetParameter answers with a single byte
// 1.
bool IsModeSupportedName(std::string_view name) {
  return name == "AsynchronousModeSupported" || name == "ContinuousModeSupported" ||
         name == "SynchronousModeSupported" || name == "OneShootModeSupported" ||
         name == "CurrentPositionModeSupported";
}

}  // namespace

CQVSimulArmApp::CQVSimulArmApp(std::string iniFilePath) : m_strIniFilePath(std::move(iniFilePath)) {
  std::printf("CQVSimulArmApp::CQVSimulArmApp\n");
}

CQVSimulArmApp::~CQVSimulArmApp() { std::printf("CQVSimulArmApp::~CQVSimulArmApp\n"); }

bool CQVSimulArmApp::InitInstance() {
  std::printf("CQVSimulArmApp::InitInstance\n");
  return true;
}

int CQVSimulArmApp::ExitInstance() {
  std::printf("CQVSimulArmApp::ExitInstance\n");
  return 0;
}

bool CQVSimulArmApp::IsConnected() {
  std::printf("CQVSimulArmApp::IsConnected\n");
  return m_bConnected;
}

int CQVSimulArmApp::BeginArm() {
  std::printf("\t\t--- CQVSimulArmApp::BeginArm ---\n");
  m_bConnected = true;
  // Reloading here means values edited in the ini file while the arm was ended take effect on the
  // next connect.
  LoadSettings();
  return 1;
}

int CQVSimulArmApp::EndArm() {
  std::printf("\t\t--- CQVSimulArmApp::EndArm ---\n");
  m_bConnected = false;
  return 1;
}

int CQVSimulArmApp::BeginAcquisition(int mode) {
  std::printf("\t\t--- CQVSimulArmApp::BeginAcquisition   Mode = %d ---\n", mode);
  m_nTriggerCount = 0;
  // The count is cleared before the mode check, so a rejected mode such as 0 or 6 still loses the
  // triggers counted so far.
  if (mode < 1 || mode > 5) return -10;
  m_nAcquisitionMode = mode;
  return 1;
}

int CQVSimulArmApp::GetAcquisitionMode() { return m_nAcquisitionMode; }

int CQVSimulArmApp::EndAcquisition() {
  std::printf("\t\t--- CQVSimulArmApp::EndAcquisition ---\n");
  return 1;
}

int CQVSimulArmApp::GetCurrentPosition(double pose[16], std::uint8_t* buttons) {
  std::printf("CQVSimulArmApp::GetCurrentPosition\n");
  return GetTriggeredPosition(pose, buttons);
}

int CQVSimulArmApp::GetTriggeredPosition(double pose[16], std::uint8_t* buttons) {
  std::printf("CQVSimulArmApp::GetTriggeredPosition\n");
  if (!pose) return 0;
  // The delay comes from the ini file or the dialog and may be any int; zero or a negative value
  // skips the wait.
  if (m_nLineDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_nLineDelay));
  m_X += 1.0;
  m_Y += 2.0;
  m_Z += 1.0;
  m_A += 1.0;
  m_B += 2.0;
  m_C += 1.0;
  if (buttons) {
    // Three bytes are written, one per m_buttonFlags entry, so a non-null buffer must hold three.
    for (int i = 0; i < 3; ++i) buttons[i] = m_buttonFlags[i] != 0 ? 1 : 0;
  }
  // The grown values are taken as degrees, and kept in radians from now on.
  const CQV_Matrix matrix(m_X, m_Y, m_Z, m_A, m_B, m_C);
  // The angles are converted only after the matrix is built, so each call adds 1, 2, 1 to values
  // already in radians: the first pose uses A = 1, then A becomes 0.01745, and the second pose
  // uses A = 1.01745.
  m_A *= kDegreeToRadian;
  m_B *= kDegreeToRadian;
  m_C *= kDegreeToRadian;
  // All 16 matrix elements are copied, so the caller's buffer must hold 16 doubles.
  std::memcpy(pose, matrix.GetElements(), 16 * sizeof(double));
  return 1;
}

int CQVSimulArmApp::GetButtonState(std::uint8_t*) {
  std::printf("CQVSimulArmApp::GetButtonState\n");
  return -1;
}

bool CQVSimulArmApp::GetParameter(const char* name, void* value) {
  std::printf("CQVSimulArmApp::GetParameter(%s)\n", name ? name : "");
  if (!name || !value) return false;
  const std::string_view parameter(name);
  if (parameter == "EdgeType") return WriteValue(value, std::int32_t{1});
  if (parameter == "NbButtons") return WriteValue(value, std::int32_t{3});
  // m_nTriggerDuration is uint16_t, so only two bytes are written here, while the int parameters
  // write four.
  if (parameter == "TriggerDuration") return WriteValue(value, m_nTriggerDuration);
  if (parameter == "NbTriggers") return WriteValue(value, std::int32_t{m_nTriggerCount});
  if (IsModeSupportedName(parameter)) return WriteValue(value, std::uint8_t{1});
  return false;
}

bool CQVSimulArmApp::SetParameter(const char* name, const void*) {
  std::printf("CQVSimulArmApp::SetParameter\n");
  if (!name) return false;
  const std::string_view parameter(name);
  if (parameter == "AddTrigger") ++m_nTriggerCount;
  if (parameter == "ClearTriggers") m_nTriggerCount = 0;
  // Every name answers false, including the Probe record that ProbeCalibration offers.
  return false;
}

bool CQVSimulArmApp::HasPropertiesWindow() { return true; }

int CQVSimulArmApp::PropertiesWindow(void* parentWindow) {
  // Loading first makes the dialog open with the values on disk rather than those held in memory.
  LoadSettings();
  platform::EnsureApplication();
  // The host may destroy its window while the dialog runs, and the dialog,
  // its child, with it: that is no OK.
  const QPointer<CQV_DialogProperties> dialog =
      new CQV_DialogProperties(static_cast<QWidget*>(parentWindow), m_nTriggerDuration, m_nLineDelay);
  // isNull is checked after exec returns: if the host destroyed the dialog, the QPointer is null
  // and the call counts as cancelled.
  const bool accepted = dialog->exec() == QDialog::Accepted && !dialog.isNull();
  if (accepted) {
    // Only the low 16 bits are kept: 70000 typed in the dialog is stored as 4464.
    m_nTriggerDuration = static_cast<std::uint16_t>(dialog->GetTriggerDuration());
    m_nLineDelay = dialog->GetLineDelay();
  }
  // When the dialog is already gone, data() is null and the delete does nothing.
  delete dialog.data();
  // Cancel returns before SaveSettings, so the ini file keeps its contents.
  if (!accepted) return 2;
  SaveSettings();
  return 1;
}

// Both members are replaced by what the file yields, so values that DecimalValue cannot read
// become 0 and override the 120 µs default.
void CQVSimulArmApp::LoadSettings() {
  const SimuSettings settings = SimuSettings::Load(m_strIniFilePath);
  m_nTriggerDuration = settings.triggerDuration;
  m_nLineDelay = settings.lineDelay;
}

bool CQVSimulArmApp::SaveSettings() const {
  return SimuSettings{m_nTriggerDuration, m_nLineDelay}.Save(m_strIniFilePath);
}

// When the module path is unknown, a bare relative name is used, which resolves against the
// current directory.
std::string CQVSimulArmApp::GetIniFilePath() {
  const std::filesystem::path module = platform::CurrentModulePath();
  if (module.empty()) return "QVSimu.ini";
  return (module.parent_path() / "QVSimu.ini").string();
}
