#include "CQV_TouchProbeBeeper.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

#include "Sound.h"

namespace {

constexpr unsigned kToneMilliseconds = 50;
// Linux gives each thread its own nice value: this one yields to the
// user-interface thread.
constexpr int kBelowNormalNice = 5;

void LowerThisThreadPriority() {
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  ::setpriority(PRIO_PROCESS, thread, kBelowNormalNice);
}

}  // namespace

CQV_TouchProbeBeeper::~CQV_TouchProbeBeeper() { Stop(); }

void CQV_TouchProbeBeeper::Start() {
  Stop();
  {
    std::lock_guard lock(m_mutex);
    m_pending = kNoSound;
  }
  m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void CQV_TouchProbeBeeper::Finish() { m_thread.request_stop(); }

void CQV_TouchProbeBeeper::Stop() {
  if (!m_thread.joinable()) return;
  m_thread.request_stop();
  m_thread.join();
}

void CQV_TouchProbeBeeper::Request(Sound sound) {
  if (!IsRunning()) return;
  {
    std::lock_guard lock(m_mutex);
    m_pending = sound;
  }
  m_wake.notify_one();
}

bool CQV_TouchProbeBeeper::IsRunning() const {
  return m_thread.joinable() && !m_thread.get_stop_token().stop_requested();
}

void CQV_TouchProbeBeeper::Run(std::stop_token stop) {
  LowerThisThreadPriority();
  for (;;) {
    Sound sound = kNoSound;
    {
      std::unique_lock lock(m_mutex);
      // Wakes for a request or for the end of the mode; a pending tone is
      // still played after the end.
      m_wake.wait(lock, stop, [&] { return m_pending != kNoSound; });
      if (m_pending == kNoSound) return;
      sound = m_pending;
      m_pending = kNoSound;
    }
    if (sound == kAddPoint) {
      std::fputs("SOUND_ADD_POINT\n", stdout);
      platform::Beep(1000, kToneMilliseconds);
    } else {
      std::fputs("SOUND_DELETE_POINT\n", stdout);
      platform::Beep(500, kToneMilliseconds);
    }
  }
}
