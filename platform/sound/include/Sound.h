// The sound service: short tones, the stand-in for Windows' Beep.
//
// Beep sounds a tone one of three ways:
//  1. a BeepRecorder, while a test has one alive, records it;
//  2. headless (EnvironmentIsHeadless), the tone is a silence of its length;
//  3. otherwise it plays on the ALSA device "default"; where that device
//     cannot be opened (no audio device, no sound server) it is silent too.
// Any thread may call Beep; it blocks the calling thread while the tone
// lasts, never another thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

void Beep(unsigned frequency, unsigned milliseconds);

struct BeepRecord {
  unsigned frequency = 0;
  unsigned milliseconds = 0;
  bool operator==(const BeepRecord&) const = default;
};

// The test double: while it lives, every Beep is recorded here instead of
// being sounded (and returns at once). One recorder at a time.
class BeepRecorder {
 public:
  BeepRecorder();
  ~BeepRecorder();
  BeepRecorder(const BeepRecorder&) = delete;
  BeepRecorder& operator=(const BeepRecorder&) = delete;

  std::vector<BeepRecord> Beeps() const;
  // Waits, at most the real timeout, until count tones were recorded.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const;

  void Record(const BeepRecord& beep);

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_recorded;
  std::vector<BeepRecord> m_beeps;
};

// The tone's samples: a sine of the frequency at the rate, 16-bit, with short
// fades at both ends so that the speaker does not click.
std::vector<std::int16_t> ToneSamples(unsigned frequency, unsigned milliseconds, unsigned rate);

// Plays the tone on an ALSA device (48 kHz, mono, 16-bit) and waits until it
// has played. False when the device cannot be opened or refuses the samples.
bool PlayAlsaTone(const char* device, unsigned frequency, unsigned milliseconds);

}  // namespace platform
