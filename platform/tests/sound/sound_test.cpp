// The sound service: the tone's samples, its playing through ALSA (into a
// file through ALSA's own file device, so no sound card is needed), the
// recorder that tests assert beeps with, and silence when headless.
#include "Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../TempFolder.h"
#include "Clock.h"
#include "Headless.h"

namespace {

// Sign changes from negative to non-negative: one per period of a sine.
int RisingZeroCrossings(const std::vector<std::int16_t>& samples) {
  // Counts only rising crossings: a full sine period has one rising and one falling.
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  return crossings;
}

TEST(ToneSamplesTest, LengthPitchAndFades) {
  struct Case {
    unsigned frequency, milliseconds, rate;
  };
  for (const Case c : {Case{1000, 50, 48000}, Case{500, 50, 48000}, Case{440, 200, 44100}}) {
    const std::vector<std::int16_t> samples = platform::ToneSamples(c.frequency, c.milliseconds, c.rate);
    // For example, 48000 Hz × 50 ms / 1000 = 2400 samples.
    ASSERT_EQ(samples.size(), std::size_t{c.rate} * c.milliseconds / 1000) << c.frequency;
    const int periods = static_cast<int>(c.frequency * c.milliseconds / 1000);
    // 1000 Hz for 50 ms is 50 periods. The tolerance of 1 allows for the zero first and last
    // samples.
    EXPECT_NEAR(RisingZeroCrossings(samples), periods, 1) << c.frequency;
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples.back(), 0) << "the tone fades out instead of ending with a click";
    std::int16_t peak = 0;
    for (std::int16_t s : samples) peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(s)));
    // The peak stays between 12000 and 14000, well inside the int16 range.
    EXPECT_GT(peak, 12000);
    EXPECT_LT(peak, 14000);
  }
  EXPECT_TRUE(platform::ToneSamples(1000, 0, 48000).empty());
}

TEST(AlsaToneTest, PlaysTheSamplesOnTheDevice) {
  TempFolder folder;
  const std::string file = folder / "tone.raw";
  // ALSA's file device writes raw frames to the file, so no sound card is needed.
  const std::string device = "file:FILE=" + file + ",FORMAT=raw";
  ASSERT_TRUE(platform::PlayAlsaTone(device.c_str(), 1000, 50));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::int16_t> expected = platform::ToneSamples(1000, 50, 48000);
  // The file may hold more than the tone, so only the first 2400 samples at 48000 Hz are compared,
  // in native byte order.
  ASSERT_GE(bytes.size(), expected.size() * 2);
  std::vector<std::int16_t> played(expected.size());
  std::memcpy(played.data(), bytes.data(), expected.size() * 2);
  EXPECT_EQ(played, expected);
}

TEST(AlsaToneTest, AnUnknownDeviceIsRefused) {
  EXPECT_FALSE(platform::PlayAlsaTone("no_such_device_xelto", 1000, 50));
}

TEST(BeepRecorderTest, RecordsEveryBeepWhileAlive) {
  {
    // The recorder captures beeps from any thread while it exists, in the order they happen.
    platform::BeepRecorder recorder;
    platform::Beep(1000, 50);
    std::thread other([] { platform::Beep(500, 50); });
    ASSERT_TRUE(recorder.WaitForCount(2, std::chrono::seconds(10)));
    other.join();
    EXPECT_EQ(recorder.Beeps(), (std::vector<platform::BeepRecord>{{1000, 50}, {500, 50}}));
    // WaitForCount returns false once the timeout passes without a third beep.
    EXPECT_FALSE(recorder.WaitForCount(3, std::chrono::milliseconds(1)));
  }
  platform::BeepRecorder next;
  EXPECT_TRUE(next.Beeps().empty()) << "a new recorder starts empty";
}

TEST(BeepTest, HeadlessIsSilentForTheToneLength) {
  ASSERT_TRUE(platform::EnvironmentIsHeadless()) << "the tests run with QT_QPA_PLATFORM=offscreen";
  const double scale = platform::GetTimeScale();
  // The old scale is kept so it can be restored. The measured clock must still show at least the
  // full 500 ms.
  ASSERT_TRUE(platform::SetTimeScale(0.01));
  const std::uint64_t before = platform::ClockMilliseconds();
  platform::Beep(1000, 500);
  EXPECT_GE(platform::ClockMilliseconds() - before, 500u) << "the silence lasts as long as the tone";
  platform::SetTimeScale(scale);
}

}  // namespace
