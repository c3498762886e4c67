// Named mutexes and manual-reset events shared by name inside the process
// (the stand-ins for the Windows kernel objects of the same kind).
//
// A name stays known while a handle to its object is alive: Create answers the
// existing object when one of that name is alive, Open answers it or null.
// Names compare exactly. An empty name makes an object that no one can open.
// Waits take clock milliseconds (Clock.h), kInfiniteWait waits for ever.
#pragma once

#include "Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

enum class WaitResult { Signaled, Timeout };

class NamedMutex {
 public:
  // The mutex of that name, made unowned when none is alive; `existed` tells
  // which.
  static std::shared_ptr<NamedMutex> Create(const std::wstring& name, bool* existed = nullptr);
  // The living mutex of that name, or null.
  static std::shared_ptr<NamedMutex> Open(const std::wstring& name);

  // Takes the mutex (again, when this thread owns it already).
  WaitResult Wait(std::uint32_t timeoutMs);
  // Gives back one hold; false when this thread does not own the mutex.
  bool Release();

  const std::wstring& Name() const { return m_name; }

  explicit NamedMutex(std::wstring name) : m_name(std::move(name)) {}

 private:
  std::wstring m_name;
  std::recursive_timed_mutex m_mutex;
  std::atomic<std::thread::id> m_owner{};
  unsigned m_count = 0;  // holds of the owner; touched only by the owner
};

class NamedEvent {
 public:
  // The manual-reset event of that name, made with the initial state when
  // none is alive; `existed` tells which.
  static std::shared_ptr<NamedEvent> Create(const std::wstring& name, bool initiallySet = false,
                                            bool* existed = nullptr);
  // The living event of that name, or null.
  static std::shared_ptr<NamedEvent> Open(const std::wstring& name);

  // Set wakes every waiter and stays set until Reset.
  void Set();
  void Reset();
  bool IsSet() const;
  WaitResult Wait(std::uint32_t timeoutMs);

  const std::wstring& Name() const { return m_name; }

  NamedEvent(std::wstring name, bool initiallySet) : m_name(std::move(name)), m_set(initiallySet) {}

 private:
  std::wstring m_name;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_set;
};

}  // namespace platform
