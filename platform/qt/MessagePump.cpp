#include "MessagePump.h"

#include "AppHost.h"
#include "Clock.h"
#include "QtTimerInterval.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

constexpr auto kWakeEvent = static_cast<QEvent::Type>(kQueueWakeEvent);
constexpr auto kStateEvent = static_cast<QEvent::Type>(kQueueStateEvent);
static_assert(kQueueWakeEvent == QEvent::MaxUser - 0x40);
static_assert(kQueueStateEvent == QEvent::MaxUser - 0x41);
static_assert(kPumpEnteredEvent == QEvent::MaxUser - 0x42);
static_assert(kPumpLeftEvent == QEvent::MaxUser - 0x43);

}  // namespace

// The waker of this library's queue (a friend of MessagePump).
class QueueWaker : public QObject {
 public:
  explicit QueueWaker(QObject* parent) : QObject(parent) { setObjectName(kQueueWakerName); }

  bool event(QEvent* e) override {
    if (e->type() == kStateEvent) {
      MessagePump::Instance().ReadProcessPump();
      return true;
    }
    if (e->type() != kWakeEvent) return QObject::event(e);
    MessagePump::Instance().ReadProcessPump();
    MessagePump::Instance().DeliverNext();
    return true;
  }
};

namespace {

// Tells the queues of the other libraries of the process that the innermost
// pump changed, at once, and wakes them.
void TellOtherQueues(const QObject* own) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  for (QObject* waker : application->findChildren<QObject*>(kQueueWakerName, Qt::FindDirectChildrenOnly)) {
    if (waker == own) continue;
    QEvent changed(kStateEvent);
    QCoreApplication::sendEvent(waker, &changed);
    QCoreApplication::postEvent(waker, new QEvent(kWakeEvent));
  }
}

// Tells the observers of the process's pumps that one runs (kPumpEnteredEvent)
// or ended (kPumpLeftEvent).
void TellPumpEvent(int type, std::uint32_t limitMs, bool filtered) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  for (QObject* observer : application->findChildren<QObject*>(kPumpObserverName, Qt::FindDirectChildrenOnly)) {
    PumpEvent event(type, limitMs, filtered);
    QCoreApplication::sendEvent(observer, &event);
  }
}

// Removes this library's waker when the library is unloaded, so that the
// application object never keeps an object whose code is gone.
struct WakerRemoval {
  QPointer<QObject>* waker = nullptr;
  ~WakerRemoval() {
    if (waker && *waker) delete waker->data();
  }
} g_wakerRemoval;

std::chrono::milliseconds RealMillisecondsLeft(const Deadline& deadline) {
  return QtTimerInterval(deadline.RealTimePoint() - std::chrono::steady_clock::now(), std::chrono::milliseconds(0));
}

}  // namespace

struct MessagePump::Frame {
  const QObject* root = nullptr;  // null: every message
  const std::function<bool()>* until = nullptr;
  bool finished = false;          // the condition was met after a message
  QVariant outerInnermost;
  QVariant outerFiltered;

  bool Satisfied() const { return finished || (*until && (*until)()); }
  // The events a pass of this pump handles: a filtered pump holds user input.
  QEventLoop::ProcessEventsFlags Pass() const {
    return root ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
  }
};

void TellPumpObservers() {
  TellPumpEvent(kPumpEnteredEvent, 0, false);
  TellPumpEvent(kPumpLeftEvent, 0, false);
}

MessagePump& MessagePump::Instance() {
  // Never destroyed: targets destroyed late in the process end still discard.
  static MessagePump* pump = [] {
    auto* made = new MessagePump;
    g_wakerRemoval.waker = &made->m_waker;
    return made;
  }();
  return *pump;
}

MessagePump::~MessagePump() = default;

void MessagePump::Post(const Message& message, bool coalesce) {
  if (coalesce && std::any_of(m_queue.begin(), m_queue.end(), [&](const Queued& q) { return q.message == message; }))
    return;
  m_queue.push_back(Queued{message, m_nextSerial++});
  Wake();
}

void MessagePump::Discard(Handle target) {
  std::erase_if(m_queue, [target](const Queued& q) { return q.message.target == target; });
}

void MessagePump::Discard(Handle target, std::uint32_t id, WParam wParam) {
  std::erase_if(m_queue, [&](const Queued& q) {
    return q.message.target == target && q.message.id == id && q.message.wParam == wParam;
  });
}

std::vector<Message> MessagePump::Withdraw(Handle target, std::uint32_t id) {
  std::vector<Message> withdrawn;
  std::erase_if(m_queue, [&](const Queued& q) {
    if (q.message.target != target || q.message.id != id) return false;
    withdrawn.push_back(q.message);
    return true;
  });
  return withdrawn;
}

std::size_t MessagePump::Pending(Handle target) const {
  if (target == 0) return m_queue.size();
  return static_cast<std::size_t>(std::count_if(m_queue.begin(), m_queue.end(),
                                                [target](const Queued& q) { return q.message.target == target; }));
}

void MessagePump::Wake() {
  if (m_dispatching > 0) {
    m_wakeOwed = true;
    return;
  }
  PostWake();
}

QObject* MessagePump::WakerObject() {
  if (!m_waker) {
    m_waker = new QueueWaker(EnsureApplication());
    m_processPumpKnown = false;
  }
  return m_waker.data();
}

void MessagePump::ReadProcessPump() {
  const QCoreApplication* application = QCoreApplication::instance();
  m_processPump = application ? application->property(kInnermostPumpProperty).value<quintptr>() : 0;
  m_processPumpFilters = application && application->property(kInnermostFilteredProperty).toBool();
}

void MessagePump::KnowProcessPump() {
  if (m_processPumpKnown && m_waker) return;
  WakerObject();  // from now on this queue hears of every change
  ReadProcessPump();
  m_processPumpKnown = true;
}

void MessagePump::PostWake() {
  if (m_wakePosted) return;
  QObject* waker = WakerObject();
  m_wakePosted = true;
  QCoreApplication::postEvent(waker, new QEvent(kWakeEvent));
}

void MessagePump::PayOwedWake() {
  if (!m_wakeOwed) return;
  m_wakeOwed = false;
  PostWake();
}

// Every event loop begins each pass by telling awake or aboutToBlock: a
// handler that runs one (a dialog) gets the messages posted before it.
void MessagePump::WatchNestedLoops() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher || m_watchedDispatcher == dispatcher) return;
  m_watchedDispatcher = dispatcher;
  QObject* waker = WakerObject();
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, waker, [this] { PayOwedWake(); });
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, waker, [this] { PayOwedWake(); });
}

bool MessagePump::IsInnermost(const Frame* frame) {
  KnowProcessPump();
  return m_processPump == reinterpret_cast<quintptr>(frame);
}

MessagePump::Gate MessagePump::CurrentGate(Frame*& top) {
  top = m_frames.empty() ? nullptr : m_frames.back();
  if (top && IsInnermost(top)) {
    if (top->finished) return Gate::Closed;
    return top->root ? Gate::Filtered : Gate::All;
  }
  // Another library's pump is innermost: hold everything while it filters.
  KnowProcessPump();
  if (m_processPumpFilters) return Gate::Closed;
  return Gate::All;
}

bool MessagePump::Admits(Gate gate, const Frame* top, const Message& message) const {
  if (gate == Gate::All) return true;
  const MessageTarget* target = MessageTarget::FromHandle(message.target);
  return target && target->IsWithin(top->root);
}

bool MessagePump::HoldsPostedBefore(const Frame& frame, std::uint64_t serial) const {
  const Gate gate = frame.root ? Gate::Filtered : Gate::All;
  return std::any_of(m_queue.begin(), m_queue.end(),
                     [&](const Queued& q) { return q.serial < serial && Admits(gate, &frame, q.message); });
}

std::deque<MessagePump::Queued>::iterator MessagePump::NextAdmitted(Gate gate, const Frame* top) {
  if (gate == Gate::Closed) return m_queue.end();
  return std::find_if(m_queue.begin(), m_queue.end(), [&](const Queued& q) { return Admits(gate, top, q.message); });
}

void MessagePump::Dispatch(const Message& message, bool coalesce) {
  Frame* top = nullptr;
  const Gate gate = CurrentGate(top);
  if (gate == Gate::Closed || !Admits(gate, top, message) || NextAdmitted(gate, top) != m_queue.end()) {
    Post(message, coalesce);
    return;
  }
  WatchNestedLoops();
  // Queued without a wake-up: it is the next message, delivered now.
  const std::uint64_t first = m_nextSerial;
  m_queue.push_back(Queued{message, m_nextSerial++});
  ++m_dispatching;
  const auto end = qScopeGuard([this] {
    if (--m_dispatching == 0 && m_wakeOwed) {
      m_wakeOwed = false;
      if (!m_queue.empty()) PostWake();
    }
  });
  DeliverAdmitted();
  // Then what its handler posted, as long as it comes next; what is posted
  // meanwhile waits for the loop, so that a chain of messages cannot keep
  // the loop from its other events.
  const std::uint64_t last = m_nextSerial;
  for (;;) {
    const Gate now = CurrentGate(top);
    const auto next = NextAdmitted(now, top);
    if (next == m_queue.end() || next->serial < first || next->serial >= last || !DeliverAdmitted()) break;
  }
}

void MessagePump::DeliverNext() {
  m_wakePosted = false;
  DeliverAdmitted();
}

bool MessagePump::DeliverAdmitted() {
  Frame* top = nullptr;
  const Gate gate = CurrentGate(top);
  const auto next = NextAdmitted(gate, top);
  if (next == m_queue.end()) return false;
  const Message message = next->message;
  m_queue.erase(next);
  if (MessageTarget* target = MessageTarget::FromHandle(message.target))
    if (!m_filter || !m_filter(message)) target->Deliver(message);
  // The pump that delivered it stops delivering as soon as its condition holds.
  if (top && IsInnermost(top) && top->Satisfied()) top->finished = true;
  if (!m_queue.empty()) Wake();
  return true;
}

void MessagePump::Push(Frame& frame) {
  QCoreApplication* application = EnsureApplication();
  frame.outerInnermost = application->property(kInnermostPumpProperty);
  frame.outerFiltered = application->property(kInnermostFilteredProperty);
  application->setProperty(kInnermostPumpProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&frame)));
  application->setProperty(kInnermostFilteredProperty, frame.root != nullptr);
  m_frames.push_back(&frame);
  m_wakeOwed = false;
  PostWake();
  AnnounceProcessPump();
}

void MessagePump::Pop(Frame& frame) {
  m_frames.pop_back();
  QCoreApplication* application = QCoreApplication::instance();
  application->setProperty(kInnermostPumpProperty, frame.outerInnermost);
  application->setProperty(kInnermostFilteredProperty, frame.outerFiltered);
  if (!m_queue.empty()) Wake();
  AnnounceProcessPump();
}

void MessagePump::AnnounceProcessPump() {
  ReadProcessPump();
  m_processPumpKnown = m_waker != nullptr;
  TellOtherQueues(m_waker);
}

PumpEnd MessagePump::Run(std::uint32_t limitMs, const std::function<bool()>& until) {
  Frame frame;
  frame.until = &until;
  return RunFrame(frame, limitMs);
}

PumpEnd MessagePump::RunFiltered(const QObject* root, std::uint32_t limitMs, const std::function<bool()>& until) {
  Frame frame;
  frame.root = root;
  frame.until = &until;
  return RunFrame(frame, limitMs);
}

void MessagePump::ProcessPending() {
  TellPumpEvent(kPumpEnteredEvent, 0, false);
  QCoreApplication::processEvents();
  TellPumpEvent(kPumpLeftEvent, 0, false);
}

PumpEnd MessagePump::RunFrame(Frame& frame, std::uint32_t limitMs) {
  const bool filtered = frame.root != nullptr;
  Push(frame);
  // However the pump ends: a condition may throw.
  const auto pop = qScopeGuard([&] {
    Pop(frame);
    TellPumpEvent(kPumpLeftEvent, limitMs, filtered);
  });
  QTimer wakeAtDeadline;
  wakeAtDeadline.setSingleShot(true);
  wakeAtDeadline.setTimerType(Qt::PreciseTimer);
  double armedScale = 0;
  QEventLoop loop;
  TellPumpEvent(kPumpEnteredEvent, limitMs, filtered);
  const Deadline deadline(std::min(limitMs, kInfiniteWait - 1));
  for (;;) {
    if (frame.Satisfied()) return PumpEnd::Condition;
    if (deadline.Expired()) return EndAfterDeadline(frame);
    // The real time left changes with the clock's scale.
    if (!wakeAtDeadline.isActive() || GetTimeScale() != armedScale) {
      armedScale = GetTimeScale();
      wakeAtDeadline.start(RealMillisecondsLeft(deadline));
    }
    loop.processEvents(frame.Pass() | QEventLoop::WaitForMoreEvents);
  }
}

PumpEnd MessagePump::EndAfterDeadline(Frame& frame) {
  // Like a timer message, the deadline comes after what already waits: one
  // pass lets ready sockets post their notifications, then the messages
  // posted until then that this pump admits are delivered.
  QCoreApplication::processEvents(frame.Pass());
  const std::uint64_t postedBeforeDeadline = m_nextSerial;
  for (;;) {
    if (frame.Satisfied()) return PumpEnd::Condition;
    if (!HoldsPostedBefore(frame, postedBeforeDeadline) || !DeliverAdmitted()) return PumpEnd::Deadline;
  }
}

}  // namespace platform
