// The line relay (data blocks posted by the decoder to the hidden frame), the
// counter-acquisition subscribers, the encoder counters and the touch probe.
#include "CQVTDVApp.h"

#include "CQV_CmdVideoSetup.h"
#include "CQV_Ecu.h"
#include "CounterMachineRecord.h"
#include "EcuMessages.h"
#include "EcuTrace.h"

#include <cstring>
#include <string_view>

namespace {

// The line record handed to the line callback: the six counter values sent
// with the line and its status byte (49 bytes), then the padding that makes
// it the 52-byte QCNT record of the subscribers.
struct LineRecord {
  double counters[kEcuCounterCount];
  std::uint8_t status;
  std::uint8_t padding[3];
};
static_assert(offsetof(LineRecord, status) == kQvLineRecordBytes - 1);

constexpr int kFirstCounterAxis = 1;
constexpr int kLastCounterAxis = 6;

}  // namespace

void CQVTDVApp::OnEcuAcquisitionMessage(std::uint32_t type, const platform::Message& message) {
  switch (type) {
    case kEcuBlockLine:
    case kEcuBlockCounters: RelayLine(type, message); break;
    case kEcuBlockTouchProbe: {
      const std::unique_ptr<EcuAcquisitionBlock> block = TakeAcquisitionBlock(message);
      if (m_pLineCallback != nullptr && block) m_pLineCallback(0, nullptr, block->counters.data());
      break;
    }
    case kEcuBlockVideoSettings: {
      // The video-settings window shows the unit's new values while it is
      // open; the block is freed in every case.
      const std::unique_ptr<EcuVideoSettingsBlock> block = TakeVideoSettingsBlock(message);
      if (block && m_pVideoCmd != nullptr)
        m_pVideoCmd->SettingsChanged(block->threshold, block->laserPower, block->integrationTime);
      break;
    }
    default: break;
  }
}

void CQVTDVApp::RelayLine(std::uint32_t type, const platform::Message& message) {
  const std::unique_ptr<EcuAcquisitionBlock> block = TakeAcquisitionBlock(message);
  if (!block) return;
  m_CmdManager.ForwardAcquisition(block.get(), static_cast<int>(type));
  LineRecord record{};
  std::memcpy(record.counters, block->counters.data(), sizeof record.counters);
  record.status = block->status;
  if (m_pLineCallback != nullptr) {
    // In the triggered modes the third argument is the line's trigger value
    // (always 0), not a record.
    const double* counters = m_bTriggeredMode ? nullptr : record.counters;
    m_pLineCallback(block->wordCount, block->points.data(), counters);
  }
  alignas(double) std::uint8_t qcnt[kQvQcntRecordBytes];
  std::memcpy(qcnt, &record, sizeof qcnt);
  m_Subscribers.Dispatch(qcnt);
  if (m_pEcu) m_pEcu->AcquisitionHandled();
}

// --- Subscribers ------------------------------------------------------------------------

void CQVTDVApp::RestartCounterStream() {
  // Not while the sensor ends (a window closing then): nothing reconnects it.
  if (!IsConnected()) return;
  EndDigitization();
  BeginDigitization(nullptr, 0, 0);
  BeginAcquisition(nullptr, 5, 5, 1);
}

void CQVTDVApp::SuscribeToAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber) {
  if (subscriber == nullptr) {
    if (!m_Subscribers.IsEmpty()) RestartCounterStream();
    return;
  }
  if (m_Subscribers.IsEmpty() && !IsVideoSetupVisible()) RestartCounterStream();
  m_Subscribers.Subscribe(subscriber);
}

void CQVTDVApp::UnSuscribeFromAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber) {
  m_Subscribers.Unsubscribe(subscriber);
  if (m_Subscribers.IsEmpty() && !IsVideoSetupVisible()) EndAcquisition();
}

// --- Counters ---------------------------------------------------------------------------

bool CQVTDVApp::COUNTER_INITIALISE(const CounterMachineRecord* machine) {
  if (!m_pEcu || machine == nullptr) return false;
  std::array<std::uint8_t, kEcuCounterCount> plugs{};
  std::array<double, kEcuCounterCount> factors{};
  for (int i = 0; i < kEcuCounterCount; ++i) {
    plugs[static_cast<std::size_t>(i)] = machine->plugNumber[i];
    factors[static_cast<std::size_t>(i)] = machine->counterFactor[i];
  }
  m_pEcu->InitialiseCounters(plugs, factors);
  return true;
}

bool CQVTDVApp::COUNTER_PRESET(const CounterMachineRecord* machine, const double* values) {
  if (!m_pEcu || machine == nullptr || values == nullptr) return false;
  for (int axis = kFirstCounterAxis; axis <= kLastCounterAxis && m_pEcu; ++axis) {
    if (machine->inUse[axis - 1] == 0) continue;
    const double value = values[axis - 1];
    EcuTrace(L"Preset de l'axe %d : %lf\n", axis, value);
    m_pEcu->PresetCounter(static_cast<std::uint8_t>(axis), value);
  }
  return true;
}

bool CQVTDVApp::COUNTER_CURRENT_READ(double* values) {
  if (!m_pEcu || values == nullptr || !m_pEcu->IsIdle()) return false;
  m_pEcu->ReadCounters();
  // No reply (the wait ran out), or the sensor ended meanwhile: the values
  // of an earlier read are not handed out as current ones.
  if (!m_pEcu || m_pEcu->IsBroken()) return false;
  const std::array<double, CQV_EcuMachine::kSlotCount>& read = m_pEcu->Machine().GetDataGroup(0);
  for (int i = 0; i < kEcuCounterCount; ++i) {
    values[i] = read[static_cast<std::size_t>(i)];
    EcuTrace(L"valeur de l'axe %d retournée par l'ecu : %lf\n", i, values[i]);
  }
  return true;
}

bool CQVTDVApp::COUNTER_DUMMY(const char* name, std::int32_t* result) {
  if (name == nullptr || std::string_view(name) != "PresetDone" || !m_pEcu) return false;
  m_pEcu->ReadPresetDone();
  if (!m_pEcu) return false;
  if (result != nullptr) *result = m_pEcu->Machine().GetPresetDone() ? 1 : 0;
  return true;
}

// --- Touch probe ------------------------------------------------------------------------

bool CQVTDVApp::BeginTouchProbe(QV_LINE_CALLBACK onLine) {
  EcuTrace(L"BeginTouchProbe\n");
  if (!m_pEcu) return false;
  m_pLineCallback = onLine;
  if (IsVideoSetupVisible()) CloseVideoSetup();
  m_pEcu->StartTouchProbe(0);
  return true;
}

bool CQVTDVApp::EndTouchProbe() {
  EcuTrace(L"EndTouchProbe\n");
  if (m_pEcu) m_pEcu->StopTouchProbe();
  m_pLineCallback = nullptr;
  return true;
}
