// The beeper of a touch-probe collection: one thread per collection mode that
// plays the tone of each point added (1000 Hz) or deleted (500 Hz), 50 ms
// each, so that the user hears every touch the arm reports. A request that
// arrives before the previous one was played replaces it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

class CQV_TouchProbeBeeper {
 public:
  enum Sound { kNoSound = 0, kAddPoint = 1, kDeletePoint = 2 };

  CQV_TouchProbeBeeper() = default;
  // Stop.
  ~CQV_TouchProbeBeeper();
  CQV_TouchProbeBeeper(const CQV_TouchProbeBeeper&) = delete;
  CQV_TouchProbeBeeper& operator=(const CQV_TouchProbeBeeper&) = delete;

  // Starts the thread of a new mode at below-normal priority. The thread of
  // an earlier mode is ended first (it plays what is pending), so that one
  // beeper thread runs at most. Requests made before the start are dropped.
  void Start();
  // Lets the thread end once nothing is pending; does not wait for it.
  void Finish();
  // Finish, and waits until the thread has ended.
  void Stop();
  // Asks for a tone; nothing when no thread runs.
  void Request(Sound sound);
  // A thread was started and not yet told to finish.
  bool IsRunning() const;

 private:
  void Run(std::stop_token stop);

  mutable std::mutex m_mutex;
  std::condition_variable_any m_wake;
  Sound m_pending = kNoSound;
  std::jthread m_thread;
};
