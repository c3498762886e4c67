/*
 * Wraps the named mutexes and events of the XeltoNamedSync C functions in shared handles whose
 * destructor releases the object once the last owner drops it. Create and Open return null when
 * the underlying call yields no object, and Create also reports whether the name already existed.
 * Both kinds of wait loop through WaitOnClock, which turns a millisecond timeout into an absolute
 * real-time deadline in nanoseconds for each attempt.
 */
#include "NamedSync.h"

#include "NamedSyncTable.h"

namespace platform {
namespace {

// A null object becomes a null pointer rather than an empty handle.
template <typename Handle>
std::shared_ptr<Handle> Made(XeltoNamedObject* object, const std::wstring& name) {
  return object ? std::make_shared<Handle>(object, name) : nullptr;
}

template <typename Handle>
std::shared_ptr<Handle> CreateNamed(int kind, const std::wstring& name, bool initiallySet, bool* existed) {
  int found = 0;
  // The name is passed as a pointer and a length, so the call takes the length from name.size()
  // rather than searching for a terminator.
  auto handle = Made<Handle>(XeltoNamedSync_Create(kind, name.data(), name.size(), initiallySet, &found), name);
  if (existed) *existed = found != 0;
  return handle;
}

template <typename Handle>
std::shared_ptr<Handle> OpenNamed(int kind, const std::wstring& name) {
  return Made<Handle>(XeltoNamedSync_Open(kind, name.data(), name.size()), name);
}

// Tries until the attempt succeeds or the clock deadline passes. Each try
// ends at the real time the deadline stands for under the scale of the
// moment; when the scale changed meanwhile and the clock deadline is still
// ahead, the wait goes on.
template <typename Attempt>
WaitResult WaitOnClock(std::uint32_t timeoutMs, Attempt attempt) {
  const Deadline deadline(timeoutMs);
  for (;;) {
    // An infinite wait passes the kNamedSyncNever sentinel; any other wait passes the deadline as
    // nanoseconds since the epoch.
    const std::int64_t until = deadline.IsInfinite()
                                   ? kNamedSyncNever
                                   : std::chrono::nanoseconds(deadline.RealTimePoint().time_since_epoch()).count();
    if (attempt(until)) return WaitResult::Signaled;
    if (deadline.Expired()) return WaitResult::Timeout;
  }
}

}  // namespace

// Each handle owns one reference and gives it back here.
NamedObjectHandle::~NamedObjectHandle() { XeltoNamedSync_Release(m_object); }

std::shared_ptr<NamedMutex> NamedMutex::Create(const std::wstring& name, bool* existed) {
  return CreateNamed<NamedMutex>(kXeltoNamedMutex, name, false, existed);
}

std::shared_ptr<NamedMutex> NamedMutex::Open(const std::wstring& name) {
  return OpenNamed<NamedMutex>(kXeltoNamedMutex, name);
}

WaitResult NamedMutex::Wait(std::uint32_t timeoutMs) {
  // Nonzero means the lock was taken before the deadline; zero lets WaitOnClock decide whether to
  // try again.
  return WaitOnClock(timeoutMs, [&](std::int64_t until) { return XeltoNamedSync_LockUntil(m_object, until) != 0; });
}

bool NamedMutex::Release() { return XeltoNamedSync_Unlock(m_object) != 0; }

std::shared_ptr<NamedEvent> NamedEvent::Create(const std::wstring& name, bool initiallySet, bool* existed) {
  return CreateNamed<NamedEvent>(kXeltoNamedEvent, name, initiallySet, existed);
}

std::shared_ptr<NamedEvent> NamedEvent::Open(const std::wstring& name) {
  return OpenNamed<NamedEvent>(kXeltoNamedEvent, name);
}

// Set and Reset report no failure to the caller.
void NamedEvent::Set() { XeltoNamedSync_Set(m_object); }

void NamedEvent::Reset() { XeltoNamedSync_Reset(m_object); }

bool NamedEvent::IsSet() const { return XeltoNamedSync_IsSet(m_object) != 0; }

WaitResult NamedEvent::Wait(std::uint32_t timeoutMs) {
  return WaitOnClock(timeoutMs, [&](std::int64_t until) { return XeltoNamedSync_WaitUntil(m_object, until) != 0; });
}

}  // namespace platform
