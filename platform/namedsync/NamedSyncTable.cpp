/*
 * Implements the process-wide table behind the C entry points: a map from (kind, name) to heap
 * objects, each either a recursive timed mutex or a manual-reset event that carries a reference
 * count. Create and Open look a name up under the table's lock and add a reference to any living
 * object. Release drops one, and the last reference erases the entry and deletes the object.
 * Locking, setting and waiting work on the object's own mutex, never on the table's, so a blocked
 * waiter never stalls Create, Open or Release.
 */
#include "NamedSyncTable.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

struct XeltoNamedObject {
  XeltoNamedObject(int kind, std::wstring name) : kind(kind), name(std::move(name)) {}
  virtual ~XeltoNamedObject() = default;

  const int kind;
  const std::wstring name;
  // Starts at 1 for the reference that Create hands back; Find adds one per later Create or Open.
  std::size_t references = 1;  // under the table's lock
};

namespace {

using SteadyClock = std::chrono::steady_clock;

// Reads the deadline as nanoseconds since the steady clock's epoch. Callers test for
// kNamedSyncNever first, so INT64_MAX never reaches this conversion.
SteadyClock::time_point TimePoint(std::int64_t deadline) {
  return SteadyClock::time_point(std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(deadline)));
}

struct MutexObject : XeltoNamedObject {
  using XeltoNamedObject::XeltoNamedObject;

  std::recursive_timed_mutex mutex;
  // Atomic because Unlock reads it from any thread while the owning thread writes it.
  std::atomic<std::thread::id> owner{};
  unsigned holds = 0;  // touched only by the owner
};

struct EventObject : XeltoNamedObject {
  EventObject(int kind, std::wstring name, bool initiallySet)
      : XeltoNamedObject(kind, std::move(name)), set(initiallySet) {}

  std::mutex mutex;
  std::condition_variable changed;
  bool set;
};

// The objects by kind and name. Made on first use and never destroyed, so
// that handles that other modules release during their own static
// destruction still find it.
class Table {
 public:
  static Table& Instance() {
    static Table* const table = new Table;
    return *table;
  }

  XeltoNamedObject* Create(int kind, std::wstring name, bool initiallySet, int* existed) {
    std::lock_guard lock(m_mutex);
    // An empty name skips the lookup, so every Create with an empty name makes a fresh object and
    // reports *existed as 0.
    XeltoNamedObject* object = name.empty() ? nullptr : Find(kind, name);
    if (existed) *existed = object != nullptr;
    if (object) return object;
    if (kind == kXeltoNamedMutex) {
      object = new MutexObject(kind, std::move(name));
    } else {
      object = new EventObject(kind, std::move(name), initiallySet);
    }
    // Only named objects enter the map; an unnamed one is reached only through the returned
    // reference.
    if (!object->name.empty()) m_objects.emplace(Key(kind, object->name), object);
    return object;
  }

  XeltoNamedObject* Open(int kind, const std::wstring& name) {
    std::lock_guard lock(m_mutex);
    return name.empty() ? nullptr : Find(kind, name);
  }

  void Release(XeltoNamedObject* object) {
    {
      std::lock_guard lock(m_mutex);
      // Decremented under the table's lock so that Find cannot hand out a new reference between
      // the last drop and the erase; the delete can then run outside the lock.
      if (--object->references != 0) return;
      if (!object->name.empty()) m_objects.erase(Key(object->kind, object->name));
    }
    delete object;
  }

 private:
  using Key = std::pair<int, std::wstring>;

  // A fork while another thread holds the lock would leave the child's copy
  // locked for ever: the fork waits for the lock instead.
  Table() {
    // The prepare handler takes the table's lock before the fork, and both the parent and the
    // child release it afterwards.
    pthread_atfork([] { Instance().m_mutex.lock(); }, [] { Instance().m_mutex.unlock(); },
                   [] { Instance().m_mutex.unlock(); });
  }

  // The living object with a new reference, or null.
  XeltoNamedObject* Find(int kind, const std::wstring& name) {
    const auto it = m_objects.find(Key(kind, name));
    if (it == m_objects.end()) return nullptr;
    // The reference is added while the lock is held, so the object cannot be deleted between the
    // lookup and the caller's use.
    ++it->second->references;
    return it->second;
  }

  std::mutex m_mutex;
  std::map<Key, XeltoNamedObject*> m_objects;
};

// Neither cast checks the kind, so the caller must pass an object of the matching kind.
MutexObject& AsMutex(XeltoNamedObject* object) { return static_cast<MutexObject&>(*object); }
EventObject& AsEvent(XeltoNamedObject* object) { return static_cast<EventObject&>(*object); }

bool ValidKind(int kind) { return kind == kXeltoNamedMutex || kind == kXeltoNamedEvent; }

}  // namespace

extern "C" {

XeltoNamedObject* XeltoNamedSync_Create(int kind, const wchar_t* name, std::size_t length, int initiallySet,
                                        int* existed) {
  if (!ValidKind(kind)) return nullptr;
  // Exactly length characters are copied, so the name need not end with a null.
  return Table::Instance().Create(kind, std::wstring(name, length), initiallySet != 0, existed);
}

XeltoNamedObject* XeltoNamedSync_Open(int kind, const wchar_t* name, std::size_t length) {
  if (!ValidKind(kind)) return nullptr;
  return Table::Instance().Open(kind, std::wstring(name, length));
}

void XeltoNamedSync_Release(XeltoNamedObject* object) {
  if (object) Table::Instance().Release(object);
}

int XeltoNamedSync_LockUntil(XeltoNamedObject* object, std::int64_t deadline) {
  MutexObject& m = AsMutex(object);
  if (deadline == kNamedSyncNever) {
    m.mutex.lock();
  } else if (!m.mutex.try_lock_until(TimePoint(deadline))) {
    return 0;
  }
  // Set only after the mutex is taken. A thread that locks twice has holds 2; its first Unlock
  // keeps ownership and its second clears the owner.
  m.owner = std::this_thread::get_id();
  ++m.holds;
  return 1;
}

int XeltoNamedSync_Unlock(XeltoNamedObject* object) {
  MutexObject& m = AsMutex(object);
  // Refuses a thread that is not the recorded owner before touching the mutex.
  if (m.owner.load() != std::this_thread::get_id() || m.holds == 0) return 0;
  if (--m.holds == 0) m.owner = std::thread::id();
  m.mutex.unlock();
  return 1;
}

void XeltoNamedSync_Set(XeltoNamedObject* object) {
  EventObject& e = AsEvent(object);
  {
    std::lock_guard lock(e.mutex);
    e.set = true;
  }
  // Notified after the lock is released, so waiters that wake can take the mutex at once.
  e.changed.notify_all();
}

void XeltoNamedSync_Reset(XeltoNamedObject* object) {
  EventObject& e = AsEvent(object);
  std::lock_guard lock(e.mutex);
  // Nothing is notified: waiters keep waiting until the next Set.
  e.set = false;
}

int XeltoNamedSync_IsSet(XeltoNamedObject* object) {
  EventObject& e = AsEvent(object);
  std::lock_guard lock(e.mutex);
  return e.set ? 1 : 0;
}

int XeltoNamedSync_WaitUntil(XeltoNamedObject* object, std::int64_t deadline) {
  EventObject& e = AsEvent(object);
  std::unique_lock lock(e.mutex);
  if (deadline == kNamedSyncNever) {
    // The predicate returns at once when the event is already set, and it absorbs spurious
    // wakeups.
    e.changed.wait(lock, [&] { return e.set; });
    return 1;
  }
  // At the deadline the predicate is checked one last time, so an event set just then still
  // answers 1.
  return e.changed.wait_until(lock, TimePoint(deadline), [&] { return e.set; }) ? 1 : 0;
}

}  // extern "C"
