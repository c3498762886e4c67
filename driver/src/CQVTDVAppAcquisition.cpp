// Acquisition modes 0 to 5: the requests to the unit, the mode flags they
// keep, the stop, and the frequencies the integration time allows.
#include "CQVTDVApp.h"

#include "CQV_Ecu.h"
#include "EcuTrace.h"
#include "FrequencyTable.h"

#include <algorithm>
#include <cstring>

namespace {

// The decimation as the unit takes it: a count of frames from 1 to 255.
std::uint8_t UnitDecimation(std::int32_t decimation) {
  // Clamping before the cast keeps the value from wrapping: 0 or -4 becomes 1, and 300 becomes 255
  // rather than 44.
  return static_cast<std::uint8_t>(std::clamp<std::int32_t>(decimation, 1, 255));
}

}  // namespace

// The decimation, frequency code and begun flag are stored before any check. After a failed call
// EndAcquisition still sees an acquisition as begun, and RestartVideoStream stays blocked until
// EndAcquisition runs. The line callback is installed only when the request succeeds.
bool CQVTDVApp::BeginAcquisition(QV_LINE_CALLBACK onLine, std::int32_t mode, std::int32_t frequencyCode,
                                 std::int32_t decimation) {
  EcuTrace(L"***************************************\n");
  EcuTrace(L"***** CQVTDVApp::BeginAcquisition *****\n");
  EcuTrace(L"Mode = %d, filter = %d, decimation = %d\n", mode, frequencyCode, decimation);
  m_bAcquisitionBegun = 1;
  m_nDecimation = decimation;
  m_nFrequencyCode = frequencyCode;
  // Clearing the callback first means a failed or refused request leaves no earlier callback
  // receiving lines.
  m_pLineCallback = nullptr;
  // Without digitization the call fails, but the parameters and the begun flag stay set.
  if (!m_bDigitizationBegun) return false;
  const std::optional<std::uint8_t> divider = FrequencyDivider(frequencyCode);
  // Only modes 0 to 2 dereference the divider, so modes 3 to 5 accept any frequency code, even an
  // unknown one.
  if (!divider && mode >= 0 && mode <= 2) {
    EcuTrace(L"Code de frequence inconnu : %d\n", frequencyCode);
    return false;
  }
  bool result = false;
  switch (mode) {
    case 0:
      result = RequestContinuousModeQCNT(*divider, decimation, false);
      m_bScanning = 1;
      m_bTriggeredMode = 0;
      break;
    case 1:
    case 2:
      // Mode 1 becomes variant 0 and mode 2 becomes variant 1.
      result = RequestTriggeredContinuousMode(*divider, decimation, static_cast<std::uint8_t>(mode - 1));
      m_bTriggeredMode = 1;
      m_bScanning = 1;
      break;
    case 3:
      EcuTrace(L"Mode 3 - One shoot sans trigger externe\n");
      // Mode 3 passes shot mode 2 and mode 4 passes 1. The video restart in
      // StopContinuousAcquisition passes 0 with decimation 1.
      result = RequestOneShot(2, decimation, false);
      m_bContinuousMode = 1;
      m_bScanning = 1;
      m_bTriggeredMode = 0;
      break;
    case 4:
      EcuTrace(L"Mode 4 - One shoot avec trigger externe\n");
      result = RequestOneShot(1, decimation, false);
      m_bTriggeredMode = 1;
      m_bScanning = 1;
      break;
    case 5:
      // Mode 5 is the counter stream that the QCNT subscriber code restarts, and it sets no
      // scanning flag.
      result = RequestModeRenvoiPositionsMachine();
      m_bTriggeredMode = 0;
      break;
    // An unknown mode requests nothing, yet it returns true and installs the callback.
    default: result = true; break;
  }
  if (result) m_pLineCallback = onLine;
  EcuTrace(L"***************************************\n");
  return result;
}

// The callback is dropped before the stop, so no line reaches it while the unit stops. The stop is
// asked to restart a visible video setup. The call reports true whatever the stop returns.
bool CQVTDVApp::EndAcquisition() {
  EcuTrace(L"-------------------------\n");
  EcuTrace(L"CQVTDVApp::EndAcquisition\n");
  m_pLineCallback = nullptr;
  StopContinuousAcquisition(false, true);
  m_bScanning = 0;
  m_bAcquisitionBegun = 0;
  EcuTrace(L"-------------------------\n");
  return true;
}

// Without a unit object this is false, not a request.
bool CQVTDVApp::RequestAcquisition() { return m_pEcu && m_pEcu->RequestAcquisition(); }

// m_bScanning is left as it is, and only EndAcquisition clears it.
void CQVTDVApp::ClearModeFlags() {
  m_bVideoMode = 0;
  m_bContinuousMode = 0;
  m_bTriggeredMode = 0;
}

// The stop waits for the unit: when the sensor was ended meanwhile, the
// caller finds no unit connection after it.
void CQVTDVApp::StopRunningMode() {
  // Only the first set flag is cleared, in the order video, continuous, triggered. For example,
  // with video and continuous both 1, continuous stays 1 after the unit is stopped.
  std::uint8_t* running = m_bVideoMode ? &m_bVideoMode : m_bContinuousMode ? &m_bContinuousMode
                                                       : m_bTriggeredMode  ? &m_bTriggeredMode
                                                                           : nullptr;
  if (running == nullptr) return;
  m_pEcu->StopContinuousMode();
  *running = 0;
}

// A switched-off sensor refuses continuous mode, but the decimation is recorded before that check.
bool CQVTDVApp::RequestContinuousModeQCNT(std::uint8_t divider, std::int32_t decimation, bool video) {
  m_nDecimation = decimation;
  EcuTrace(L"RequestContinuousModeQCNT DiviseurFrequence=%d Decimation=%d Video=%d\n", divider, decimation,
           video ? 1 : 0);
  if (!CheckEcuConnection() || m_bSwitchedOff) return false;
  StopRunningMode();
  if (!m_pEcu) return false;
  m_bVideoMode = video ? 1 : 0;
  if (video) {
    // In video mode both flags follow the start result, so a failed start leaves neither set.
    const bool started = m_pEcu->StartContinuousAcquisitionVideo(divider, UnitDecimation(decimation));
    m_bContinuousMode = started ? 1 : 0;
    m_bVideoMode = started ? 1 : 0;
  } else {
    m_bContinuousMode = m_pEcu->StartContinuousAcquisition(divider, UnitDecimation(decimation)) ? 1 : 0;
  }
  return m_bVideoMode || m_bContinuousMode;
}

bool CQVTDVApp::RequestTriggeredContinuousMode(std::uint8_t divider, std::int32_t decimation, std::uint8_t variant) {
  m_nDecimation = decimation;
  if (!CheckEcuConnection()) return false;
  StopRunningMode();
  if (!m_pEcu) return false;
  m_bTriggeredMode = m_pEcu->StartTriggeredContinuousAcquisition(divider, variant, UnitDecimation(decimation)) ? 1 : 0;
  return m_bTriggeredMode != 0;
}

// Only a running video is stopped here; a continuous or triggered mode already running is left to
// the unit. The continuous flag is set before the result is known.
bool CQVTDVApp::RequestOneShot(std::uint8_t shotMode, std::int32_t decimation, bool video) {
  if (!CheckEcuConnection()) return false;
  if (m_bVideoMode) {
    EcuTrace(L"La fenetre video est lancee, on arrete son acquisition\n");
    m_pEcu->StopContinuousMode();
    m_bVideoMode = 0;
    // The stop waits for the unit, and the sensor may have ended during that wait.
    if (!m_pEcu) return false;
  }
  m_bContinuousMode = 1;
  m_bVideoMode = video ? 1 : 0;
  return m_pEcu->StartContinuousMode(shotMode, UnitDecimation(decimation));
}

bool CQVTDVApp::RequestModeRenvoiPositionsMachine() {
  EcuTrace(L"CQVTDVApp::RequestModeRenvoiPositionsMachine\n");
  if (!CheckEcuConnection()) return false;
  StopRunningMode();
  if (!m_pEcu) return false;
  m_bContinuousMode = m_pEcu->StartMachinePositionMode() ? 1 : 0;
  return m_bVideoMode || m_bContinuousMode;
}

// There are three outcomes. With no connection, nothing running or the sensor switched off, the
// flags are cleared and false is returned. With a video-only or video-setting stop, only the video
// is stopped. Otherwise the functional mode is stopped and a visible video setup may be restarted.
bool CQVTDVApp::StopContinuousAcquisition(bool videoSettingStop, bool restartVideo) {
  EcuTrace(L"StopContinuousAcquisition %d %d %d bReglage=%d\n", m_bContinuousMode, m_bVideoMode, m_bTriggeredMode,
           videoSettingStop ? 1 : 0);
  const bool running = m_bContinuousMode || m_bVideoMode || m_bTriggeredMode;
  if (!IsConnected() || !running || m_bSwitchedOff) {
    ClearModeFlags();
    return false;
  }
  // A video-setting stop while only continuous mode runs returns true and leaves that mode
  // running.
  if ((!m_bContinuousMode && !m_bTriggeredMode) || videoSettingStop) {
    if (!m_bVideoMode) return true;
    m_pEcu->StopContinuousMode();
    EcuTrace(L"<CQVTDVApp INFO> stop continuous video mode\n");
    ClearModeFlags();
    return true;
  }
  EcuTrace(L"Appel ECU::StopContinuousAcquisition \n");
  m_pEcu->StopContinuousMode();
  m_bTriggeredMode = 0;
  m_bContinuousMode = 0;
  EcuTrace(L"<CQVTDVApp INFO> stop continuous function mode\n");
  // The stop's wait lets the host run: it may have ended the sensor, and
  // then no video restarts on it.
  if (IsVideoSetupVisible() && restartVideo && IsConnected()) {
    EcuTrace(L"Fenetre video visible, on relance l'acquisition\n");
    RequestOneShot(0, 1, true);
  }
  return true;
}

void CQVTDVApp::RestartVideoStream() {
  // The video is not restarted while the host's acquisition has begun, so it does not cut into it.
  if (IsVideoSetupVisible() && !m_bAcquisitionBegun) RequestOneShot(0, 1, true);
}

// --- Frequencies --------------------------------------------------------------------

std::int32_t CQVTDVApp::NumberOfAutorizedFrequency() const {
  if (!m_pEcu) return 0;
  return static_cast<std::int32_t>(AuthorizedFrequencies(m_pEcu->GetIntegrationTime()).size());
}

// The titles array needs one entry per authorized frequency. A null entry is skipped but still
// uses its slot, so later titles keep their positions.
bool CQVTDVApp::FillTitleOfAutorizedFrequency(QV_FREQUENCY_TITLE** titles) const {
  if (titles == nullptr || !m_pEcu) return false;
  int next = 0;
  for (int index : AuthorizedFrequencies(m_pEcu->GetIntegrationTime())) {
    QV_FREQUENCY_TITLE* buffer = titles[next++];
    if (buffer == nullptr) continue;
    const std::u16string_view title = FrequencyTitles()[static_cast<std::size_t>(index)];
    // Zeroing first makes the bytes after the copied characters act as the terminator.
    std::memset(*buffer, 0, sizeof *buffer);
    std::memcpy(*buffer, title.data(), title.size() * sizeof(char16_t));
  }
  return true;
}

double CQVTDVApp::GetFrequencyMax() const {
  if (!m_pEcu) return 0.0;
  // This is the frequency of the code last given to BeginAcquisition, not a value read from the
  // unit.
  return FrequencyHertz(m_nFrequencyCode);
}
