#include "NamedSync.h"

#include <map>

namespace platform {
namespace {

// Objects by name; an entry whose object has died counts as absent.
template <typename T>
class NameTable {
 public:
  template <typename Make>
  std::shared_ptr<T> FindOrMake(const std::wstring& name, bool* existed, Make make) {
    std::lock_guard lock(m_mutex);
    if (!name.empty()) {
      if (auto alive = Find(name)) {
        if (existed) *existed = true;
        return alive;
      }
    }
    if (existed) *existed = false;
    auto made = make();
    if (!name.empty()) m_objects[name] = made;
    return made;
  }

  std::shared_ptr<T> Open(const std::wstring& name) {
    std::lock_guard lock(m_mutex);
    return name.empty() ? nullptr : Find(name);
  }

 private:
  std::shared_ptr<T> Find(const std::wstring& name) {
    const auto it = m_objects.find(name);
    if (it == m_objects.end()) return nullptr;
    auto alive = it->second.lock();
    if (!alive) m_objects.erase(it);
    return alive;
  }

  std::mutex m_mutex;
  std::map<std::wstring, std::weak_ptr<T>> m_objects;
};

NameTable<NamedMutex>& Mutexes() {
  static NameTable<NamedMutex> table;
  return table;
}

NameTable<NamedEvent>& Events() {
  static NameTable<NamedEvent> table;
  return table;
}

}  // namespace

std::shared_ptr<NamedMutex> NamedMutex::Create(const std::wstring& name, bool* existed) {
  return Mutexes().FindOrMake(name, existed, [&] { return std::make_shared<NamedMutex>(name); });
}

std::shared_ptr<NamedMutex> NamedMutex::Open(const std::wstring& name) { return Mutexes().Open(name); }

WaitResult NamedMutex::Wait(std::uint32_t timeoutMs) {
  if (timeoutMs == kInfiniteWait) {
    m_mutex.lock();
  } else if (!m_mutex.try_lock_for(RealDuration(timeoutMs))) {
    return WaitResult::Timeout;
  }
  m_owner = std::this_thread::get_id();
  ++m_count;
  return WaitResult::Signaled;
}

bool NamedMutex::Release() {
  if (m_owner.load() != std::this_thread::get_id() || m_count == 0) return false;
  if (--m_count == 0) m_owner = std::thread::id();
  m_mutex.unlock();
  return true;
}

std::shared_ptr<NamedEvent> NamedEvent::Create(const std::wstring& name, bool initiallySet, bool* existed) {
  return Events().FindOrMake(name, existed,
                             [&] { return std::make_shared<NamedEvent>(name, initiallySet); });
}

std::shared_ptr<NamedEvent> NamedEvent::Open(const std::wstring& name) { return Events().Open(name); }

void NamedEvent::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_set = true;
  }
  m_changed.notify_all();
}

void NamedEvent::Reset() {
  std::lock_guard lock(m_mutex);
  m_set = false;
}

bool NamedEvent::IsSet() const {
  std::lock_guard lock(m_mutex);
  return m_set;
}

WaitResult NamedEvent::Wait(std::uint32_t timeoutMs) {
  std::unique_lock lock(m_mutex);
  if (timeoutMs == kInfiniteWait) {
    m_changed.wait(lock, [&] { return m_set; });
    return WaitResult::Signaled;
  }
  const Deadline deadline(timeoutMs);
  while (!m_set) {
    if (deadline.Expired()) return WaitResult::Timeout;
    m_changed.wait_until(lock, deadline.RealTimePoint());
  }
  return WaitResult::Signaled;
}

}  // namespace platform
