// The unit connection's commands: set-up, video values and acquisition.
#include "CQV_Ecu.h"

#include "Clock.h"
#include "EcuFrames.h"
#include "EcuTrace.h"
#include "Text.h"

using ecu::Frame;
using ecu::Key;

namespace {

// These command codes are used more than once: the start and stop of the continuous modes, and the
// counters command with its sub-codes.
constexpr std::uint8_t kStartMode = 130;
constexpr std::uint8_t kStopMode = 131;
constexpr std::uint8_t kCounters = 191;

// Sub-codes of START_CONTINUOUS_MODE and its function byte.
constexpr std::uint8_t kStartFunction = 1;
constexpr std::uint8_t kStartCameraVideo = 3;
constexpr std::uint8_t kStartOneShot = 4;
constexpr std::uint8_t kStartPositions = 5;
constexpr std::uint8_t kFunctionVideo = 0;
constexpr std::uint8_t kFunctionTriggered = 1;
constexpr std::uint8_t kFunctionContinuous = 2;

// Sub-codes of C_QCNT2MM.
constexpr std::uint8_t kCounterPreset = 1;
constexpr std::uint8_t kCounterRead = 4;
constexpr std::uint8_t kCounterPresetDone = 22;
constexpr std::uint8_t kCounterInitialise = 23;

// The status of C_SET_SENSOR_STATE when the unit did as asked.
constexpr std::uint8_t kSensorOn = 1;

}  // namespace

// m_release is filled by the decoder when it reads reply 1 during the wait. The decoder's handling
// of reply 5 depends on m_release, so this call affects later calls to SetSensorState.
std::uint16_t CQV_Ecu::GetEcuRelease() {
  // No answer reads as release 0, the release of a unit that cannot talk.
  return RunCommand(Frame(1), Key(1), 15000) == Outcome::Acknowledged ? m_release : 0;
}

// The decoder stores the sensor state from reply 2; nothing is returned to the caller.
void CQV_Ecu::RequestSensorState() { RunCommand(Frame(2), Key(2), 1000); }

void CQV_Ecu::SetHardwareFilter(std::uint8_t filter) {
  platform::Archive frame = Frame(3);
  frame << filter;
  RunCommand(frame, Key(3), 500);
}

bool CQV_Ecu::SetExternalTriggerDuration(std::uint16_t duration) {
  platform::Archive frame = Frame(4);
  frame << duration;
  return RunCommand(frame, Key(4), 5000) == Outcome::Acknowledged;
}

// Success needs both the acknowledgement and a status of 1 from reply 5. For releases below 18 the
// decoder sets that status to 1 without reading it. The 35 s limit is the longest wait of any
// command here.
bool CQV_Ecu::SetSensorState(bool on) {
  platform::Archive frame = Frame(5);
  frame << std::uint8_t(on ? 1 : 0);
  return RunCommand(frame, Key(5), 35000) == Outcome::Acknowledged && m_sensorStateStatus == kSensorOn;
}

bool CQV_Ecu::GetScannerFirmwareVersion(int& version) {
  if (RunCommand(Frame(6), Key(6), 5000) != Outcome::Acknowledged) return false;
  version = m_firmwareVersion;
  return true;
}

bool CQV_Ecu::SetDeadPixels(std::span<const std::int32_t> columns, std::span<const std::int32_t> rows) {
  // The frame is as long as the list: 6 bytes and 4 per pixel.
  const std::size_t count = std::min(columns.size(), rows.size());
  platform::Archive frame = Frame(7);
  frame << static_cast<std::uint32_t>(count);
  for (std::size_t i = 0; i < count; ++i)
    frame << static_cast<std::uint16_t>(columns[i]) << static_cast<std::uint16_t>(rows[i]);
  return RunCommand(frame, Key(7), 5000) == Outcome::Acknowledged;
}

bool CQV_Ecu::EnableHardwareFilter(bool enable) {
  platform::Archive frame = Frame(8);
  frame << std::uint8_t(enable ? 1 : 0);
  return RunCommand(frame, Key(8), 5000) == Outcome::Acknowledged;
}

// The date text is built by the decoder from reply 9 as day/month/year.
bool CQV_Ecu::GetEcuDate(std::wstring& date) {
  if (RunCommand(Frame(9), Key(9), 5000) != Outcome::Acknowledged) return false;
  date = m_date;
  return true;
}

// The frame is sent without checking for a refusal and without waiting for a reply, even while
// another command waits.
void CQV_Ecu::Stop() { SendCommand(Frame(10)); }

void CQV_Ecu::SetStopWithoutSensorSwitchOff(bool keepSensorOn) {
  platform::Archive frame = Frame(11);
  frame << std::uint8_t(keepSensorOn ? 1 : 0);
  RunCommand(frame, Key(11), 5000);
}

void CQV_Ecu::EnableAutomaticVideoSettings(bool enable, double laserWidth, std::uint8_t laserPower,
                                           std::uint8_t integrationTime, std::uint8_t threshold, double delta) {
  platform::Archive frame = Frame(13);
  frame << std::uint8_t(enable ? 1 : 0) << laserWidth << laserPower << integrationTime << threshold << delta;
  RunCommand(frame, Key(13), 5000);
}

bool CQV_Ecu::SetOutput(std::uint8_t output) {
  platform::Archive frame = Frame(20);
  frame << output;
  return RunCommand(frame, Key(20), 5000) == Outcome::Acknowledged;
}

bool CQV_Ecu::ReadInput() { return RunCommand(Frame(21), Key(21), 5000) == Outcome::Acknowledged; }

// The sensor state takes the new index before sending, so it holds it even when the link is down
// or the unit does not answer.
bool CQV_Ecu::SetLaserPower(std::uint8_t index) {
  m_sensorState.SetLaserPower(index);
  platform::Archive frame = Frame(40);
  frame << index;
  return RunConnectedCommand(frame, Key(40), 20000);
}

bool CQV_Ecu::SetIntegrationTime(std::uint8_t index) {
  m_sensorState.SetIntegrationTime(index);
  platform::Archive frame = Frame(42);
  frame << index;
  return RunConnectedCommand(frame, Key(42), 20000);
}

// The table is built locally from the threshold and sent whole; the unit's status byte in reply 50
// is read and not kept.
bool CQV_Ecu::WriteLut(std::uint8_t threshold) {
  m_sensorState.BuildLutTable(threshold);
  platform::Archive frame = Frame(50);
  const CQV_SensorState::Lut& table = m_sensorState.GetLutTable();
  frame.Write(table.data(), table.size());
  return RunConnectedCommand(frame, Key(50), 5000);
}

// Frame 54 with sub-code 1 carries 1, 15, the video record, the table, the integration time and
// the laser power in that order. The reply's sub-code is part of the key, so only reply (54, 1)
// acknowledges it.
bool CQV_Ecu::WriteVideoSettings(std::uint8_t laserPower, std::uint8_t integrationTime,
                                 const CQV_SensorState::VideoRecord& record, std::uint8_t threshold) {
  m_sensorState.SetVideoRecord(record);
  m_sensorState.BuildLutTable(threshold);
  m_sensorState.SetIntegrationTime(integrationTime);
  m_sensorState.SetLaserPower(laserPower);
  platform::Archive frame = Frame(54);
  frame << std::uint8_t{1} << std::uint8_t{15};
  frame.Write(record.data(), record.size());
  const CQV_SensorState::Lut& table = m_sensorState.GetLutTable();
  frame.Write(table.data(), table.size());
  frame << integrationTime << laserPower;
  return RunConnectedCommand(frame, Key(54, 1), 5000);
}

// The reply with sub-code 2 makes the decoder read the video settings into the sensor state.
void CQV_Ecu::ReadVideoSettings() {
  platform::Archive frame = Frame(54);
  frame << std::uint8_t{2};
  RunCommand(frame, Key(54, 2), 5000);
}

void CQV_Ecu::SetIdleLaserPower(std::uint8_t power) {
  platform::Archive frame = Frame(46);
  frame << power;
  RunCommand(frame, Key(46), 500);
}

void CQV_Ecu::SetLaserPermanent(bool permanent) {
  platform::Archive frame = Frame(47);
  frame << std::uint8_t(permanent ? 1 : 0);
  RunCommand(frame, Key(47), 500);
}

void CQV_Ecu::SetBlueLed(bool on) {
  platform::Archive frame = Frame(48);
  frame << std::uint8_t(on ? 1 : 0);
  RunCommand(frame, Key(48), 500);
}

// The path is held only for the length of the wait. The wait ends on the stop reply key (131, 1),
// not on a key with code 49.
void CQV_Ecu::GetBitmap(const std::string& destination) {
  m_bitmapPath = destination;
  RunCommand(Frame(49), Key(kStopMode, 1), 10000);
  m_bitmapPath.clear();
}

// The name is converted to code page 1252 and sent after a one-byte length. A name longer than
// kMaxRemoteNameLength is rejected before anything is sent. A refusal is silent, and success also
// needs the flag the decoder reads from reply 80.
bool CQV_Ecu::RequestVersionUpdate(std::wstring_view fileName) {
  const std::string name = platform::WideToCp1252(fileName);
  if (name.size() > kMaxRemoteNameLength) return false;
  platform::Archive frame = Frame(80);
  frame << static_cast<std::uint8_t>(name.size());
  frame.Write(name.data(), name.size());
  return RunCommand(frame, Key(80), 10000, Refusal::Silent) == Outcome::Acknowledged && m_replyFlag;
}

// The flags given to the sensor state differ with each start: (true, false) here, (false, true)
// for the continuous starts, and (false, false) for the camera video.
bool CQV_Ecu::StartTriggeredContinuousAcquisition(std::uint8_t divider, std::uint8_t variant,
                                                  std::uint8_t decimation) {
  m_sensorState.SetAcquisitionFlags(true, false);
  platform::Archive frame = Frame(kStartMode);
  frame << kStartFunction << kFunctionTriggered << divider << variant << decimation;
  return RunCommand(frame, Key(kStartMode, kStartFunction), 5000) == Outcome::Acknowledged;
}

bool CQV_Ecu::StartContinuousAcquisition(std::uint8_t divider, std::uint8_t decimation) {
  m_sensorState.SetAcquisitionFlags(false, true);
  platform::Archive frame = Frame(kStartMode);
  frame << kStartFunction << kFunctionContinuous << divider << decimation;
  return RunCommand(frame, Key(kStartMode, kStartFunction), 5000) == Outcome::Acknowledged;
}

bool CQV_Ecu::StartContinuousAcquisitionVideo(std::uint8_t divider, std::uint8_t decimation) {
  m_sensorState.SetAcquisitionFlags(false, true);
  platform::Archive frame = Frame(kStartMode);
  frame << kStartFunction << kFunctionVideo << divider << decimation;
  return RunCommand(frame, Key(kStartMode, kStartFunction), 5000) == Outcome::Acknowledged;
}

bool CQV_Ecu::StartContinuousVideo() {
  m_sensorState.SetAcquisitionFlags(false, false);
  platform::Archive frame = Frame(kStartMode);
  frame << kStartCameraVideo << std::uint8_t{0};
  // The unit acknowledges the camera video like a start of mode 1.
  return RunCommand(frame, Key(kStartMode, kStartFunction), 5000) == Outcome::Acknowledged;
}

// A shot mode of 0 or 1 sets the first flag, and any higher mode sets the second. m_handshake is
// -1 when the named event cannot be opened. Otherwise it is 0 for shot mode 0 and 1 for any other
// mode, and RequestAcquisition later moves it from 1 to 2.
bool CQV_Ecu::StartContinuousMode(std::uint8_t shotMode, std::uint8_t decimation) {
  m_sensorState.SetAcquisitionFlags(shotMode <= 1, shotMode > 1);
  // An arm plug-in that must be told before each trigger made this event.
  if (platform::NamedEvent::Open(L"QVEventArmNeedsToWaitForTheTrigger")) {
    EcuTrace(L"CQV_Ecu: Le bras doit etre prevenu avant qu'un trigger soit emis.\n");
    if (shotMode != 0) EcuTrace(L"Debut d'acquisition triggee...\n");
    m_handshake = shotMode != 0 ? 1 : 0;
  } else {
    m_handshake = -1;
  }
  platform::Archive frame = Frame(kStartMode);
  frame << kStartOneShot << shotMode << decimation;
  const Outcome outcome = RunCommand(frame, Key(kStartMode, kStartOneShot), 5000);
  // The mode counts as started even after a timeout, so only a refusal leaves it unset.
  if (outcome != Outcome::Refused) m_continuousMode = true;
  return outcome == Outcome::Acknowledged;
}

bool CQV_Ecu::StartMachinePositionMode() {
  m_sensorState.SetAcquisitionFlags(false, true);
  platform::Archive frame = Frame(kStartMode);
  frame << kStartPositions;
  return RunCommand(frame, Key(kStartMode, kStartPositions), 1000) == Outcome::Acknowledged;
}

// While the line is held the stop is deferred, and WaitForAcknowledge sends it once its own wait
// ends.
void CQV_Ecu::StopContinuousMode() {
  if (Refuses(kStopMode, Refusal::Traced)) {
    m_stopPending = true;
    return;
  }
  m_running = false;
  platform::Archive frame = Frame(kStopMode);
  frame << std::uint8_t{1};
  RunCommand(frame, Key(kStopMode, 1), 5000);
  m_continuousMode = false;
}

// With the handshake on, the trigger event is set before each request. The first request pauses 20
// ms and moves the state to 2, and each later one pauses 10 ms. No reply is awaited, and the
// result is always true.
bool CQV_Ecu::RequestAcquisition() {
  if (m_handshake == 1) {
    m_triggerEvent->Set();
    platform::SleepMilliseconds(20);
    m_handshake = 2;
  } else if (m_handshake == 2) {
    m_triggerEvent->Set();
    platform::SleepMilliseconds(10);
  }
  SendCommand(Frame(138));
  return true;
}

// Code 140 is sent first and given kClosePauseMs to leave before the link closes.
void CQV_Ecu::CloseSocket3() {
  Trace(L"CQV_Ecu::CloseSocket3\n");
  SendCommand(Frame(140));
  platform::SleepMilliseconds(kClosePauseMs);
  m_link.Close();
}

bool CQV_Ecu::StartTouchProbe(std::uint8_t mode) {
  platform::Archive frame = Frame(150);
  frame << mode;
  return RunCommand(frame, Key(150), 5000) == Outcome::Acknowledged;
}

void CQV_Ecu::StopTouchProbe() { RunCommand(Frame(151), Key(151), 5000); }

// Frame layout: sub-code 1, the axis number, then the value as a double.
void CQV_Ecu::PresetCounter(std::uint8_t axis, double value) {
  platform::Archive frame = Frame(kCounters);
  frame << kCounterPreset << axis << value;
  RunCommand(frame, Key(kCounters, kCounterPreset), 1000);
}

// After sub-code 23, each of the 6 axes adds the type code derived from its plug number and then
// its factor.
void CQV_Ecu::InitialiseCounters(const std::array<std::uint8_t, 6>& plugNumbers,
                                 const std::array<double, 6>& factors) {
  platform::Archive frame = Frame(kCounters);
  frame << kCounterInitialise;
  for (std::size_t i = 0; i < plugNumbers.size(); ++i)
    frame << CQV_EcuMachine::AxisTypeCode(plugNumbers[i]) << factors[i];
  RunCommand(frame, Key(kCounters, kCounterInitialise), 1000);
}

// The machine reads the counter values from reply 191 with sub-code 4, during this wait.
void CQV_Ecu::ReadCounters() {
  platform::Archive frame = Frame(kCounters);
  frame << kCounterRead;
  RunCommand(frame, Key(kCounters, kCounterRead), 1000);
}

void CQV_Ecu::ReadPresetDone() {
  platform::Archive frame = Frame(kCounters);
  frame << kCounterPresetDone;
  RunCommand(frame, Key(kCounters, kCounterPresetDone), 1000);
}
