// The queue of posted messages and the pumps that deliver them.
//
// Posted messages of all targets wait in one queue in posting order. The
// event loop (Qt's, or a pump below) delivers them one at a time between its
// other events. Two nested pumps wait for a condition with a real deadline,
// so that no wait can hang on an idle thread:
//  - Run: delivers every message and every event of the loop;
//  - RunFiltered: delivers only the messages of one root object and the
//    targets below it; other messages stay queued in order, and user input
//    waits until the pump ends (the modal wait of a synchronous command).
// Pumps nest; an inner pump ends before the outer one resumes, whatever their
// deadlines. A pump checks its condition on entry and after each message.
// Like a timer message, a deadline comes after the messages already waiting:
// once it has passed, the pump still delivers what this library's queue holds
// for it (after one pass that lets ready sockets post their notifications),
// but nothing posted after that, so a reply that arrived while the thread was
// busy is never lost to a late pump, and the pump still ends.
//
// Each library keeps its own queue. While a filtered pump runs, the queues of
// the other libraries in the process hold their messages too, so a filtered
// pump serves its root alone in the whole process.
//
// Loop thread only. The application object is created when missing (AppHost.h).
#pragma once

#include "MessageTarget.h"

#include <QEvent>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class QObject;

namespace platform {

enum class PumpEnd { Condition, Deadline };

// How the queues of the libraries of one process agree (each library carries
// its own copy of this code): the application object names the innermost
// pump of the process and whether it filters, and each queue is woken by an
// event sent to its waker, a child of the application object. A queue keeps
// its own copy of the innermost pump: whoever changes the properties sends
// the state event to every other waker at once (a wake event also has the
// queue read them again).
constexpr char kInnermostPumpProperty[] = "xeltoInnermostPump";        // quintptr, 0 or absent: none
constexpr char kInnermostFilteredProperty[] = "xeltoInnermostFiltered";  // bool
constexpr char kQueueWakerName[] = "xelto-message-queue";
constexpr int kQueueWakeEvent = 65535 - 0x40;   // QEvent::MaxUser - 0x40
constexpr int kQueueStateEvent = 65535 - 0x41;  // QEvent::MaxUser - 0x41

// Tests watch the pumps of the process, whatever library runs them: a pump,
// once it runs, sends the entered event to every child of the application
// object with this name, and the left event as it ends (after the pump
// before it is the innermost again). The events are sent, not posted: the
// entered event's handler runs inside the pump, as a host timer would, and
// before the pump's deadline starts, so that its work is not taken from the
// wait. Both are PumpEvents.
constexpr char kPumpObserverName[] = "xelto-pump-observer";
constexpr int kPumpEnteredEvent = 65535 - 0x42;  // QEvent::MaxUser - 0x42
constexpr int kPumpLeftEvent = 65535 - 0x43;     // QEvent::MaxUser - 0x43

// What a pump tells its observers: its limit in clock milliseconds (0 for
// the single pass of ProcessPending) and whether it filters. Every library's
// copy of this class has the same layout, so an observer may cast an event
// of either type from any of them.
class PumpEvent : public QEvent {
 public:
  PumpEvent(int type, std::uint32_t limitMs, bool filtered)
      : QEvent(static_cast<QEvent::Type>(type)), limitMs(limitMs), filtered(filtered) {}
  const std::uint32_t limitMs;
  const bool filtered;
};

// Tells the pump observers that a loop of the kit's runs (entered, then
// left, with no limit): the kit's pumps
// below do it themselves; another loop (a popup menu's) calls it from
// inside.
void TellPumpObservers();

class QueueWaker;

class MessagePump {
 public:
  // The queue of this library.
  static MessagePump& Instance();

  // Appends a message; with `coalesce`, nothing is appended when the same
  // message is already waiting.
  void Post(const Message& message, bool coalesce = false);
  // For the loop's own notices (a socket became readable): delivers the
  // message at once when the innermost pump would deliver it next (it
  // admits the message and holds nothing it admits before it), and then the
  // messages its handler posted that come next the same way; otherwise posts
  // it like Post. Messages arrive in the order the loop would deliver them,
  // without waiting for the loop's next pass. Not for calls that may run
  // inside a handler: its message would be delivered inside that handler.
  // While it delivers, the loop is woken for posted messages only when some
  // are left at its end, or when a handler runs an event loop of its own.
  void Dispatch(const Message& message, bool coalesce = false);
  // Drops the waiting messages of a target: all, or those of one id and wParam.
  void Discard(Handle target);
  void Discard(Handle target, std::uint32_t id, WParam wParam);
  // Removes the waiting messages of a target with that id and answers them,
  // oldest first (for messages that carry memory the receiver would free).
  std::vector<Message> Withdraw(Handle target, std::uint32_t id);
  // Messages waiting for a target (every target when 0).
  std::size_t Pending(Handle target = 0) const;

  // Pumps until `until` answers true (Condition) or `limitMs` clock
  // milliseconds (Clock.h) have passed (Deadline), under the time scale in
  // force as the pump goes. The limit is always finite: kInfiniteWait counts
  // as that many milliseconds. An exception from `until` leaves the pump.
  PumpEnd Run(std::uint32_t limitMs, const std::function<bool()>& until);
  // The same, delivering only the messages of `root` and the targets below it.
  PumpEnd RunFiltered(const QObject* root, std::uint32_t limitMs, const std::function<bool()>& until);
  // One pass over what waits (events and messages), without waiting: the
  // pump of a long computation's progress.
  static void ProcessPending();

  // The application's message filter (the role of an application's
  // PreTranslateMessage): offered each message of this library's queue just
  // before its target would get it; true consumes the message. An empty
  // function removes it.
  using MessageFilter = std::function<bool(const Message&)>;
  void SetMessageFilter(MessageFilter filter) { m_filter = std::move(filter); }

  // Delivers the next message the innermost pump admits; used by the loop.
  void DeliverNext();

 private:
  friend class QueueWaker;
  struct Frame;
  struct Queued {
    Message message;
    std::uint64_t serial;  // posting order
  };
  enum class Gate { Closed, All, Filtered };

  MessagePump() = default;
  ~MessagePump();
  PumpEnd RunFrame(Frame& frame, std::uint32_t limitMs);
  PumpEnd EndAfterDeadline(Frame& frame);
  Gate CurrentGate(Frame*& top);
  bool IsInnermost(const Frame* frame);
  // The process's innermost pump as the application object names it: read
  // when this queue's waker is made and whenever a state or wake event
  // comes (ReadProcessPump), not at every message.
  void KnowProcessPump();
  void ReadProcessPump();
  // Tells the queues of the other libraries that the innermost pump changed.
  void AnnounceProcessPump();
  bool Admits(Gate gate, const Frame* top, const Message& message) const;
  bool HoldsPostedBefore(const Frame& frame, std::uint64_t serial) const;
  // The next message the innermost pump admits; end when it admits none.
  std::deque<Queued>::iterator NextAdmitted(Gate gate, const Frame* top);
  // Delivers the next message the innermost pump admits; false when none.
  bool DeliverAdmitted();
  // Has the loop deliver the queue: at once, or at the end of a Dispatch.
  void Wake();
  void PostWake();
  QObject* WakerObject();
  // The wake a Dispatch put off, before any event loop runs its handlers.
  void PayOwedWake();
  void WatchNestedLoops();
  void Push(Frame& frame);
  void Pop(Frame& frame);

  std::deque<Queued> m_queue;
  std::uint64_t m_nextSerial = 0;
  std::vector<Frame*> m_frames;  // this library's running pumps, innermost last
  bool m_wakePosted = false;
  int m_dispatching = 0;    // Dispatch calls under way
  bool m_wakeOwed = false;  // a wake put off while they deliver
  QPointer<QObject> m_waker;  // receives the wake-up events, child of the application
  bool m_processPumpKnown = false;  // the two below were read since m_waker was made
  quintptr m_processPump = 0;       // the innermost pump of the process, 0: none
  bool m_processPumpFilters = false;
  MessageFilter m_filter;
  QPointer<QObject> m_watchedDispatcher;  // whose loops pay owed wakes
};

}  // namespace platform
