/*
 * Gives a QObject a process-wide handle and a handler through which posted, sent and timer
 * messages reach it. The constructor registers the object in HandleTable. Posting queues through
 * MessagePump, which later resolves the handle with FromHandle and calls Deliver; sending calls
 * Deliver at once. Timers are QTimers keyed by number, whose timeouts post coalesced timer
 * messages. The destructor stops the timers, unregisters the handle and discards what is queued,
 * so no queued message reaches a deleted target.
 */
#include "MessageTarget.h"

#include "Clock.h"
#include "MessagePump.h"
#include "QtTimerInterval.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>

namespace platform {

// Registration happens during construction, so Post and FromHandle work as soon as the constructor
// returns.
MessageTarget::MessageTarget(QObject* parent, Handler handler)
    : QObject(parent), m_handle(HandleTable::Register(this)), m_handler(std::move(handler)) {}

MessageTarget::~MessageTarget() {
  // The timers go first, so no timeout can post for this target after its queue is discarded.
  m_timers.clear();
  HandleTable::Unregister(this);
  MessagePump::Instance().Discard(m_handle);
}

void MessageTarget::Post(std::uint32_t id, WParam wParam, LParam lParam) {
  MessagePump::Instance().Post(Message{m_handle, id, wParam, lParam});
}

LParam MessageTarget::Send(std::uint32_t id, WParam wParam, LParam lParam) {
  return Deliver(Message{m_handle, id, wParam, lParam});
}

void MessageTarget::SetTimer(WParam number, std::uint32_t intervalMs) {
  // A new number gets an empty slot here; calling again with the same number restarts the existing
  // timer with the new interval.
  auto& timer = m_timers[number];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    const Message elapsed{m_handle, kTimerMessage, number, 0};
    // Coalescing skips posting while an identical elapse still waits, so a slow loop sees one
    // timer message per number rather than a backlog.
    QObject::connect(timer.get(), &QTimer::timeout,
                     [elapsed] { MessagePump::Instance().Post(elapsed, true); });
  }
  // At least 1 ms, so that a scaled-down timer cannot spin the loop.
  timer->start(QtTimerInterval(RealDuration(intervalMs), std::chrono::milliseconds(1)));
}

bool MessageTarget::KillTimer(WParam number) {
  // Erasing destroys the QTimer, which stops it; false means the number had no timer.
  if (m_timers.erase(number) == 0) return false;
  // A stale elapse must not reach the handler after the timer was stopped.
  MessagePump::Instance().Discard(m_handle, kTimerMessage, number);
  return true;
}

void MessageTarget::DiscardPosted() { MessagePump::Instance().Discard(m_handle); }

std::vector<Message> MessageTarget::WithdrawPosted(std::uint32_t id) {
  return MessagePump::Instance().Withdraw(m_handle, id);
}

bool MessageTarget::IsWithin(const QObject* root) const {
  // Walks the parent chain starting at this object, so a null root never matches.
  for (const QObject* object = this; object; object = object->parent())
    if (object == root) return true;
  return false;
}

MessageTarget* MessageTarget::FromHandle(Handle handle) {
  // dynamic_cast yields null for an unknown handle or for one naming a QObject that is not a
  // MessageTarget.
  return dynamic_cast<MessageTarget*>(HandleTable::Lookup(handle));
}

LParam MessageTarget::Deliver(const Message& message) {
  // An exception must not unwind through Qt's event loop; report it and go on.
  try {
    return OnMessage(message);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Unhandled exception in the handler of message 0x%X: %s\n",
                 static_cast<unsigned>(message.id), error.what());
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception in the handler of message 0x%X\n",
                 static_cast<unsigned>(message.id));
  }
  // A handler that threw answers 0.
  return 0;
}

LParam MessageTarget::OnMessage(const Message& message) { return m_handler ? m_handler(message) : 0; }

bool PostMessageTo(Handle target, std::uint32_t id, WParam wParam, LParam lParam) {
  MessageTarget* live = MessageTarget::FromHandle(target);
  // A dead or foreign handle reports false rather than queuing a message no one can receive.
  if (!live) return false;
  live->Post(id, wParam, lParam);
  return true;
}

LParam SendMessageTo(Handle target, std::uint32_t id, WParam wParam, LParam lParam) {
  MessageTarget* live = MessageTarget::FromHandle(target);
  // Sending to an unknown handle answers 0, the same as a handler that threw.
  return live ? live->Send(id, wParam, lParam) : 0;
}

}  // namespace platform
