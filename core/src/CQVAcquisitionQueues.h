// CQVAcquisitionQueues: the queues that pair laser lines with poses while the
// scanner streams. Lines wait under "VideoMutex", poses (each with a status
// byte) under "PositionMutex"; every wait is 10 ms and no lock is held while
// a client message is sent. Where both locks are held, "PositionMutex" is
// taken first.
//
// Pairing: the n-th line taken pairs with the n-th pose taken. A line and the
// pose that belongs to it are queued together or not at all:
// - a pose computed for a line (counter machines), or given by the host while
//   it is asked about the arriving line (message 31, see PoseQuestionScope),
//   is queued only with its line;
// - a pose given later answers the oldest line still waiting for one; the
//   answer meant for a line that was refused is dropped;
// - "no pose" drops the line it answers, never another.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "CQVListLC.h"
#include "CQV_Matrix.h"
#include "NamedSync.h"

struct QueuedPose {
  CQV_Matrix pose;
  std::uint8_t status = 0;
};

// The host's answer to message 31 for the arriving line.
struct PoseAnswer {
  enum class Kind { None, Pose, NoPose };
  Kind kind = Kind::None;
  QueuedPose pose;
  PoseAnswer* outer = nullptr;  // the question open around this one
};

class CQVAcquisitionQueues {
 public:
  // A queue accepts a push while it holds at most this many entries.
  static constexpr std::size_t kMaxAhead = 100;
  // Lock waits, in clock milliseconds.
  static constexpr std::uint32_t kLockWaitMs = 10;

  // Keeps `answer` open as the question about the arriving line while the
  // scope lives (message 31 is sent inside it). Questions nest: the
  // innermost open one receives the answer.
  class PoseQuestionScope {
   public:
    PoseQuestionScope(CQVAcquisitionQueues& queues, PoseAnswer& answer);
    ~PoseQuestionScope();
    PoseQuestionScope(const PoseQuestionScope&) = delete;
    PoseQuestionScope& operator=(const PoseQuestionScope&) = delete;

   private:
    CQVAcquisitionQueues& m_queues;
    PoseAnswer& m_answer;
  };

  // Creates (or opens) "VideoMutex" and "PositionMutex"; false when either
  // cannot be had. CloseMutexes drops both: every later wait fails.
  bool CreateMutexes();
  void CloseMutexes();

  // Queues a line with the pose that belongs to it (null: none yet; when
  // poseAwaited, the host answers later). Full queues and lock time-outs
  // refuse both, with the trace, error (8, 23, 20, 21) and message 255.
  bool SetLaserLine(CQVListLC&& line, const QueuedPose* pose, bool poseAwaited);
  // A line refused before it reached SetLaserLine: an answer still owed for
  // it (poseAwaited and not answered) will be dropped when it comes.
  void RefuseLine(const PoseAnswer& answer, bool poseAwaited);

  // A pose from the host. `queued` tells whether it joined the pose queue
  // (false when it answered the open question or a refused line).
  // Time-out: error 21; a full queue: error 23 and message 255; false.
  bool SetMachinePosition(const QueuedPose& pose, bool& queued);
  // The host has no pose for the line it was asked about. A full pose queue
  // gives error 23 and message 255; a time-out error 21 (or 20); false.
  bool SetNoMachinePositionAvailable();

  // Takes the oldest line and its pose. -1 with nothing taken on a time-out
  // (error 20 or 21) or an empty line queue (error 7); otherwise the number
  // of lines queued before the call. `pose` is empty when no pose was queued
  // for the line (the line is then lost).
  int PopLine(CQVListLC& line, std::optional<QueuedPose>& pose);
  // Takes the oldest line only when its pose is queued too; false, nothing
  // taken and no error, otherwise (a lock time-out: error 20 or 21).
  bool PopPair(CQVListLC& line, QueuedPose& pose);

  // Empties the queues and resets the three counters; false on a time-out
  // (error 20 or 21).
  bool RemoveAllBuffer();

  // Sends message 30 when a line is queued, a client callback is set and
  // the lines announced are fewer than both the lines and the poses received.
  void NotifyXYZLaserLine();

  // The busy flag of the line callback, under the busy lock.
  bool IsBusy();
  void SetBusy(bool busy);

 private:
  // Notes that the oldest request now expects a line's pose (false) or a
  // refused line's pose to drop (true), keeping the list bounded.
  void AddRequest(bool drop);
  // An answer arrives: true when it is owed to a request (taken off).
  bool TakeRequest(bool& drop);
  // PopLine and PopPair (onlyPaired: nothing without a queued pose).
  int Pop(CQVListLC& line, std::optional<QueuedPose>& pose, bool onlyPaired);
  bool HasQuestion() const { return m_pQuestion != nullptr && m_pQuestion->kind == PoseAnswer::Kind::None; }

  std::shared_ptr<platform::NamedMutex> m_VideoMutex;
  std::shared_ptr<platform::NamedMutex> m_PositionMutex;

  std::deque<CQVListLC> m_Lines;
  std::deque<QueuedPose> m_Poses;
  // Answers owed by the host, oldest first: false for a queued line waiting
  // for its pose, true for a line that was refused.
  std::deque<bool> m_Requests;
  PoseAnswer* m_pQuestion = nullptr;

  std::uint32_t m_nLinesReceived = 0;
  std::uint32_t m_nPosesReceived = 0;
  std::uint32_t m_nLinesAnnounced = 0;

  std::mutex m_BusyLock;
  bool m_bBusy = false;
};
