/*
 * Tests named mutexes and events: a name keeps one object alive while any handle to it exists, a
 * mutex is recursive for the thread that holds it, and a manual-reset event wakes its waiters and
 * stays set. A second fixture loads two separately built modules, each with its own copy of the
 * platform classes. It checks that objects made, set, held or released in one module are seen by
 * the other and by this program. Further tests check the table library's exported symbols and that
 * a forked child gets its own copy of the table.
 */
#include "NamedSync.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "ElfSymbols.h"
#include "NamedSyncModule.h"

using namespace platform;

namespace {

class NamedSyncTest : public ::testing::Test {
 protected:
  // Several tests shrink the clock with SetTimeScale, and the setting would otherwise carry into
  // the tests that follow.
  void TearDown() override { SetTimeScale(1.0); }
};

TEST_F(NamedSyncTest, NamesLiveAsLongAsAHandle) {
  bool existed = true;
  // existed starts true, so the EXPECT_FALSE below proves that Create wrote false rather than
  // leaving the flag untouched.
  auto first = NamedMutex::Create(L"VideoMutex", &existed);
  EXPECT_FALSE(existed);
  auto second = NamedMutex::Create(L"VideoMutex", &existed);
  EXPECT_TRUE(existed);
  // One mutex behind both handles: a hold taken through one is given back
  // through the other.
  ASSERT_EQ(first->Wait(0), WaitResult::Signaled);
  EXPECT_TRUE(second->Release());
  // The single hold was given back through second, so first finds nothing left to release.
  EXPECT_FALSE(first->Release());
  EXPECT_NE(NamedMutex::Open(L"VideoMutex"), nullptr);
  EXPECT_EQ(NamedMutex::Open(L"videomutex"), nullptr);  // names compare exactly
  EXPECT_EQ(NamedEvent::Open(L"VideoMutex"), nullptr);  // events are another kind
  // Dropping one of the two handles keeps the name alive; Open fails only once the last handle is
  // gone.
  first.reset();
  EXPECT_NE(NamedMutex::Open(L"VideoMutex"), nullptr);
  second.reset();
  EXPECT_EQ(NamedMutex::Open(L"VideoMutex"), nullptr);
  // Objects without a name are never shared.
  auto a = NamedMutex::Create(L"", &existed);
  EXPECT_FALSE(existed);
  auto b = NamedMutex::Create(L"", &existed);
  EXPECT_FALSE(existed);
  ASSERT_EQ(a->Wait(0), WaitResult::Signaled);
  // Each empty-name Create made its own mutex, so b cannot release the hold taken through a.
  EXPECT_FALSE(b->Release());
  EXPECT_TRUE(a->Release());
  EXPECT_EQ(NamedMutex::Open(L""), nullptr);
}

TEST_F(NamedSyncTest, MutexWaitTimesOutWhileAnotherThreadOwnsIt) {
  SetTimeScale(0.01);  // 1000 ms of clock pass in 10 real ms
  auto mutex = NamedMutex::Create(L"PositionMutex");
  ASSERT_EQ(mutex->Wait(10), WaitResult::Signaled);
  ASSERT_EQ(mutex->Wait(10), WaitResult::Signaled);  // recursive for its owner
  std::promise<void> timedOut;
  std::promise<void> mayTake;
  // The promises order the steps. timedOut lets the main thread release only after this thread has
  // timed out and failed to release a mutex it never owned. mayTake lets this thread wait again
  // only after both holds are gone.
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
  // Two waits took two holds, so a third Release finds none.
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
  // This is a real sleep, not a scaled one; it gives the waiter time to block before Set, so the
  // test covers waking a waiter rather than finding the event already set.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  event->Set();
  EXPECT_EQ(waiter.get(), WaitResult::Signaled);
  // A manual-reset event stays set after it wakes a waiter, so each zero-timeout wait succeeds
  // until Reset.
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

// Named objects between separately built modules, each with its own copy of
// the platform classes, as an arm plug-in and the scanner driver are.
class NamedSyncModulesTest : public NamedSyncTest {
 protected:
  // Fails the test unless both modules loaded and each one's platformCopy differs from this
  // program's NamedEvent::Open and from the other's, so every test really crosses separate copies
  // of the platform code.
  void SetUp() override {
    ASSERT_TRUE(m_a.IsOpen() && m_b.IsOpen());
    const void* here = reinterpret_cast<const void*>(&NamedEvent::Open);
    ASSERT_NE(m_a->platformCopy, here);
    ASSERT_NE(m_b->platformCopy, here);
    ASSERT_NE(m_a->platformCopy, m_b->platformCopy);
  }

  NamedSyncModule m_a{"PlatformSyncModuleA.so"};
  NamedSyncModule m_b{"PlatformSyncModuleB.so"};
};

TEST_F(NamedSyncModulesTest, AnEventSetInOneModuleWakesAWaiterInAnother) {
  ASSERT_TRUE(m_a->createEvent(L"QVEventTrigger", false));
  auto waiter = std::async(std::launch::async, [&] { return m_b->waitEvent(L"QVEventTrigger", 10000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // 1 means module A found the event by name and set it.
  EXPECT_EQ(m_a->setEvent(L"QVEventTrigger"), 1);
  EXPECT_EQ(waiter.get(), 1) << "-1: the other module does not see the event; 0: it was not woken";
  // The program sees the same event, and a reset in one module shows in the
  // other.
  const auto here = NamedEvent::Open(L"QVEventTrigger");
  ASSERT_NE(here, nullptr);
  EXPECT_TRUE(here->IsSet());
  EXPECT_EQ(m_b->resetEvent(L"QVEventTrigger"), 1);
  EXPECT_EQ(m_a->isEventSet(L"QVEventTrigger"), 0);
  EXPECT_FALSE(here->IsSet());
  // Made by the program, seen by the modules; names compare exactly.
  bool existed = true;
  const auto armEvent = NamedEvent::Create(L"QVEventArmNeedsToWaitForTheTrigger", true, &existed);
  EXPECT_FALSE(existed);
  EXPECT_EQ(m_a->isEventSet(L"QVEventArmNeedsToWaitForTheTrigger"), 1);
  // false because the program's event of that name is still alive, so this call did not make it.
  EXPECT_FALSE(m_b->createEvent(L"QVEventArmNeedsToWaitForTheTrigger", false));
  EXPECT_EQ(m_b->isEventSet(L"qveventtrigger"), -1);
}

TEST_F(NamedSyncModulesTest, AMutexHeldInOneModuleBlocksAnother) {
  const auto mutex = NamedMutex::Create(L"PositionMutex");
  // Module A takes, with a zero timeout, the mutex this program made.
  ASSERT_EQ(m_a->waitMutex(L"PositionMutex", 0), 1);
  ASSERT_TRUE(m_b->setTimeScale(0.01));  // the module's own clock: 1000 ms pass in 10 real ms
  std::promise<void> timedOut;
  std::promise<void> mayTake;
  auto other = std::async(std::launch::async, [&] {
    const int whileHeld = m_b->waitMutex(L"PositionMutex", 1000);
    // The program's own handle cannot take the mutex either while module A holds it.
    const WaitResult programWhileHeld = mutex->Wait(0);
    timedOut.set_value();
    mayTake.get_future().wait();
    const int afterRelease = m_b->waitMutex(L"PositionMutex", 1000);
    const bool released = m_b->releaseMutex(L"PositionMutex");
    return std::tuple(whileHeld, programWhileHeld, afterRelease, released);
  });
  timedOut.get_future().wait();
  // Only this release lets module B take the mutex; B then gives it back, so the program can take
  // it at the end.
  EXPECT_TRUE(m_a->releaseMutex(L"PositionMutex"));
  mayTake.set_value();
  const auto [whileHeld, programWhileHeld, afterRelease, released] = other.get();
  EXPECT_EQ(whileHeld, 0) << "-1: the other module does not see the mutex; 1: it took it while held";
  EXPECT_EQ(programWhileHeld, WaitResult::Timeout) << "the program waits for the module's hold too";
  EXPECT_EQ(afterRelease, 1);
  EXPECT_TRUE(released);
  EXPECT_EQ(mutex->Wait(0), WaitResult::Signaled);
  EXPECT_TRUE(mutex->Release());
}

TEST_F(NamedSyncModulesTest, AnObjectOutlivesTheModuleThatMadeIt) {
  ASSERT_TRUE(m_a->createEvent(L"ArmReady", false));
  const auto here = NamedEvent::Open(L"ArmReady");
  ASSERT_NE(here, nullptr);
  // After Unload, dlopen with RTLD_NOLOAD returns a handle only if the library is still mapped;
  // that handle is closed at once, so the check itself keeps nothing loaded.
  m_a.Unload();
  void* still = ::dlopen((ExecutableFolder() / "PlatformSyncModuleA.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still) ::dlclose(still);
  ASSERT_EQ(still, nullptr) << "the module stayed loaded";
  EXPECT_EQ(m_b->setEvent(L"ArmReady"), 1);
  EXPECT_TRUE(here->IsSet());
}

TEST_F(NamedSyncModulesTest, NamesCreatedAtOnceFromTwoModulesMakeOneObject) {
  constexpr int kRounds = 200;
  std::promise<void> go;
  // The shared future lets both threads start creating at the same moment once go is set.
  std::shared_future<void> start = go.get_future().share();
  auto create = [&](const NamedSyncModule& module) {
    start.wait();
    int made = 0;
    for (int i = 0; i < kRounds; ++i) made += module->createEvent((L"Race" + std::to_wstring(i)).c_str(), false);
    return made;
  };
  auto inA = std::async(std::launch::async, create, std::cref(m_a));
  auto inB = std::async(std::launch::async, create, std::cref(m_b));
  go.set_value();
  // createEvent returns true only for the call that made the object, and modules keep every event
  // they create. So for each of the 200 names exactly one of the two calls wins, and the sum is
  // 200.
  EXPECT_EQ(inA.get() + inB.get(), kRounds);
}

TEST_F(NamedSyncTest, TheTableLibraryExportsItsInterfaceOnly) {
  // Compares the library's exported symbols with these nine interface functions.
  elfsymbols::ExpectExactExports(
      ExecutableFolder() / "libXeltoNamedSync.so",
      {"XeltoNamedSync_Create", "XeltoNamedSync_Open", "XeltoNamedSync_Release", "XeltoNamedSync_LockUntil",
       "XeltoNamedSync_Unlock", "XeltoNamedSync_Set", "XeltoNamedSync_Reset", "XeltoNamedSync_IsSet",
       "XeltoNamedSync_WaitUntil"});
}

TEST_F(NamedSyncTest, AForkedChildDoesNotShareTheTable) {
  const auto trigger = NamedEvent::Create(L"QVEventTrigger");
  // fork copies this process, including the table that holds QVEventTrigger.
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The child works on its own copy of what stood at the fork.
    const auto inherited = NamedEvent::Open(L"QVEventTrigger");
    const auto own = NamedEvent::Create(L"MadeByTheChild", true);
    if (inherited) inherited->Set();
    ::_exit(inherited && trigger->IsSet() && own->IsSet() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's copy of the table is not whole";
  // The child's Set and its new event stayed in its own copy, so the parent sees neither.
  EXPECT_FALSE(trigger->IsSet());
  EXPECT_EQ(NamedEvent::Open(L"MadeByTheChild"), nullptr);
}

}  // namespace
