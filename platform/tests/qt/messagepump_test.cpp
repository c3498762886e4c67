#include "AppHost.h"
#include "Clock.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "QtWarningLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;
using platform::testing::QtWarningLog;

namespace {

constexpr std::uint32_t kTest = 0x9400;

class MessagePumpTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  void TearDown() override { SetTimeScale(1.0); }

  // A target that logs "<name><wParam>" for each message, then runs the
  // reaction given for that wParam.
  std::unique_ptr<MessageTarget> Named(const std::string& name, QObject* parent = nullptr) {
    return std::make_unique<MessageTarget>(parent, [this, name](const Message& m) {
      m_log.push_back(name + std::to_string(m.wParam));
      if (auto react = m_reactions.find(name + std::to_string(m.wParam)); react != m_reactions.end())
        react->second();
      return LParam{0};
    });
  }

  static MessagePump& Pump() { return MessagePump::Instance(); }
  static bool Never() { return false; }

  std::vector<std::string> m_log;
  std::map<std::string, std::function<void()>> m_reactions;
};

// Generous bound on the real time of a wait that must not hang.
constexpr auto kSanity = std::chrono::seconds(20);

TEST_F(MessagePumpTest, BothPumpsKeepTheirDeadlineWithNoTrafficAtAll) {
  auto root = Named("r");
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "unfiltered");
    const std::uint64_t clockStart = ClockMilliseconds();
    const auto realStart = std::chrono::steady_clock::now();
    const PumpEnd end = filtered ? Pump().RunFiltered(root.get(), 50, Never) : Pump().Run(50, Never);
    EXPECT_EQ(end, PumpEnd::Deadline);
    EXPECT_GE(ClockMilliseconds() - clockStart, 50u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, kSanity);
  }
}

TEST_F(MessagePumpTest, ADeadlineInClockTimeFollowsTheScale) {
  ASSERT_TRUE(SetTimeScale(0.0001));
  const auto realStart = std::chrono::steady_clock::now();
  // Ten clock minutes: 60 real milliseconds.
  EXPECT_EQ(Pump().Run(600000, Never), PumpEnd::Deadline);
  SetTimeScale(1.0);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, kSanity);
}

TEST_F(MessagePumpTest, ADeadlineFollowsAScaleChangeDuringThePump) {
  auto target = Named("t");
  m_reactions["t1"] = [] { SetTimeScale(0.0001); };
  target->Post(kTest, 1);
  const auto realStart = std::chrono::steady_clock::now();
  // One clock minute: six real milliseconds once the clock runs fast.
  EXPECT_EQ(Pump().Run(60000, Never), PumpEnd::Deadline);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, kSanity);
}

TEST_F(MessagePumpTest, TheDeadlineComesAfterTheMessagesAlreadyWaiting) {
  // A reply already queued when the deadline passes (the thread was busy in
  // a handler, or not scheduled at all) still ends the wait on its condition,
  // as a timer message comes only after the messages posted before it.
  for (const std::uint32_t limitMs : {20u, 0u}) {
    for (const bool filtered : {false, true}) {
      SCOPED_TRACE(std::to_string(limitMs) + (filtered ? " ms, filtered" : " ms, unfiltered"));
      auto owner = Named("w");
      bool acknowledged = false;
      m_reactions["w1"] = [] { SleepMilliseconds(60); };
      m_reactions["w2"] = [&] { acknowledged = true; };
      owner->Post(kTest, 1);
      owner->Post(kTest, 2);
      const auto until = [&] { return acknowledged; };
      const PumpEnd end = filtered ? Pump().RunFiltered(owner.get(), limitMs, until) : Pump().Run(limitMs, until);
      EXPECT_EQ(end, PumpEnd::Condition);
    }
  }
  // What is posted after that is not waited for: a target that posts itself
  // again and again does not hold the pump past its deadline.
  auto busy = Named("b");
  m_reactions["b1"] = [&] { busy->Post(kTest, 1); };
  busy->Post(kTest, 1);
  const auto realStart = std::chrono::steady_clock::now();
  EXPECT_EQ(Pump().Run(20, Never), PumpEnd::Deadline);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, kSanity);
}

TEST_F(MessagePumpTest, AConditionThatThrowsLeavesThePumpsInOrder) {
  auto outer = Named("o");
  auto other = Named("x");
  m_reactions["o1"] = [] {
    EXPECT_THROW(Pump().Run(10000, []() -> bool { throw std::runtime_error("condition"); }), std::runtime_error);
  };
  outer->Post(kTest, 1);
  outer->Post(kTest, 2);
  EXPECT_EQ(Pump().Run(10000, [&] { return Pump().Pending(outer->GetHandle()) == 0; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"o1", "o2"}));

  // The thrown pump is gone: a filtered pump serves its own root again.
  other->Post(kTest, 1);
  outer->Post(kTest, 3);
  EXPECT_EQ(Pump().RunFiltered(outer.get(), 10000, [&] { return Pump().Pending(outer->GetHandle()) == 0; }),
            PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"o1", "o2", "o3"}));
  EXPECT_EQ(Pump().Pending(other->GetHandle()), 1u);
}

TEST_F(MessagePumpTest, AWaitLongerThanQtCanCountIsStillArmed) {
  // Qt counts timer intervals in int milliseconds (24.8 days); a longer wait
  // must neither be refused by Qt nor complain on every pass.
  QtWarningLog warnings;
  auto target = Named("t");
  target->Post(kTest, 1);
  EXPECT_EQ(Pump().Run(kInfiniteWait, [&] { return !m_log.empty(); }), PumpEnd::Condition);
  EXPECT_EQ(warnings.Warnings(), std::vector<std::string>{});
}

TEST_F(MessagePumpTest, ConditionIsCheckedOnEntryAndAfterEachMessage) {
  auto target = Named("t");
  target->Post(kTest, 1);
  EXPECT_EQ(Pump().Run(1000, [] { return true; }), PumpEnd::Condition);
  EXPECT_TRUE(m_log.empty());  // true on entry: nothing delivered

  bool done = false;
  m_reactions["t2"] = [&] { done = true; };
  target->Post(kTest, 2);
  target->Post(kTest, 3);
  EXPECT_EQ(Pump().Run(10000, [&] { return done; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(Pump().Pending(target->GetHandle()), 1u);  // t3 still waits
}

// A message dispatched while nothing waits is delivered at once, then what
// its handler posted; behind a waiting message it waits its turn; a pump
// whose condition its delivery meets (here dispatched from inside a
// handler, as a nested loop's notice would be) delivers nothing more.
TEST_F(MessagePumpTest, ADispatchedMessageIsDeliveredAtOnceOnlyWhenItComesNext) {
  auto target = Named("t");
  const Message one{target->GetHandle(), kTest, 1, 0};
  m_reactions["t1"] = [&] { target->Post(kTest, 2); };
  Pump().Dispatch(one);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1", "t2"}));

  m_log.clear();
  target->Post(kTest, 3);
  Pump().Dispatch(Message{target->GetHandle(), kTest, 4, 0});
  EXPECT_TRUE(m_log.empty());
  EXPECT_EQ(Pump().Run(10000, [&] { return Pump().Pending() == 0; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t3", "t4"}));

  m_log.clear();
  bool met = false;
  m_reactions["t5"] = [&] {
    met = true;
    target->Post(kTest, 6);
  };
  m_reactions["t7"] = [&] { Pump().Dispatch(Message{target->GetHandle(), kTest, 5, 0}); };
  target->Post(kTest, 7);
  EXPECT_EQ(Pump().Run(10000, [&] { return met; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t7", "t5"}));
  EXPECT_EQ(Pump().Pending(target->GetHandle()), 1u);  // t6 waits for the next pump
  EXPECT_EQ(Pump().Run(10000, [&] { return Pump().Pending() == 0; }), PumpEnd::Condition);
}

// A dispatched handler that runs an event loop of its own (a dialog) gets
// the messages it posted before delivered by that loop.
TEST_F(MessagePumpTest, AnEventLoopOfADispatchedHandlerDeliversWhatItPosted) {
  auto target = Named("t");
  auto other = Named("o");
  bool timedOut = false;
  QPointer<QEventLoop> running;
  m_reactions["o1"] = [&] {
    if (running) running->quit();
  };
  m_reactions["t1"] = [&] {
    other->Post(kTest, 1);
    QEventLoop dialog;
    running = &dialog;
    QTimer::singleShot(std::chrono::seconds(10), &dialog, [&] {
      timedOut = true;
      dialog.quit();
    });
    dialog.exec();
  };
  Pump().Dispatch(Message{target->GetHandle(), kTest, 1, 0});
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1", "o1"}));
}

TEST_F(MessagePumpTest, AFilteredPumpServesItsRootAndChildrenAndLeavesTheRestQueued) {
  auto root = Named("r");
  auto child = Named("c", root.get());
  auto grandchild = Named("g", child.get());
  auto other = Named("o");
  other->Post(kTest, 1);
  grandchild->Post(kTest, 1);
  other->Post(kTest, 2);
  root->Post(kTest, 1);
  child->Post(kTest, 1);

  bool acknowledged = false;
  m_reactions["c1"] = [&] { acknowledged = true; };
  EXPECT_EQ(Pump().RunFiltered(root.get(), 10000, [&] { return acknowledged; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"g1", "r1", "c1"}));
  EXPECT_EQ(Pump().Pending(other->GetHandle()), 2u);

  // The others keep their order for the next pump.
  EXPECT_EQ(Pump().Run(10000, [&] { return Pump().Pending() == 0; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"g1", "r1", "c1", "o1", "o2"}));
  child.release();  // owned by root
}

TEST_F(MessagePumpTest, TheAcknowledgementWaitEndsOnItsTimer) {
  // The shape of a synchronous command: a timer on the owner ends the wait
  // when no reply comes, while other windows' messages wait.
  auto owner = Named("w");
  auto other = Named("o");
  other->Post(kTest, 1);
  bool timedOut = false;
  owner->SetHandler([&](const Message& m) {
    if (m.id == kTimerMessage && m.wParam == 768) timedOut = true;
    return LParam{0};
  });
  owner->SetTimer(768, 20);
  EXPECT_EQ(Pump().RunFiltered(owner.get(), 10000, [&] { return timedOut; }), PumpEnd::Condition);
  owner->KillTimer(768);
  EXPECT_EQ(Pump().Pending(other->GetHandle()), 1u);
}

TEST_F(MessagePumpTest, NestedPumpsUnwindInOrder) {
  auto outerTarget = Named("a");
  auto innerRoot = Named("b");
  auto bystander = Named("x");
  std::vector<std::string> ends;
  // a1 starts a filtered pump with a longer deadline than the outer pump's;
  // inside it, b1 starts an unfiltered pump that ends on its condition.
  m_reactions["a1"] = [&] {
    bystander->Post(kTest, 1);
    innerRoot->Post(kTest, 1);
    const PumpEnd end = Pump().RunFiltered(innerRoot.get(), 80, Never);
    ends.push_back(end == PumpEnd::Deadline ? "filtered:deadline" : "filtered:condition");
  };
  m_reactions["b1"] = [&] {
    innerRoot->Post(kTest, 2);
    const PumpEnd end = Pump().Run(10000, [&] { return Pump().Pending(innerRoot->GetHandle()) == 0; });
    ends.push_back(end == PumpEnd::Condition ? "innermost:condition" : "innermost:deadline");
  };
  outerTarget->Post(kTest, 1);
  const PumpEnd outer = Pump().Run(10, Never);
  ends.push_back(outer == PumpEnd::Deadline ? "outer:deadline" : "outer:condition");

  EXPECT_EQ(ends, (std::vector<std::string>{"innermost:condition", "filtered:deadline", "outer:deadline"}));
  // The innermost unfiltered pump delivered the bystander; the filtered one would not have.
  EXPECT_EQ(m_log, (std::vector<std::string>{"a1", "b1", "x1", "b2"}));
}

TEST_F(MessagePumpTest, AnotherLibrarysFilteredPumpHoldsThisQueue) {
  // Another library of the process announces its filtered pump the way every
  // queue does; this queue must hold its messages until the pump ends.
  QCoreApplication* application = QCoreApplication::instance();
  auto target = Named("t");
  int foreignPump = 0;
  application->setProperty(kInnermostPumpProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&foreignPump)));
  application->setProperty(kInnermostFilteredProperty, true);
  target->Post(kTest, 1);
  QEventLoop loop;
  for (int i = 0; i < 10; ++i) loop.processEvents();
  EXPECT_TRUE(m_log.empty());

  // The other pump ends and wakes every queue.
  application->setProperty(kInnermostPumpProperty, QVariant());
  application->setProperty(kInnermostFilteredProperty, QVariant());
  for (QObject* waker : application->findChildren<QObject*>(kQueueWakerName, Qt::FindDirectChildrenOnly))
    QCoreApplication::postEvent(waker, new QEvent(static_cast<QEvent::Type>(kQueueWakeEvent)));
  for (int i = 0; i < 10 && m_log.empty(); ++i) loop.processEvents();
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1"}));
}

// Sets the innermost pump of the process as another library would and tells
// every queue at once with the state event.
void AnnounceForeignPump(const void* pump, bool filters) {
  QCoreApplication* application = QCoreApplication::instance();
  application->setProperty(kInnermostPumpProperty,
                           pump ? QVariant::fromValue(reinterpret_cast<quintptr>(pump)) : QVariant());
  application->setProperty(kInnermostFilteredProperty, pump ? QVariant(filters) : QVariant());
  for (QObject* waker : application->findChildren<QObject*>(kQueueWakerName, Qt::FindDirectChildrenOnly)) {
    QEvent changed(static_cast<QEvent::Type>(kQueueStateEvent));
    QCoreApplication::sendEvent(waker, &changed);
  }
}

// The state event takes effect at once, before any wake-up is delivered: a
// notice dispatched while another library's filtered pump runs waits, and
// one dispatched after that pump ended is delivered on the spot.
TEST_F(MessagePumpTest, AnotherLibrarysPumpTakesEffectAsSoonAsItIsAnnounced) {
  auto target = Named("t");
  Pump().Dispatch(Message{target->GetHandle(), kTest, 1, 0});  // this queue knows the process's pump now
  ASSERT_EQ(m_log, (std::vector<std::string>{"t1"}));
  int foreignPump = 0;
  AnnounceForeignPump(&foreignPump, true);
  Pump().Dispatch(Message{target->GetHandle(), kTest, 2, 0});
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1"}));
  EXPECT_EQ(Pump().Pending(target->GetHandle()), 1u);
  AnnounceForeignPump(&foreignPump, false);  // an unfiltered pump admits everything
  Pump().Discard(target->GetHandle());
  Pump().Dispatch(Message{target->GetHandle(), kTest, 3, 0});
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1", "t3"}));
  AnnounceForeignPump(nullptr, false);
}

// The queues of the other libraries hear of a pump of this one as it starts
// (before its condition is first asked) and as it ends.
TEST_F(MessagePumpTest, APumpTellsTheOtherQueuesAtOnceWhenItStartsAndEnds) {
  class ForeignWaker : public QObject {
   public:
    explicit ForeignWaker(QObject* parent) : QObject(parent) { setObjectName(kQueueWakerName); }
    bool event(QEvent* e) override {
      if (e->type() == static_cast<QEvent::Type>(kQueueStateEvent)) ++stateEvents;
      return true;
    }
    int stateEvents = 0;
  };
  auto* foreign = new ForeignWaker(QCoreApplication::instance());
  const std::unique_ptr<QObject> owner(foreign);
  int seenOnEntry = -1;
  EXPECT_EQ(Pump().Run(10000, [&] {
    seenOnEntry = foreign->stateEvents;
    return true;
  }), PumpEnd::Condition);
  EXPECT_EQ(seenOnEntry, 1);
  EXPECT_EQ(foreign->stateEvents, 2);
}

// An observer of the process's pumps. For each pump that starts it notes
// whether the innermost pump filters, as the application object says, then
// runs onEntry; it logs every event as "entered 100 filtered", "left 20 all".
class PumpLog : public QObject {
 public:
  PumpLog() : QObject(QCoreApplication::instance()) { setObjectName(kPumpObserverName); }
  bool event(QEvent* e) override {
    const bool entered = e->type() == static_cast<QEvent::Type>(kPumpEnteredEvent);
    if (!entered && e->type() != static_cast<QEvent::Type>(kPumpLeftEvent)) return QObject::event(e);
    const auto* pump = static_cast<const PumpEvent*>(e);
    events.push_back(std::string(entered ? "entered " : "left ") + std::to_string(pump->limitMs) +
                     (pump->filtered ? " filtered" : " all"));
    if (!entered) return true;
    const QCoreApplication* application = QCoreApplication::instance();
    seen.push_back(application->property(kInnermostFilteredProperty).toBool() ? "filtered" : "all");
    if (onEntry) onEntry();
    return true;
  }
  std::vector<std::string> seen;
  std::vector<std::string> events;
  std::function<void()> onEntry;
};

// Every pump, nested or not, filtered or not, tells the observers of the
// application object as it starts, inside itself: what the observer posts
// there reaches the pump that just started.
TEST_F(MessagePumpTest, APumpTellsItsObserversFromInsideItself) {
  const std::unique_ptr<PumpLog> observer(new PumpLog);
  auto root = Named("r");
  bool delivered = false;
  m_reactions["r1"] = [&] {
    delivered = true;
    EXPECT_EQ(Pump().Run(10000, [] { return true; }), PumpEnd::Condition);
  };
  observer->onEntry = [&] {
    if (observer->seen.size() == 1) root->Post(kTest, 1);
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Pump().RunFiltered(root.get(), 100000, [&] { return delivered; }), PumpEnd::Condition);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kSanity);
  EXPECT_EQ(observer->seen, (std::vector<std::string>{"filtered", "all"}));
}

// Observers hear each pump's limit and whether it filters as it starts, and
// hear again as it ends, inner pumps first; a single pass is a pump of no
// limit.
TEST_F(MessagePumpTest, APumpTellsItsObserversItsLimitAndItsEnd) {
  const std::unique_ptr<PumpLog> observer(new PumpLog);
  auto root = Named("r");
  bool delivered = false;
  m_reactions["r1"] = [&] {
    EXPECT_EQ(Pump().Run(20, Never), PumpEnd::Deadline);
    delivered = true;
  };
  root->Post(kTest, 1);
  EXPECT_EQ(Pump().RunFiltered(root.get(), 100000, [&] { return delivered; }), PumpEnd::Condition);
  MessagePump::ProcessPending();
  EXPECT_EQ(observer->events, (std::vector<std::string>{"entered 100000 filtered", "entered 20 all", "left 20 all",
                                                         "left 100000 filtered", "entered 0 all", "left 0 all"}));
}

// The deadline starts once the observers were told: what they do as a pump
// starts (a test's action at a call point) is not taken from the wait.
TEST_F(MessagePumpTest, AnObserversWorkAsAPumpStartsIsNotTakenFromItsWait) {
  ASSERT_TRUE(SetTimeScale(0.01));  // 1000 clock ms in 10 real ms
  const std::unique_ptr<PumpLog> observer(new PumpLog);
  std::uint64_t observed = 0;
  observer->onEntry = [&] {
    SleepMilliseconds(3000);
    observed = ClockMilliseconds();
  };
  EXPECT_EQ(Pump().Run(1000, Never), PumpEnd::Deadline);
  EXPECT_GE(ClockMilliseconds() - observed, 1000u);
}

TEST_F(MessagePumpTest, TheMessageFilterSeesEachMessageFirstAndMayConsumeIt) {
  auto target = Named("t");
  std::vector<std::string> offered;
  Pump().SetMessageFilter([&](const Message& m) {
    offered.push_back("f" + std::to_string(m.wParam));
    return m.wParam == 2;  // consumed: the target never gets it
  });
  for (WParam w : {1, 2, 3}) target->Post(kTest, w);
  EXPECT_EQ(Pump().Run(1000, [&] { return Pump().Pending(target->GetHandle()) == 0; }), PumpEnd::Condition);
  Pump().SetMessageFilter({});
  EXPECT_EQ(offered, (std::vector<std::string>{"f1", "f2", "f3"}));
  EXPECT_EQ(m_log, (std::vector<std::string>{"t1", "t3"}));
  // Removed: messages go straight to their target again.
  target->Post(kTest, 2);
  EXPECT_EQ(Pump().Run(1000, [&] { return m_log.size() == 3; }), PumpEnd::Condition);
  EXPECT_EQ(offered.size(), 3u);
}

TEST_F(MessagePumpTest, WithdrawnMessagesComeOutInOrderAndAreNeverDelivered) {
  auto target = Named("t");
  auto other = Named("o");
  constexpr std::uint32_t kOther = kTest + 1;
  target->Post(kTest, 1);
  target->Post(kOther, 2);
  other->Post(kTest, 3);
  target->Post(kTest, 4);
  const std::vector<Message> withdrawn = target->WithdrawPosted(kTest);
  ASSERT_EQ(withdrawn.size(), 2u);
  EXPECT_EQ(withdrawn[0], (Message{target->GetHandle(), kTest, 1, 0}));
  EXPECT_EQ(withdrawn[1], (Message{target->GetHandle(), kTest, 4, 0}));
  EXPECT_EQ(Pump().Run(1000, [&] { return Pump().Pending() == 0; }), PumpEnd::Condition);
  EXPECT_EQ(m_log, (std::vector<std::string>{"t2", "o3"}));
}

}  // namespace
