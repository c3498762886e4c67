#include "NamedSync.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace platform;

namespace {

class NamedSyncTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTimeScale(1.0); }
};

TEST_F(NamedSyncTest, NamesLiveAsLongAsAHandle) {
  bool existed = true;
  auto first = NamedMutex::Create(L"VideoMutex", &existed);
  EXPECT_FALSE(existed);
  auto second = NamedMutex::Create(L"VideoMutex", &existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(first, second);
  EXPECT_EQ(NamedMutex::Open(L"VideoMutex"), first);
  EXPECT_EQ(NamedMutex::Open(L"videomutex"), nullptr);  // names compare exactly
  EXPECT_EQ(NamedEvent::Open(L"VideoMutex"), nullptr);  // events are another kind
  first.reset();
  second.reset();
  EXPECT_EQ(NamedMutex::Open(L"VideoMutex"), nullptr);
  // Objects without a name are never shared.
  auto a = NamedMutex::Create(L"");
  auto b = NamedMutex::Create(L"");
  EXPECT_NE(a, b);
  EXPECT_EQ(NamedMutex::Open(L""), nullptr);
}

TEST_F(NamedSyncTest, MutexWaitTimesOutWhileAnotherThreadOwnsIt) {
  SetTimeScale(0.01);  // 1000 ms of clock pass in 10 real ms
  auto mutex = NamedMutex::Create(L"PositionMutex");
  ASSERT_EQ(mutex->Wait(10), WaitResult::Signaled);
  ASSERT_EQ(mutex->Wait(10), WaitResult::Signaled);  // recursive for its owner
  std::promise<void> timedOut;
  std::promise<void> mayTake;
  auto other = std::async(std::launch::async, [&] {
    auto same = NamedMutex::Open(L"PositionMutex");
    const WaitResult whileHeld = same->Wait(1000);
    const bool releasedWithoutOwning = same->Release();
    timedOut.set_value();
    mayTake.get_future().wait();
    const WaitResult afterRelease = same->Wait(kInfiniteWait);
    const bool releasedByOwner = same->Release();
    return std::tuple(whileHeld, releasedWithoutOwning, afterRelease, releasedByOwner);
  });
  timedOut.get_future().wait();
  EXPECT_TRUE(mutex->Release());
  EXPECT_TRUE(mutex->Release());
  EXPECT_FALSE(mutex->Release());
  mayTake.set_value();
  const auto [whileHeld, releasedWithoutOwning, afterRelease, releasedByOwner] = other.get();
  EXPECT_EQ(whileHeld, WaitResult::Timeout);
  EXPECT_FALSE(releasedWithoutOwning);
  EXPECT_EQ(afterRelease, WaitResult::Signaled);
  EXPECT_TRUE(releasedByOwner);
}

TEST_F(NamedSyncTest, ManualResetEventWakesWaitersAndStaysSet) {
  SetTimeScale(0.001);
  auto event = NamedEvent::Create(L"QVEventTrigger");
  EXPECT_FALSE(event->IsSet());
  EXPECT_EQ(event->Wait(5000), WaitResult::Timeout);  // 5 real ms
  auto waiter = std::async(std::launch::async, [] {
    return NamedEvent::Open(L"QVEventTrigger")->Wait(kInfiniteWait);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  event->Set();
  EXPECT_EQ(waiter.get(), WaitResult::Signaled);
  EXPECT_EQ(event->Wait(0), WaitResult::Signaled);
  EXPECT_EQ(event->Wait(0), WaitResult::Signaled);
  event->Reset();
  EXPECT_EQ(event->Wait(0), WaitResult::Timeout);
  bool existed = false;
  auto set = NamedEvent::Create(L"QVEventArmNeedsToWaitForTheTrigger", true, &existed);
  EXPECT_FALSE(existed);
  EXPECT_TRUE(set->IsSet());
  // Opening by Create keeps the state of the living event.
  EXPECT_TRUE(NamedEvent::Create(L"QVEventArmNeedsToWaitForTheTrigger", false)->IsSet());
}

}  // namespace
