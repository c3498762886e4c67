#include "MessagePump.h"

#include "AppHost.h"
#include "Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

constexpr auto kWakeEvent = static_cast<QEvent::Type>(kQueueWakeEvent);
static_assert(kQueueWakeEvent == QEvent::MaxUser - 0x40);

class Waker : public QObject {
 public:
  explicit Waker(QObject* parent) : QObject(parent) { setObjectName(kQueueWakerName); }

  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    MessagePump::Instance().DeliverNext();
    return true;
  }
};

// Wakes the queues of the other libraries of the process.
void WakeOtherQueues(const QObject* own) {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  for (QObject* waker : application->findChildren<QObject*>(kQueueWakerName, Qt::FindDirectChildrenOnly))
    if (waker != own) QCoreApplication::postEvent(waker, new QEvent(kWakeEvent));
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
  const auto left = deadline.RealTimePoint() - std::chrono::steady_clock::now();
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(left), std::chrono::milliseconds(0));
}

}  // namespace

struct MessagePump::Frame {
  const QObject* root = nullptr;  // null: every message
  const std::function<bool()>* until = nullptr;
  bool finished = false;          // the condition was met after a message
  QVariant outerInnermost;
  QVariant outerFiltered;
};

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
  if (coalesce && std::find(m_queue.begin(), m_queue.end(), message) != m_queue.end()) return;
  m_queue.push_back(message);
  Wake();
}

void MessagePump::Discard(Handle target) {
  std::erase_if(m_queue, [target](const Message& m) { return m.target == target; });
}

void MessagePump::Discard(Handle target, std::uint32_t id, WParam wParam) {
  std::erase_if(m_queue, [&](const Message& m) { return m.target == target && m.id == id && m.wParam == wParam; });
}

std::size_t MessagePump::Pending(Handle target) const {
  if (target == 0) return m_queue.size();
  return static_cast<std::size_t>(
      std::count_if(m_queue.begin(), m_queue.end(), [target](const Message& m) { return m.target == target; }));
}

void MessagePump::Wake() {
  if (m_wakePosted) return;
  QCoreApplication* application = EnsureApplication();
  if (!m_waker) m_waker = new Waker(application);
  m_wakePosted = true;
  QCoreApplication::postEvent(m_waker.data(), new QEvent(kWakeEvent));
}

bool MessagePump::IsInnermost(const Frame* frame) const {
  const auto innermost = QCoreApplication::instance()->property(kInnermostPumpProperty).value<quintptr>();
  return innermost == reinterpret_cast<quintptr>(frame);
}

MessagePump::Gate MessagePump::CurrentGate(Frame*& top) const {
  top = m_frames.empty() ? nullptr : m_frames.back();
  if (top && IsInnermost(top)) {
    if (top->finished) return Gate::Closed;
    return top->root ? Gate::Filtered : Gate::All;
  }
  // Another library's pump is innermost: hold everything while it filters.
  if (QCoreApplication::instance()->property(kInnermostFilteredProperty).toBool()) return Gate::Closed;
  return Gate::All;
}

bool MessagePump::Admits(Gate gate, const Frame* top, const Message& message) const {
  if (gate == Gate::All) return true;
  const MessageTarget* target = MessageTarget::FromHandle(message.target);
  return target && target->IsWithin(top->root);
}

void MessagePump::DeliverNext() {
  m_wakePosted = false;
  Frame* top = nullptr;
  const Gate gate = CurrentGate(top);
  if (gate == Gate::Closed) return;
  const auto next = std::find_if(m_queue.begin(), m_queue.end(),
                                 [&](const Message& m) { return Admits(gate, top, m); });
  if (next == m_queue.end()) return;
  const Message message = *next;
  m_queue.erase(next);
  if (MessageTarget* target = MessageTarget::FromHandle(message.target)) target->Deliver(message);
  // The pump that delivered it stops delivering as soon as its condition holds.
  if (top && !top->finished && IsInnermost(top) && *top->until && (*top->until)()) top->finished = true;
  if (!m_queue.empty()) Wake();
}

void MessagePump::Push(Frame& frame) {
  QCoreApplication* application = EnsureApplication();
  frame.outerInnermost = application->property(kInnermostPumpProperty);
  frame.outerFiltered = application->property(kInnermostFilteredProperty);
  application->setProperty(kInnermostPumpProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&frame)));
  application->setProperty(kInnermostFilteredProperty, frame.root != nullptr);
  m_frames.push_back(&frame);
  Wake();
  WakeOtherQueues(m_waker);
}

void MessagePump::Pop(Frame& frame) {
  m_frames.pop_back();
  QCoreApplication* application = QCoreApplication::instance();
  application->setProperty(kInnermostPumpProperty, frame.outerInnermost);
  application->setProperty(kInnermostFilteredProperty, frame.outerFiltered);
  if (!m_queue.empty()) Wake();
  WakeOtherQueues(m_waker);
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

PumpEnd MessagePump::RunFrame(Frame& frame, std::uint32_t limitMs) {
  const Deadline deadline(std::min(limitMs, kInfiniteWait - 1));
  Push(frame);
  QTimer wakeAtDeadline;
  wakeAtDeadline.setSingleShot(true);
  wakeAtDeadline.setTimerType(Qt::PreciseTimer);
  QEventLoop loop;
  const auto flags = frame.root ? QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents
                                : QEventLoop::WaitForMoreEvents;
  PumpEnd end = PumpEnd::Deadline;
  for (;;) {
    if (frame.finished || (*frame.until && (*frame.until)())) {
      end = PumpEnd::Condition;
      break;
    }
    if (deadline.Expired()) break;
    if (!wakeAtDeadline.isActive()) wakeAtDeadline.start(RealMillisecondsLeft(deadline));
    loop.processEvents(flags);
  }
  Pop(frame);
  return end;
}

}  // namespace platform
