/*
 * Beep tries three sinks in turn: a live BeepRecorder, then ALSA unless the environment is
 * headless, then a plain sleep of the tone's length. Beep and the recorders meet through one
 * global pointer guarded by g_recorderMutex, and ToneSamples builds the samples that the ALSA path
 * writes.
 */
#include "Sound.h"

#include "Clock.h"
#include "Headless.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

std::mutex g_recorderMutex;
BeepRecorder* g_recorder = nullptr;

// Records the tone when a recorder is alive; false otherwise.
bool RecordBeep(const BeepRecord& beep) {
  // The lock is held through Record, so a recorder's destructor, which takes the same mutex,
  // cannot finish while a tone is being recorded into it.
  std::lock_guard lock(g_recorderMutex);
  if (g_recorder == nullptr) return false;
  g_recorder->Record(beep);
  return true;
}

}  // namespace

void Beep(unsigned frequency, unsigned milliseconds) {
  if (RecordBeep({frequency, milliseconds})) return;
  if (!EnvironmentIsHeadless() && PlayAlsaTone("default", frequency, milliseconds)) return;
  SleepMilliseconds(milliseconds);
}

BeepRecorder::BeepRecorder() {
  std::lock_guard lock(g_recorderMutex);
  g_recorder = this;
}

BeepRecorder::~BeepRecorder() {
  std::lock_guard lock(g_recorderMutex);
  // Only the registered recorder unregisters itself; when a newer one has replaced it, the newer
  // one stays.
  if (g_recorder == this) g_recorder = nullptr;
}

std::vector<BeepRecord> BeepRecorder::Beeps() const {
  std::lock_guard lock(m_mutex);
  return m_beeps;
}

bool BeepRecorder::WaitForCount(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_recorded.wait_for(lock, timeout, [&] { return m_beeps.size() >= count; });
}

void BeepRecorder::Record(const BeepRecord& beep) {
  {
    std::lock_guard lock(m_mutex);
    m_beeps.push_back(beep);
  }
  m_recorded.notify_all();
}

std::vector<std::int16_t> ToneSamples(unsigned frequency, unsigned milliseconds, unsigned rate) {
  // Example: rate 48000 and 250 ms give 12000 samples and a fade of min(240, 3000) = 240 samples.
  const std::size_t count = static_cast<std::size_t>(rate) * milliseconds / 1000;
  // 5 ms linear fades, at most a quarter of the tone each.
  const std::size_t fade = std::min<std::size_t>(rate / 200, count / 4);
  constexpr double kAmplitude = 0.4 * 32767.0;
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    double envelope = 1.0;
    if (i < fade) envelope = static_cast<double>(i) / static_cast<double>(fade);
    // Below four samples the fade is 0 and neither branch runs, so there is no division by zero.
    if (count - 1 - i < fade) envelope = static_cast<double>(count - 1 - i) / static_cast<double>(fade);
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
    samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * envelope * std::sin(phase)));
  }
  return samples;
}

}  // namespace platform
