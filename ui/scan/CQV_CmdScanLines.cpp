// CQV_CmdScan: the lines of a scan, from the driver's callback to the view.
#include "CQV_CmdScan.h"

#include <cstdio>
#include <new>

#include "CQVListLC.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_DialogScanning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "ClientCallback.h"
#include "Clock.h"
#include "LastError.h"
#include "XeltoCoreTypes.h"

namespace {

// Machine types 10 to 99 (arms and host-posed machines) are held to the
// line rate limit; counter machines (0 to 9) let the host breathe 3 ms.
constexpr std::int32_t kLastPacedMachineType = 99;
constexpr std::uint32_t kCounterMachinePauseMs = 3;

}  // namespace

void CQV_CmdScan::ScanSensorCallback(std::int32_t wordCount, const std::uint16_t* words, const double* counters) {
  CQV_CmdScan* command = Current();
  if (command == nullptr) return;
  const std::size_t count = words != nullptr && wordCount > 0 ? static_cast<std::size_t>(wordCount) : 0;
  try {
    command->OnSensorLine(std::span<const std::uint16_t>(words, count), counters);
  } catch (const std::bad_alloc&) {
    command->m_bBusy = false;
    AcquisitionEngine().Queues().SetBusy(false);
    SetLastErrorCode(QV_ERR_NOT_ENOUGH_MEMORY);
    std::fputs("ScanSensorCallback::mémoire insuffisante, ligne perdue\n", stdout);
  }
}

void CQV_CmdScan::OnSensorLine(std::span<const std::uint16_t> words, const double* counters) {
  // A line that arrives after Pause or Stop, or while the window goes, is
  // not shown.
  if (!IsRecording()) return;
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  const Lifeline::Watch alive = Alive();
  PoseAnswer answer;
  if (engine.UsesHostPoses()) {
    CQVAcquisitionQueues::PoseQuestionScope question(engine.Queues(), answer);
    SendClientMessage(QV_MSG_POSE_NEEDED);
    if (alive && engine.m_nMachineType <= kLastPacedMachineType) PaceLine();
  } else {
    platform::SleepMilliseconds(kCounterMachinePauseMs);
  }
  // The host's answer to message 31 may have ended the core, and this command with it.
  if (!alive) {
    engine.Queues().RefuseLine(answer, true);
    return;
  }
  if (engine.m_nMethod == 1 || engine.m_nMethod == 3) ShowLineRate();
  // The host's answer to message 31 may have paused or closed the window.
  const bool recording = IsRecording();
  if (!recording || m_bBusy) {
    engine.Queues().RefuseLine(answer, engine.UsesHostPoses());
    if (recording) {
      std::fputs("busy\n", stdout);
      PauseOnSensorError(0);
    }
    return;
  }
  m_bBusy = true;
  engine.QueueLine(words, counters, answer);
  if (!engine.UsesHostPoses() && counters != nullptr) {
    m_pWindow->ShowAxisValues(counters);
    // The driver's call lets the host run: it may end the core.
    engine.RequestNextLine();
    if (!alive) return;
  }
  if (DrawQueuedPair()) std::fputs("trace conservée\n", stdout);
  m_bBusy = false;
}

void CQV_CmdScan::PaceLine() {
  if (m_nRateLimit == 0) return;
  const std::uint64_t interval = (2000 / m_nRateLimit + 1) / 2;  // floor(1000 / f + 0.5)
  if (m_nPacingMark == 0) {
    m_nPacingMark = platform::ClockMilliseconds();
    return;
  }
  // The thread sleeps out the rest of the interval: a loop of zero-length
  // sleeps would hold a whole core while lines arrive at the limit.
  std::uint64_t now = platform::ClockMilliseconds();
  while (now < m_nPacingMark + interval) {
    platform::SleepMilliseconds(static_cast<std::uint32_t>(m_nPacingMark + interval - now));
    now = platform::ClockMilliseconds();
  }
  m_nPacingMark = now;
}

void CQV_CmdScan::ShowLineRate() {
  ++m_nRateCount;
  const std::uint64_t now = platform::ClockMilliseconds();
  if (m_nRateStart >= now) {
    m_nRateStart = now;
    m_nRateCount = 0;
    return;
  }
  if (m_pWindow) m_pWindow->ShowLineRate(static_cast<int>(m_nRateCount * 1000ull / (now - m_nRateStart)));
}

void CQV_CmdScan::OnMachinePosition() {
  if (IsRecording()) DrawQueuedPair();
}

bool CQV_CmdScan::IsRecording() const { return m_pWindow && m_pWindow->IsWindow() && m_pWindow->IsRecording(); }

bool CQV_CmdScan::DrawQueuedPair() {
  CQVListLC line;
  QueuedPose pose;
  if (!AcquisitionEngine().Queues().PopPair(line, pose)) return false;
  DrawScanLine(line.GetWords(), pose.pose);
  return true;
}

void CQV_CmdScan::DrawScanLine(std::span<const std::uint16_t> words, const CQV_Matrix& pose) {
  if (words.empty() || m_pScan == nullptr || !IsRecording()) return;
  if (!m_bFirstLine && !(m_LastDrawnPose.GetDistance(pose) > m_dPitch)) return;
  m_bFirstLine = false;
  m_LastDrawnPose = pose;
  CQVToolkitIndex record{};
  const CQV_Matrix index = m_env.indexes != nullptr && m_env.indexes->GetIndex(m_nScanIndex, record)
                               ? CQV_Matrix(record.index.matrix)
                               : CQV_Matrix();
  CQV_DialogViewPositioning* view = m_pWindow->GetView();
  if (view == nullptr) return;
  // The line's words are copied and counted only for a line that is drawn.
  CQV_HOVStripe stripe(m_pScan.get(), words);
  const int before = view->GetStripeCount(0);
  view->AddStripe(stripe, pose, 0, index, true, false, 0.0);
  view->AddStripe(stripe, pose, 1, index, true, false, 0.0);
  if (view->GetStripeCount(0) == before) return;
  m_pWindow->UpdateCounters(view->GetStripe(0, before)->m_points.GetSize());
}
