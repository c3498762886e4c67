// The tone on an ALSA device.
#include "Sound.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace platform {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyMicroseconds = 100000;

// ALSA's library prints its failures on standard error; a missing device is
// an expected state here, answered by silence.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};

}  // namespace

bool PlayAlsaTone(const char* device, unsigned frequency, unsigned milliseconds) {
  static const int quiet = snd_lib_error_set_handler(&QuietAlsaErrors);
  (void)quiet;
  snd_pcm_t* opened = nullptr;
  if (snd_pcm_open(&opened, device, SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
  const std::unique_ptr<snd_pcm_t, PcmCloser> pcm(opened);
  if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyMicroseconds) < 0)
    return false;
  const std::vector<std::int16_t> samples = ToneSamples(frequency, milliseconds, kRate);
  std::size_t written = 0;
  while (written < samples.size()) {
    snd_pcm_sframes_t n = snd_pcm_writei(pcm.get(), samples.data() + written, samples.size() - written);
    if (n < 0) n = snd_pcm_recover(pcm.get(), static_cast<int>(n), 1);
    if (n < 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return snd_pcm_drain(pcm.get()) >= 0;
}

}  // namespace platform
