// POSIX signals delivered to the event loop: while a watch lives, each of its
// signals is caught, written to a pipe by the handler (the only work done in
// signal context) and handed to the callback from the message queue, in the
// order the signals came. The previous handlers come back when the watch is
// destroyed. A newer watch of the same signal takes it over until it ends.
//
// Not for signals of faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL): those cannot
// wait for the loop. Loop thread only.
#pragma once

#include "MessageTarget.h"

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class SignalWatch {
 public:
  SignalWatch(std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal);
  ~SignalWatch();

  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // False when the pipe or a handler could not be set up.
  bool IsActive() const { return m_active; }

 private:
  struct Caught {
    int number;
    struct sigaction previous;
    int previousPipe;
  };

  void Drain();

  std::function<void(int)> m_onSignal;
  int m_pipe[2] = {-1, -1};
  std::vector<Caught> m_caught;
  bool m_active = false;
  MessageTarget m_window;
  std::unique_ptr<QSocketNotifier> m_readable;
};

}  // namespace platform
