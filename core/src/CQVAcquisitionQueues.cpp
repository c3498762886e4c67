/*
 * Pairs laser lines with poses behind two named mutexes, taking PositionMutex before VideoMutex
 * wherever both are held, through TimedLock. Every failure path releases what it holds before Fail
 * stores the error and, for some failures, sends message 255. m_Requests lists the answers the
 * host still owes, oldest first: SetLaserLine, RefuseLine and Pop add or mark entries, and
 * SetMachinePosition and SetNoMachinePositionAvailable consume them from the front. Pop hands out
 * the oldest line with the oldest pose. NotifyXYZLaserLine compares the received and announced
 * counters under the busy lock before it sends message 30.
 */
#include "CQVAcquisitionQueues.h"

#include <algorithm>
#include <cstdio>

#include "ClientCallback.h"
#include "LastError.h"
#include "XeltoCoreTypes.h"

namespace {

// Holds a named mutex for a scope when it could be taken within the wait; a
// closed (null) mutex is never taken.
class TimedLock {
 public:
  // A null mutex (after CloseMutexes) or a wait that does not end Signaled leaves m_locked false,
  // so the destructor then releases nothing.
  TimedLock(const std::shared_ptr<platform::NamedMutex>& mutex, std::uint32_t waitMs) : m_mutex(mutex.get()) {
    m_locked = m_mutex != nullptr && m_mutex->Wait(waitMs) == platform::WaitResult::Signaled;
  }
  ~TimedLock() { Unlock(); }
  TimedLock(const TimedLock&) = delete;
  TimedLock& operator=(const TimedLock&) = delete;

  bool Locked() const { return m_locked; }
  // Callers unlock early so that Fail and its client message run without the lock; m_locked
  // turning false keeps the destructor from releasing a second time.
  void Unlock() {
    if (m_locked) m_mutex->Release();
    m_locked = false;
  }

 private:
  platform::NamedMutex* m_mutex;
  bool m_locked = false;
};

void Trace(const char* text) { std::fputs(text, stdout); }

// Stores the error, traces the text and, when asked, tells the host.
void Fail(std::int32_t code, const char* trace, bool sendMessage) {
  if (trace != nullptr) Trace(trace);
  SetLastErrorCode(code);
  if (sendMessage) SendClientMessage(QV_MSG_ERROR);
}

// Enough for every line that can wait (101) and the refused lines whose
// late answers are still expected.
constexpr std::size_t kMaxRequests = 4 * (CQVAcquisitionQueues::kMaxAhead + 1);

}  // namespace

CQVAcquisitionQueues::PoseQuestionScope::PoseQuestionScope(CQVAcquisitionQueues& queues, PoseAnswer& answer)
    : m_queues(queues), m_answer(answer) {
  // Questions form a stack threaded through outer: the constructor saves the previous innermost
  // question and the destructor restores it, so nested scopes must end in reverse order.
  m_answer.outer = m_queues.m_pQuestion;
  m_queues.m_pQuestion = &m_answer;
}

CQVAcquisitionQueues::PoseQuestionScope::~PoseQuestionScope() { m_queues.m_pQuestion = m_answer.outer; }

bool CQVAcquisitionQueues::CreateMutexes() {
  m_PositionMutex = platform::NamedMutex::Create(L"PositionMutex");
  m_VideoMutex = platform::NamedMutex::Create(L"VideoMutex");
  return m_PositionMutex != nullptr && m_VideoMutex != nullptr;
}

void CQVAcquisitionQueues::CloseMutexes() {
  m_PositionMutex.reset();
  m_VideoMutex.reset();
}

bool CQVAcquisitionQueues::SetLaserLine(CQVListLC&& line, const QueuedPose* pose, bool poseAwaited) {
  // Both locks stay held from the checks through the pushes, so a line and its pose join their
  // queues together, and a refusal leaves both queues as they were.
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (!position.Locked()) {
    position.Unlock();
    Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT, "SetMachinePosition::Timeout dépassé à attendre la libération du MUTEX\n", true);
    return false;
  }
  TimedLock video(m_VideoMutex, kLockWaitMs);
  std::int32_t code = QV_ERR_NONE;
  const char* trace = nullptr;
  if (!video.Locked()) {
    code = QV_ERR_SCANNER_MUTEX_TIMEOUT;
    trace = "SetLaserLine::Timeout dépassé à attendre la libération du MUTEX LC\n";
  } else if (m_Lines.size() > kMaxAhead) {
    code = QV_ERR_SCANLINE_BUFFER_FULL;
    trace = "SetLaserLine::Nombre de lignes laser en avance > 100\n";
  } else if (pose != nullptr && m_Poses.size() > kMaxAhead) {
    code = QV_ERR_POSITION_BUFFER_FULL;
    trace = "SetMachinePosition::Nombre de positions en avance > 100\n";
  }
  if (code != QV_ERR_NONE) {
    // The host will still answer for this refused line; a drop request makes that answer be
    // discarded instead of pairing with a later line.
    if (poseAwaited) AddRequest(true);
    video.Unlock();
    position.Unlock();
    Fail(code, trace, true);
    return false;
  }
  // A line that waits for the host's answer pairs at once with a pose the
  // host gave ahead of it; otherwise it is owed one.
  if (poseAwaited && m_Poses.size() <= m_Lines.size()) AddRequest(false);
  // The request check runs before the push, so m_Lines.size() still excludes this line. With 2
  // lines and 3 poses queued, the new line is third and pairs with the third pose at once; with 2
  // and 2 it gets a false request.
  m_Lines.push_back(std::move(line));
  ++m_nLinesReceived;
  if (pose != nullptr) {
    m_Poses.push_back(*pose);
    ++m_nPosesReceived;
  }
  return true;
}

void CQVAcquisitionQueues::RefuseLine(const PoseAnswer& answer, bool poseAwaited) {
  // Only a line still waiting for an answer that its question did not receive needs a drop
  // request; if the lock times out, none is added.
  if (!poseAwaited || answer.kind != PoseAnswer::Kind::None) return;
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (position.Locked()) AddRequest(true);
}

bool CQVAcquisitionQueues::SetMachinePosition(const QueuedPose& pose, bool& queued) {
  queued = false;
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (!position.Locked()) {
    Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT, "SetMachinePosition::Timeout dépassé à attendre la libération du MUTEX\n",
         false);
    return false;
  }
  // An open question takes the pose only when no older answer is owed; queued stays false, and the
  // caller queues the pose together with its line.
  if (m_Requests.empty() && HasQuestion()) {
    m_pQuestion->kind = PoseAnswer::Kind::Pose;
    m_pQuestion->pose = pose;
    return true;
  }
  // This check runs before TakeRequest, so a full queue refuses even a pose that would have been
  // dropped, and the request stays at the front.
  if (m_Poses.size() > kMaxAhead) {
    position.Unlock();
    Fail(QV_ERR_POSITION_BUFFER_FULL, "SetMachinePosition::Nombre de positions en avance > 100\n", true);
    return false;
  }
  bool drop = false;
  // The front request decides: a refused line's answer is discarded, and a false entry lets the
  // pose join m_Poses for the oldest line without one. With no request and no question, the pose
  // is queued ahead of its line.
  if (TakeRequest(drop) && drop) return true;
  m_Poses.push_back(pose);
  ++m_nPosesReceived;
  queued = true;
  return true;
}

bool CQVAcquisitionQueues::SetNoMachinePositionAvailable() {
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (!position.Locked()) {
    Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT,
         "SetNoMachinePositionAvailable::Timeout dépassé à attendre la libération du MUTEX\n", false);
    return false;
  }
  if (m_Poses.size() > kMaxAhead) {
    position.Unlock();
    Fail(QV_ERR_POSITION_BUFFER_FULL, nullptr, true);
    return false;
  }
  // Nothing is owed, so "no pose" can only answer the open question; with none open it changes
  // nothing.
  if (m_Requests.empty()) {
    if (HasQuestion()) m_pQuestion->kind = PoseAnswer::Kind::NoPose;
    return true;
  }
  if (m_Requests.front()) {
    m_Requests.pop_front();
    return true;
  }
  // The answered line is the oldest one without a pose.
  TimedLock video(m_VideoMutex, kLockWaitMs);
  if (!video.Locked()) {
    video.Unlock();
    position.Unlock();
    Fail(QV_ERR_SCANNER_MUTEX_TIMEOUT, nullptr, false);
    return false;
  }
  m_Requests.pop_front();
  // Lines before index m_Poses.size() already have poses, so the first line without one sits
  // there. With 3 lines and 1 pose, the line at index 1 is erased.
  if (m_Poses.size() < m_Lines.size()) m_Lines.erase(m_Lines.begin() + static_cast<std::ptrdiff_t>(m_Poses.size()));
  return true;
}

int CQVAcquisitionQueues::PopLine(CQVListLC& line, std::optional<QueuedPose>& pose) {
  return Pop(line, pose, false);
}

bool CQVAcquisitionQueues::PopPair(CQVListLC& line, QueuedPose& pose) {
  std::optional<QueuedPose> taken;
  // A negative count or an empty pose both mean nothing usable was paired.
  if (Pop(line, taken, true) < 0 || !taken) return false;
  pose = *taken;
  return true;
}

int CQVAcquisitionQueues::Pop(CQVListLC& line, std::optional<QueuedPose>& pose, bool onlyPaired) {
  pose.reset();
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (!position.Locked()) {
    Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT, "GetMachinePosition::Timeout dépassé à attendre la libération du MUTEX POS\n",
         true);
    return -1;
  }
  // PopPair returns here without an error and without taking the video lock when no pose is
  // queued.
  if (onlyPaired && m_Poses.empty()) return -1;
  TimedLock video(m_VideoMutex, kLockWaitMs);
  if (!video.Locked()) {
    video.Unlock();
    position.Unlock();
    Fail(QV_ERR_SCANNER_MUTEX_TIMEOUT, "GetLaserLine::Timeout dépassé à attendre la libération du MUTEX LC\n", false);
    return -1;
  }
  if (m_Lines.empty()) {
    // Only PopLine records error 7; an empty queue is a normal outcome for PopPair.
    if (!onlyPaired) SetLastErrorCode(QV_ERR_SCANLINE_BUFFER_EMPTY);
    return -1;
  }
  const int count = static_cast<int>(m_Lines.size());
  line = std::move(m_Lines.front());
  m_Lines.pop_front();
  if (!m_Poses.empty()) {
    pose = m_Poses.front();
    m_Poses.pop_front();
    return count;
  }
  // The line was still owed its pose: the answer that comes for it is dropped.
  const auto owed = std::find(m_Requests.begin(), m_Requests.end(), false);
  if (owed != m_Requests.end()) *owed = true;
  return count;
}

bool CQVAcquisitionQueues::RemoveAllBuffer() {
  {
    // Lines are cleared under VideoMutex and poses under PositionMutex, never both at once. A
    // time-out on the second lock leaves the lines cleared and the poses kept.
    TimedLock video(m_VideoMutex, kLockWaitMs);
    if (!video.Locked()) {
      Fail(QV_ERR_SCANNER_MUTEX_TIMEOUT, "RemoveAllBuffer::Timeout dépassé à attendre la libération du MUTEX Video\n",
           false);
      return false;
    }
    m_Lines.clear();
    m_nLinesReceived = 0;
    std::lock_guard<std::mutex> busy(m_BusyLock);
    // The announced counter is reset under the busy lock, since NotifyXYZLaserLine reads and
    // increments it there.
    m_nLinesAnnounced = 0;
  }
  TimedLock position(m_PositionMutex, kLockWaitMs);
  if (!position.Locked()) {
    Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT, "RemoveAllBuffer::Timeout dépassé à attendre la libération du MUTEX Machine\n",
         false);
    return false;
  }
  m_Poses.clear();
  // Once the requests are cleared, a late answer finds no request and, without an open question,
  // is queued as a pose ahead of its line.
  m_Requests.clear();
  m_nPosesReceived = 0;
  return true;
}

void CQVAcquisitionQueues::NotifyXYZLaserLine() {
  std::size_t poses = 0;
  {
    // Each count is read under its own lock and released at once, so the counts may change before
    // the message goes out.
    TimedLock position(m_PositionMutex, kLockWaitMs);
    if (!position.Locked()) {
      position.Unlock();
      Fail(QV_ERR_MACHINE_MUTEX_TIMEOUT,
           "NotifyXYZLaserLine::Timeout dépassé à attendre la libération du MUTEX POS\n", true);
      return;
    }
    poses = m_Poses.size();
  }
  if (poses == 0) return;
  std::size_t lines = 0;
  {
    TimedLock video(m_VideoMutex, kLockWaitMs);
    if (!video.Locked()) {
      video.Unlock();
      Fail(QV_ERR_SCANNER_MUTEX_TIMEOUT, "NotifyXYZLaserLine::Timeout dépassé à attendre la libération du MUTEX LC\n",
           true);
      return;
    }
    lines = m_Lines.size();
  }
  if (lines == 0 || GetClientCallback() == nullptr) return;
  {
    std::lock_guard<std::mutex> busy(m_BusyLock);
    // At most one line is announced per call. With 3 lines and 2 poses received and 2 announced,
    // nothing is sent until the third pose arrives.
    if (m_nLinesAnnounced >= m_nLinesReceived || m_nLinesAnnounced >= m_nPosesReceived) return;
    ++m_nLinesAnnounced;
  }
  SendClientMessage(QV_MSG_LINE_READY);
}

bool CQVAcquisitionQueues::IsBusy() {
  std::lock_guard<std::mutex> busy(m_BusyLock);
  return m_bBusy;
}

void CQVAcquisitionQueues::SetBusy(bool busy) {
  std::lock_guard<std::mutex> lock(m_BusyLock);
  m_bBusy = busy;
}

void CQVAcquisitionQueues::AddRequest(bool drop) {
  m_Requests.push_back(drop);
  if (m_Requests.size() <= kMaxRequests) return;
  // A host that leaves this many answers unsent does not send them late:
  // forget the oldest refused line.
  const auto oldest = std::find(m_Requests.begin(), m_Requests.end(), true);
  // With every entry false, the oldest one is forgotten instead of a refused line.
  m_Requests.erase(oldest != m_Requests.end() ? oldest : m_Requests.begin());
}

bool CQVAcquisitionQueues::TakeRequest(bool& drop) {
  if (m_Requests.empty()) return false;
  drop = m_Requests.front();
  m_Requests.pop_front();
  return true;
}
