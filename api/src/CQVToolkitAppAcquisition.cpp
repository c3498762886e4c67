// The acquisition calls of the application object: set-up, start and stop of
// the line stream, conversion of the queued lines and the index table.
#include "CQVToolkitApp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "CQVAcquisitionEngine.h"
#include "CQV_CmdPositioning.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogScanning.h"
#include "LastError.h"
#include "Text.h"

namespace {

// The supported rates in Hz. A rate's position in this array is stored as m_nFrequencyPosition,
// and the driver receives position + 1; for example, 30 Hz is at position 2 and goes out as 3.
constexpr std::array<std::uint8_t, 8> kFrequencies = {60, 45, 30, 20, 15, 10, 5, 2};
// The accepted decimation range is 1 to 500; both 0 and 501 are refused.
constexpr std::uint32_t kMaxDecimation = 500;

void TraceAcquisitionSetup(std::uint8_t method, std::uint8_t frequency, float pitch, const double matrix[16],
                           std::uint32_t decimation) {
  std::string text = "QV_InitAcquisition\n\tMethod=" + platform::FormatInt(method) +
                     " Frequency=" + platform::FormatInt(frequency) +
                     " step=" + platform::FormatDouble(pitch, 6, 'f') +
                     " decimation=" + platform::FormatInt(decimation) + "\n\tPositioningMatrix :\n";
  // A null matrix prints only the header. Each printed row r reads matrix[r], matrix[4+r],
  // matrix[8+r] and matrix[12+r], so the array is read column by column.
  for (int row = 0; matrix != nullptr && row < 4; ++row) {
    text += "\t\t";
    for (int column = 0; column < 4; ++column)
      text += platform::FormatDouble(matrix[4 * column + row], 6, 'f') + (column < 3 ? " " : "\n");
  }
  std::fputs(text.c_str(), stdout);
}

// The driver's acquisition mode for a method and a machine type; -1 for a
// method the scanner does not stream.
std::int32_t DriverMode(std::int32_t method, std::int32_t machineType) {
  // Machine types at or above kFirstHostPoseMachineType take their poses from the host. Method 0
  // gives mode 1 there and 0 otherwise, method 1 gives 4 or 3, and method 4 always gives 5.
  const bool hostPoses = machineType >= CQVAcquisitionEngine::kFirstHostPoseMachineType;
  switch (method) {
    case 0: return hostPoses ? 1 : 0;
    case 1: return hostPoses ? 4 : 3;
    case 4: return 5;
    default: return -1;
  }
}

}  // namespace

bool CQVToolkitApp::CheckFrequency(std::uint8_t frequency) {
  const auto found = std::find(kFrequencies.begin(), kFrequencies.end(), frequency);
  if (found == kFrequencies.end()) {
    std::printf("Frequence non disponible (%u)\n", unsigned{frequency});
    SetLastErrorCode(QV_ERR_FREQUENCY_OVER_RANGE);
    return false;
  }
  // The index of the first match is stored; an unknown rate leaves the previous position
  // unchanged.
  m_nFrequencyPosition = static_cast<std::int32_t>(found - kFrequencies.begin());
  return true;
}

bool CQVToolkitApp::InitAcquisition(std::uint8_t method, std::uint8_t frequency, float pitch,
                                    const double positioningMatrix[16], std::uint32_t decimation) {
  TraceAcquisitionSetup(method, frequency, pitch, positioningMatrix, decimation);
  // The flag is cleared first so that any failed check below leaves the acquisition uninitialised,
  // and BeginAcquisition then refuses it.
  m_bAcquisitionInitialised = 0;
  // Only method 0 checks the rate. Methods 1 and 4 keep the position from the last accepted rate.
  if (method == 0 && !CheckFrequency(frequency))
    return FailWith(QV_ERR_FREQUENCY_OVER_RANGE, "QV_InitAcquisition failed, bad frequency\n");
  if (method != 0 && method != 1 && method != 4)
    return FailWith(QV_ERR_METHOD_OVER_RANGE, "QV_InitAcquisition failed, QV_ERR_METHOD_OVER_RANGE\n");
  if (positioningMatrix == nullptr)
    return FailWith(QV_ERR_INVALID_POSITIONING_MATRIX, "QV_InitAcquisition failed, QV_ERR_INVALID_POSITIONING_MATRIX\n");
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  // Machine types 1 and 2 need a successful machine initialisation first.
  if ((engine.m_nMachineType == 1 || engine.m_nMachineType == 2) && !m_bMachineInitialised)
    return FailWith(QV_ERR_MACHINE_UNINITIALIZED, "QV_InitAcquisition failed, QV_ERR_MACHINE_UNINITIALIZED\n");
  if (decimation == 0 || decimation > kMaxDecimation)
    return FailWith(QV_ERR_DECIMATION_OVER_RANGE, "QV_InitAcquisition failed, QV_ERR_DECIMATION_OVER_RANGE\n");
  // With presence checking, an absent sensor fails here, and PrepareSensor's own error code stays
  // set.
  if (!PrepareSensor(true)) {
    std::fputs("QV_InitAcquisition failed, Connect failed\n", stdout);
    return false;
  }
  engine.m_nMethod = method;
  engine.m_nDecimation = decimation;
  engine.ResetPitchFilter(double{pitch});
  // The positioning matrix becomes the one record, named "myIndex", given to the table. Its first
  // matrix is what GetXYZLaserLine converts with.
  const CQVToolkitIndex index = CQVToolkitIndexTable::MakeIndex("myIndex", CQV_Matrix(positioningMatrix));
  m_IndexTable.SetIndexExt(&index, 1);
  m_bAcquisitionInitialised = 1;
  return true;
}

bool CQVToolkitApp::BeginAcquisition() {
  // The preset question comes before either window takes over. It applies to machine types below
  // the host-pose range whose driver reports HasCounter.
  if (m_VS != nullptr && AcquisitionEngine().m_nMachineType < CQVAcquisitionEngine::kFirstHostPoseMachineType &&
      m_VS->IsSupported("HasCounter"))
    AskCounterPresets(m_hHighLevelWnd);
  // An open positioning window runs its own acquisition: its Scan.
  if (IsPositioningWindowOpened()) {
    m_pCmdPositioning->Play();
    return true;
  }
  // A shown scanning window records once its Record click, posted, comes
  // round: a host may call this inside the window's own messages.
  if (IsScanningWindowVisible()) {
    m_pCmdScan->Play();
    return true;
  }
  // These checks apply only to the stream started directly, not to the windows above.
  if (!m_bAcquisitionInitialised) return FailWith(QV_ERR_SCAN_NOT_INITIALIZED, nullptr);
  if (m_bAcquisitionRunning) return FailWith(QV_ERR_SCAN_IN_PROGRESS, nullptr);
  // The user switch-off is checked only when the driver provides that function.
  if (m_VS != nullptr && m_VS->Driver().SensorSwitchOffByUser != nullptr && m_VS->Driver().SensorSwitchOffByUser() != 0)
    return FailWith(QV_ERR_SCANNER_SWITCHED_OFF, nullptr);
  if (!PrepareSensor(true)) return false;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  if (driver.BeginDigitization(&fn_error, 0, 0) == 0)
    return FailWith(QV_ERR_ECU_CONNECTION, "<CQVToolkitApp::BeginAcquisition> échec initialisation capteur.\n");
  // Calibration is required only for drivers that provide BeginCalibration.
  if (driver.BeginCalibration != nullptr && driver.CalibrationIsDone() == 0)
    return FailWith(QV_ERR_NO_SENSOR_CALIBRATION, nullptr);
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  // Lines queued before this start are dropped; if that fails, the call returns false without
  // setting an error code.
  if (!engine.Queues().RemoveAllBuffer()) return false;
  // The queues are marked not busy before the driver can start delivering lines through
  // CallbackSensor.
  engine.Queues().SetBusy(false);
  const std::int32_t mode = DriverMode(engine.m_nMethod, engine.m_nMachineType);
  // An unmapped method fails with not-implemented even though the sensor is already digitising.
  if (mode < 0) {
    std::printf("Scan method %d non supported by scanner\n", static_cast<int>(engine.m_nMethod));
    return FailWith(QV_ERR_NOT_IMPLEMENTED, nullptr);
  }
  // The driver numbers rates from 1: 60 Hz, at position 0, is sent as 1.
  if (!m_VS->BeginAcquisition(&CallbackSensor, mode, m_nFrequencyPosition + 1,
                              static_cast<std::int32_t>(engine.m_nDecimation)))
    return FailWith(QV_ERR_ECU_CONNECTION, nullptr);
  m_bAcquisitionRunning = 1;
  return true;
}

bool CQVToolkitApp::EndAcquisition() {
  if (IsPositioningWindowOpened()) {
    m_pCmdPositioning->Pause();
    return true;
  }
  // Posted likewise: a host pausing inside message 31 ends the driver's
  // acquisition after the driver's line callback returned.
  if (IsScanningWindowVisible()) {
    m_pCmdScan->Pause();
    return true;
  }
  // Ending when nothing runs succeeds, so repeated calls are harmless.
  if (!m_bAcquisitionRunning) return true;
  // The flag is cleared before the driver calls, so a failed end still leaves the state not
  // running.
  m_bAcquisitionRunning = 0;
  if (m_VS == nullptr) return true;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  // The && skips EndDigitization when EndAcquisition fails.
  return driver.EndAcquisition(0) != 0 && driver.EndDigitization() != 0;
}

int CQVToolkitApp::GetXYZLaserLine(std::int32_t* pointCount, double* points, double pose[16], std::uint8_t* status) {
  return AcquisitionEngine().GetXYZLaserLine(m_IndexTable.GetFirstMatrix(), m_SphereCenter, pointCount, points, pose,
                                             status);
}

void CQVToolkitApp::GetCalibrationMatrix(std::uint8_t index, double matrix[16], double* value1, double* value2,
                                         double* value3) const {
  CQVToolkitIndex record{};
  // An unknown index leaves every output unchanged.
  if (!m_IndexTable.GetIndex(index, record)) return;
  if (matrix != nullptr) std::memcpy(matrix, record.index.matrix, sizeof record.index.matrix);
  // Each of the three values is written only when its pointer is non-null.
  double* const values[3] = {value1, value2, value3};
  for (int i = 0; i < 3; ++i)
    if (values[i] != nullptr) *values[i] = record.result[i];
}
