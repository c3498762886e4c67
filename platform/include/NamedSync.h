// Named mutexes and manual-reset events shared by name inside the process
// (the stand-ins for the Windows kernel objects of the same kind).
//
// The names form one table per process, shared by every module whatever
// copy of these classes it carries (libXeltoNamedSync.so holds it; see the
// platform README): an arm plug-in's event is the scanner driver's event of
// the same name. Other processes never see the table.
//
// A name stays known while a handle to its object is alive: Create answers
// the existing object when one of that name is alive, Open answers it or
// null. Each call answers a handle of its own to the one object. Names
// compare exactly. An empty name makes an object that no one can open.
// Waits take clock milliseconds of this module's clock (Clock.h),
// kInfiniteWait waits for ever.
#pragma once

#include "Clock.h"

#include <cstdint>
#include <memory>
#include <string>

struct XeltoNamedObject;

namespace platform {

enum class WaitResult { Signaled, Timeout };

// One reference to an object of the process's table.
class NamedObjectHandle {
 public:
  NamedObjectHandle(const NamedObjectHandle&) = delete;
  NamedObjectHandle& operator=(const NamedObjectHandle&) = delete;

  const std::wstring& Name() const { return m_name; }

 protected:
  // Adopts one reference to the object.
  NamedObjectHandle(XeltoNamedObject* object, std::wstring name) : m_object(object), m_name(std::move(name)) {}
  ~NamedObjectHandle();

  XeltoNamedObject* m_object;

 private:
  std::wstring m_name;
};

class NamedMutex : public NamedObjectHandle {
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

  // Adopts one reference (Create and Open make them).
  NamedMutex(XeltoNamedObject* object, std::wstring name) : NamedObjectHandle(object, std::move(name)) {}
};

class NamedEvent : public NamedObjectHandle {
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

  // Adopts one reference (Create and Open make them).
  NamedEvent(XeltoNamedObject* object, std::wstring name) : NamedObjectHandle(object, std::move(name)) {}
};

}  // namespace platform
