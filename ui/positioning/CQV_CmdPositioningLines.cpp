// The laser lines of a positioning scan: the driver's line callback pairs
// each line with its pose and the command draws the pairs in the window's
// view, each line only when its pose moved far enough.
#include "CQV_CmdPositioning.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "CQVToolkitIndexTable.h"
#include "CQV_AxisMachine.h"
#include "CQV_DialogPositioning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CQV_PositioningHost.h"
#include "ClientCallback.h"

namespace {

// The status byte that follows the six counter values of a line record.
std::uint8_t CounterStatus(const double* counters) {
  std::uint8_t status = 0;
  std::memcpy(&status, counters + 6, 1);
  return status;
}

}  // namespace

void CQV_CmdPositioning::PositioningSensorCallback(std::int32_t wordCount, const std::uint16_t* words,
                                                   const double* counters) {
  CQV_CmdPositioning* command = s_pInstance;
  if (command == nullptr) return;
  const std::size_t count = words != nullptr && wordCount > 0 ? static_cast<std::size_t>(wordCount) : 0;
  command->OnLaserLine(std::span<const std::uint16_t>(words, count), counters);
}

void CQV_CmdPositioning::OnLaserLine(std::span<const std::uint16_t> words, const double* counters) {
  if (!m_bRunning || !m_pWindow) return;
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  CQVAcquisitionQueues& queues = engine.Queues();
  const bool hostPoses = engine.m_nMachineType >= CQVAcquisitionEngine::kFirstHostPoseMachineType;
  const Lifeline::Watch alive = Alive();
  PoseAnswer answer;
  if (hostPoses) {
    CQVAcquisitionQueues::PoseQuestionScope question(queues, answer);
    SendClientMessage(QV_MSG_POSE_NEEDED);
  }
  // The host's answer to message 31 may have initialised the core again,
  // which replaced this command.
  if (!alive) {
    queues.RefuseLine(answer, true);
    return;
  }
  if (m_bBusy) {
    std::fputs("busy\n", stdout);
    queues.RefuseLine(answer, hostPoses);
    PauseOnSensorError(0);
    return;
  }
  m_bBusy = 1;
  if (hostPoses) {
    // Without a pose from the host the line is not kept.
    if (answer.kind != PoseAnswer::Kind::NoPose) {
      const bool answered = answer.kind == PoseAnswer::Kind::Pose;
      queues.SetLaserLine(CQVListLC(words), answered ? &answer.pose : nullptr, !answered);
    }
  } else {
    CQV_AxisMachine& machine = CounterMachine();
    if (counters != nullptr)
      machine.ComputePosition(counters);
    else
      std::fputs("Pb lecture position machine\n", stdout);
    const QueuedPose pose{machine.GetPose(), counters != nullptr ? CounterStatus(counters) : std::uint8_t{0}};
    // A counter machine's pose joins the queue with its line: the window takes the pair.
    if (queues.SetLaserLine(CQVListLC(words), &pose, false)) OnMachinePosition();
    // The pose came with the line: in the synchronous methods the unit sends
    // the next line only when asked (a host's pose asks through its answer).
    engine.RequestNextLine();
  }
  CQVListLC line;
  QueuedPose pose;
  if (queues.PopPair(line, pose)) DrawPositioningLine(line.GetWords(), pose.pose);
  m_bBusy = 0;
}

void CQV_CmdPositioning::OnMachinePosition() {
  if (!m_bRunning) return;
  CQVListLC line;
  QueuedPose pose;
  if (!AcquisitionEngine().Queues().PopPair(line, pose)) return;
  // A pose that is exactly the identity is no pose of the carrier: the line goes with it.
  if (!pose.pose.IsIdentity()) DrawPositioningLine(line.GetWords(), pose.pose);
}

void CQV_CmdPositioning::DrawPositioningLine(std::span<const std::uint16_t> words, const CQV_Matrix& pose) {
  if (!m_bRunning || words.empty() || !m_pWindow || m_pScanFile == nullptr) return;
  CQV_HOVStripe stripe(m_pScanFile.get(), words);
  if (!m_bFirstLine && !(m_LastDrawnPose.GetDistance(pose) > kDrawDistance)) return;
  m_bFirstLine = 0;
  m_LastDrawnPose = pose;
  CQVToolkitIndex index{};
  CQV_Matrix matrix;  // the identity for an index the table does not hold
  if (m_pHost->GetIndexTable().GetIndex(m_nScanIndex, index)) matrix = CQV_Matrix(index.index.matrix);
  CQV_DialogViewPositioning& view = m_pWindow->GetView();
  view.AddStripe(stripe, pose, 0, matrix, true, false, 0.0);
  view.AddStripe(stripe, pose, 1, matrix, false, false, 0.0);
}
