/*
 * Checks the platform time scale, which makes program time run faster or slower than real time,
 * and checks that sleeps, deadlines and the millisecond clocks follow it. Real elapsed time is
 * measured with the steady clock to show how long a scaled wait really took. The fixture resets
 * the scale to 1.0 after every test, because each test may change it.
 */
#include "Clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using RealClock = std::chrono::steady_clock;

namespace {

// Returns the real elapsed time in fractional milliseconds, so a wait of a few milliseconds is not
// rounded away.
double RealMillisecondsSince(RealClock::time_point start) {
  return std::chrono::duration<double, std::milli>(RealClock::now() - start).count();
}

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTimeScale(1.0); }
};

TEST_F(ClockTest, ScaleRunsSecondsInMilliseconds) {
  ASSERT_TRUE(SetTimeScale(0.001));
  EXPECT_EQ(GetTimeScale(), 0.001);
  EXPECT_EQ(RealDuration(5000), std::chrono::milliseconds(5));

  auto start = RealClock::now();
  SleepMilliseconds(5000);
  double real = RealMillisecondsSince(start);
  // Reaching at least 4 of the expected 5 ms leaves some slack, and staying under 1000 ms shows
  // that the 5000 scaled milliseconds were not waited in real time.
  EXPECT_GE(real, 4.0);
  EXPECT_LT(real, 1000.0);

  start = RealClock::now();
  const std::uint32_t before = TimeGetTime();
  const Deadline deadline(5000);
  EXPECT_FALSE(deadline.Expired());
  EXPECT_GT(deadline.RemainingMilliseconds(), 0u);
  // Busy-waits on the deadline itself, so the loop ends only when the scaled clock reaches it.
  while (!deadline.Expired()) {
  }
  real = RealMillisecondsSince(start);
  EXPECT_GE(TimeGetTime() - before, 5000u);
  EXPECT_GE(real, 4.0);
  EXPECT_LT(real, 1000.0);
  EXPECT_EQ(deadline.RemainingMilliseconds(), 0u);
}

TEST_F(ClockTest, ChangingTheScaleDoesNotMakeTheClockJump) {
  const std::uint64_t before = ClockMilliseconds();
  ASSERT_TRUE(SetTimeScale(1000.0));  // slow clock
  const std::uint64_t atSlow = ClockMilliseconds();
  EXPECT_GE(atSlow, before);
  // A scale change must carry the clock on from its current value, and a jump of 1000 or more
  // would fail here.
  EXPECT_LT(atSlow - before, 1000u);
  ASSERT_TRUE(SetTimeScale(1.0));
  EXPECT_LT(ClockMilliseconds() - atSlow, 1000u);
}

TEST_F(ClockTest, InvalidScalesAreRefused) {
  for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)}) EXPECT_FALSE(SetTimeScale(bad)) << bad;
  EXPECT_EQ(GetTimeScale(), 1.0);
}

TEST_F(ClockTest, InfiniteDeadlinesNeverExpire) {
  const Deadline forever(kInfiniteWait);
  EXPECT_TRUE(forever.IsInfinite());
  EXPECT_FALSE(forever.Expired());
  EXPECT_EQ(forever.RemainingMilliseconds(), kInfiniteWait);
  EXPECT_EQ(forever.RealTimePoint(), RealClock::time_point::max());
  const Deadline now(0);
  EXPECT_TRUE(now.Expired());
}

}  // namespace
