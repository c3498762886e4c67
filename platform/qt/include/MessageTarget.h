// Message targets: the window-message model of the kit on Qt's event loop.
//
// A target has a 32-bit handle, receives posted messages in the order they
// were posted (delivered later by the event loop or a pump, MessagePump.h) and
// sent messages at once, and owns numbered timers that post kTimerMessage
// with the timer number as wParam. A target's parent may be another target or
// any QObject (a host window); destroying a parent destroys its child targets.
// Destroying a target drops its pending messages and stops its timers, and a
// message posted to a destroyed target is dropped: Post answers false.
//
// A handler may destroy its own target. Loop thread only.
#pragma once

#include "HandleTable.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

struct Message {
  Handle target = 0;
  std::uint32_t id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

inline bool operator==(const Message& a, const Message& b) {
  return a.target == b.target && a.id == b.id && a.wParam == b.wParam && a.lParam == b.lParam;
}

// Posted by a numbered timer each time it elapses (WM_TIMER); wParam is the
// timer number. At most one is pending per timer.
constexpr std::uint32_t kTimerMessage = 0x0113;

class MessageTarget : public QObject {
 public:
  using Handler = std::function<LParam(const Message&)>;

  // Without a handler, messages go to OnMessage (override it) or are ignored.
  explicit MessageTarget(QObject* parent = nullptr, Handler handler = {});
  ~MessageTarget() override;

  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  Handle GetHandle() const { return m_handle; }
  void SetHandler(Handler handler) { m_handler = std::move(handler); }

  // Queues a message for this target.
  void Post(std::uint32_t id, WParam wParam = 0, LParam lParam = 0);
  // Delivers a message now, bypassing the queue, and answers the handler's result.
  LParam Send(std::uint32_t id, WParam wParam = 0, LParam lParam = 0);

  // Starts timer `number` (or restarts it with the new interval), in clock
  // milliseconds (Clock.h; the time scale in force now applies).
  void SetTimer(WParam number, std::uint32_t intervalMs);
  // Stops the timer and drops its pending message; false when it was not running.
  bool KillTimer(WParam number);
  bool HasTimer(WParam number) const { return m_timers.count(number) != 0; }

  // Drops every message queued for this target.
  void DiscardPosted();
  // Removes the messages of that id queued for this target and answers them.
  std::vector<Message> WithdrawPosted(std::uint32_t id);

  // True when this target is `root` or lies below it in the object tree.
  bool IsWithin(const QObject* root) const;

  // The live target of a handle (of this library's table), or null.
  static MessageTarget* FromHandle(Handle handle);

  // Runs the handler; used by the message queue.
  LParam Deliver(const Message& message);

 protected:
  virtual LParam OnMessage(const Message& message);

 private:
  Handle m_handle;
  Handler m_handler;
  std::map<WParam, std::unique_ptr<QTimer>> m_timers;
};

// Posts to the target of a handle; false (and nothing queued) when no live
// target has it.
bool PostMessageTo(Handle target, std::uint32_t id, WParam wParam = 0, LParam lParam = 0);
// Sends to the target of a handle; 0 when no live target has it.
LParam SendMessageTo(Handle target, std::uint32_t id, WParam wParam = 0, LParam lParam = 0);

}  // namespace platform
