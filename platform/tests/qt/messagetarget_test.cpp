/*
 * Exercises message targets on the Qt pump: handle lifetime in the handle table, posted versus
 * sent delivery order, dropping of queued messages when a target or its parent dies, and numbered
 * timers. Tests build recording targets through the fixture, whose handler appends target, id and
 * wParam to a shared log and returns twice the wParam. They then run the singleton MessagePump
 * until a condition holds or a deadline passes. SetUp makes sure an application exists before any
 * QObject is built, and TearDown restores the time scale that one test changes.
 */
#include "AppHost.h"
#include "Clock.h"
#include "HandleTable.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "QtWarningLog.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Message id used for every non-timer message here; the checks only compare it with itself.
constexpr std::uint32_t kTest = 0x9400;

// One logged delivery; the defaulted equality lets a whole log be compared with an expected
// vector.
struct Delivery {
  Handle target;
  std::uint32_t id;
  WParam wParam;
  bool operator==(const Delivery&) const = default;
};

class MessageTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override { SetTimeScale(1.0); }

  // A target that records what reaches it.
  std::unique_ptr<MessageTarget> Recorder(QObject* parent = nullptr) {
    // The handle is captured by value, so the logging lambda never needs the target pointer
    // itself.
    auto target = std::make_unique<MessageTarget>(parent);
    Handle handle = target->GetHandle();
    target->SetHandler([this, handle](const Message& m) {
      m_log.push_back({handle, m.id, m.wParam});
      // Returning twice the wParam lets a SendMessageTo result prove that this handler answered:
      // sending 21 yields 42.
      return static_cast<LParam>(m.wParam * 2);
    });
    return target;
  }

  // Delivers everything that is waiting, within a generous bound.
  void Drain() { MessagePump::Instance().Run(10000, [] { return MessagePump::Instance().Pending() == 0; }); }

  // Filled only by Recorder handlers, in delivery order; tests compare it whole or clear it
  // between phases.
  std::vector<Delivery> m_log;
};

TEST_F(MessageTargetTest, HandlesAreUniqueAndDieWithTheirTarget) {
  auto a = Recorder();
  auto b = Recorder();
  const Handle handleA = a->GetHandle();
  EXPECT_NE(handleA, 0u);
  EXPECT_NE(handleA, b->GetHandle());
  EXPECT_EQ(MessageTarget::FromHandle(handleA), a.get());

  // Destroying the target withdraws its handle: lookup yields null, posting reports failure, and
  // sending returns 0 without calling any handler.
  a.reset();
  EXPECT_EQ(MessageTarget::FromHandle(handleA), nullptr);
  EXPECT_FALSE(PostMessageTo(handleA, kTest));
  EXPECT_EQ(SendMessageTo(handleA, kTest, 4), 0);
  // A new target never takes the handle of a dead one.
  auto c = Recorder();
  EXPECT_NE(c->GetHandle(), handleA);
}

TEST_F(MessageTargetTest, AnyObjectCanHaveAHandle) {
  auto window = std::make_unique<QObject>();
  // Register is idempotent, so a second call for the same object returns the same handle; a null
  // object gets handle 0, which Lookup maps back to null.
  const Handle handle = HandleTable::Register(window.get());
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(HandleTable::Register(window.get()), handle);
  EXPECT_EQ(HandleTable::Find(window.get()), handle);
  EXPECT_EQ(HandleTable::Lookup(handle), window.get());
  EXPECT_EQ(HandleTable::Register(nullptr), 0u);
  EXPECT_EQ(HandleTable::Lookup(0), nullptr);
  // Not a message target: posting to it fails.
  EXPECT_FALSE(PostMessageTo(handle, kTest));

  // The table follows the QObject's destruction, so the handle goes stale without any explicit
  // unregister.
  window.reset();
  EXPECT_EQ(HandleTable::Lookup(handle), nullptr);
}

TEST_F(MessageTargetTest, PostedMessagesArriveInPostingOrderAndSendIsImmediate) {
  auto a = Recorder();
  auto b = Recorder();
  a->Post(kTest, 1);
  b->Post(kTest, 2);
  EXPECT_TRUE(PostMessageTo(a->GetHandle(), kTest, 3));
  EXPECT_EQ(SendMessageTo(b->GetHandle(), kTest, 21), 42);  // delivered now, before the queue
  // Only the sent message has arrived so far, which shows that posts wait until the pump runs.
  ASSERT_EQ(m_log.size(), 1u);
  Drain();
  // The send comes first, then the three posts in posting order, whichever target each went to.
  const std::vector<Delivery> expected{{b->GetHandle(), kTest, 21},
                                       {a->GetHandle(), kTest, 1},
                                       {b->GetHandle(), kTest, 2},
                                       {a->GetHandle(), kTest, 3}};
  EXPECT_EQ(m_log, expected);
}

TEST_F(MessageTargetTest, DestroyingATargetDropsItsMessagesAndThoseOfItsChildren) {
  auto parent = Recorder();
  auto survivor = Recorder();
  // Because the Qt parent deletes the child, resetting the parent below frees it too and the test
  // never deletes it.
  MessageTarget* child = Recorder(parent.get()).release();  // owned by its parent
  const Handle childHandle = child->GetHandle();
  parent->Post(kTest, 1);
  child->Post(kTest, 2);
  survivor->Post(kTest, 3);
  // Pending with a handle counts only that target's queued messages.
  EXPECT_EQ(MessagePump::Instance().Pending(childHandle), 1u);

  // Destroying the parent drops its own queued message and the child's, so only the survivor's
  // message is left to drain.
  parent.reset();
  EXPECT_EQ(MessageTarget::FromHandle(childHandle), nullptr);
  EXPECT_EQ(MessagePump::Instance().Pending(childHandle), 0u);
  Drain();
  const std::vector<Delivery> expected{{survivor->GetHandle(), kTest, 3}};
  EXPECT_EQ(m_log, expected);
}

TEST_F(MessageTargetTest, AHandlerMayDestroyItsOwnTarget) {
  auto doomed = std::make_unique<MessageTarget>();
  int handled = 0;
  // The handler resets the unique_ptr that holds its own target, destroying the target from inside
  // its dispatch; the pump must not touch the target afterwards.
  doomed->SetHandler([&](const Message&) {
    ++handled;
    doomed.reset();
    return LParam{0};
  });
  // Two posts: the second is still queued when the first destroys the target, and it must be
  // dropped with it.
  doomed->Post(kTest);
  doomed->Post(kTest);
  Drain();
  EXPECT_EQ(handled, 1);  // the second message died with its target
  EXPECT_EQ(doomed, nullptr);
}

TEST_F(MessageTargetTest, NumberedTimersPostTheirNumberAndStop) {
  auto target = Recorder();
  // Two timers with 5 ms intervals; each elapse arrives as kTimerMessage with the timer's number
  // in wParam.
  target->SetTimer(3, 5);
  target->SetTimer(768, 5);
  EXPECT_TRUE(target->HasTimer(3));
  auto seen = [&](WParam number) {
    for (const Delivery& d : m_log)
      if (d.id == kTimerMessage && d.wParam == number) return true;
    return false;
  };
  // Run returns PumpEnd::Condition once the predicate holds, before the 10000 deadline.
  EXPECT_EQ(MessagePump::Instance().Run(10000, [&] { return seen(3) && seen(768); }), PumpEnd::Condition);

  // KillTimer reports whether a timer of that number existed, so a second kill of 3 fails.
  EXPECT_TRUE(target->KillTimer(3));
  EXPECT_FALSE(target->KillTimer(3));
  EXPECT_TRUE(target->KillTimer(768));
  // With both timers killed, the log is cleared, and pumping for 50 must bring no elapse at all,
  // not even one already queued.
  m_log.clear();
  MessagePump::Instance().Run(50, [] { return false; });
  EXPECT_TRUE(m_log.empty());
}

TEST_F(MessageTargetTest, ATimerHasAtMostOneElapseWaitingAndKillDropsIt) {
  auto target = Recorder();
  auto elsewhere = Recorder();
  // This post is queued before the timer starts, so Pending can tell the timer's waiting elapse
  // apart from it.
  target->Post(kTest, 9);
  target->SetTimer(1, 1);
  // While a pump serves another target only, the timer elapses many times.
  EXPECT_EQ(MessagePump::Instance().RunFiltered(elsewhere.get(), 40, [] { return false; }), PumpEnd::Deadline);
  // Two are waiting: the post and a single elapse, however often the 1 ms timer fired during the
  // 40.
  EXPECT_EQ(MessagePump::Instance().Pending(target->GetHandle()), 2u);

  // Killing the timer also drops its waiting elapse, leaving only the post.
  EXPECT_TRUE(target->KillTimer(1));
  EXPECT_EQ(MessagePump::Instance().Pending(target->GetHandle()), 1u);
  Drain();
  const std::vector<Delivery> expected{{target->GetHandle(), kTest, 9}};
  EXPECT_EQ(m_log, expected);
}

TEST_F(MessageTargetTest, DestroyedTargetsTimersStop) {
  auto target = Recorder();
  target->SetTimer(7, 1);
  // The target goes right after its timer starts; the pumping that follows must deliver nothing.
  target.reset();
  MessagePump::Instance().Run(30, [] { return false; });
  EXPECT_TRUE(m_log.empty());
}

TEST_F(MessageTargetTest, ATimerLongerThanQtCanCountIsCappedNotRefused) {
  // Qt counts intervals in int milliseconds; like the 24.8-day cap of the
  // original timers, a longer interval runs at that cap.
  platform::testing::QtWarningLog warnings;
  auto target = Recorder();
  target->SetTimer(5, kInfiniteWait - 1);
  // QtWarningLog collects Qt warnings while it lives; an empty list shows that Qt accepted the
  // huge interval without complaint.
  EXPECT_EQ(warnings.Warnings(), std::vector<std::string>{});
}

TEST_F(MessageTargetTest, TimersFollowTheClockScale) {
  // SetTimeScale reports success; TearDown puts the scale back to 1.0 whatever happens in this
  // test.
  ASSERT_TRUE(SetTimeScale(0.001));
  auto target = Recorder();
  target->SetTimer(1, 60000);  // one clock minute: 60 real milliseconds
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MessagePump::Instance().Run(600000, [&] { return !m_log.empty(); }), PumpEnd::Condition);
  // Without scaling, the first elapse would need a full real minute, well past this 20-second
  // limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
