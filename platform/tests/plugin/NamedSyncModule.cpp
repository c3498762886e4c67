// A test module with its own copy of the platform classes (see
// NamedSyncModuleInterface.h): it stands for an arm plug-in or a scanner
// driver that shares named events and mutexes with the other modules.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NamedSyncModuleInterface.h"
#include "NamedSync.h"

namespace {

using platform::NamedEvent;
using platform::NamedMutex;
using platform::WaitResult;

// Every event this module creates stays referenced here until Close, so its name outlives the
// createEvent call.
std::vector<std::shared_ptr<NamedEvent>>& KeptEvents() {
  static std::vector<std::shared_ptr<NamedEvent>> events;
  return events;
}

// The mutexes this module holds, by name, with one handle per hold.
std::multimap<std::wstring, std::shared_ptr<NamedMutex>>& HeldMutexes() {
  static std::multimap<std::wstring, std::shared_ptr<NamedMutex>> held;
  return held;
}

// The existed flag is inverted, so the result is true only when this call made a new object; the
// handle is kept in either case.
bool CreateEvent(const wchar_t* name, bool initiallySet) {
  bool existed = false;
  KeptEvents().push_back(NamedEvent::Create(name, initiallySet, &existed));
  return !existed;
}

// Opens a fresh handle just for this one action and drops it afterwards; the result is -1 when no
// live object has the name.
template <typename Action>
int OnOpenedEvent(const wchar_t* name, Action action) {
  const auto event = NamedEvent::Open(name);
  return event ? action(*event) : -1;
}

int SetEvent(const wchar_t* name) {
  return OnOpenedEvent(name, [](NamedEvent& event) {
    event.Set();
    return 1;
  });
}

int ResetEvent(const wchar_t* name) {
  return OnOpenedEvent(name, [](NamedEvent& event) {
    event.Reset();
    return 1;
  });
}

int IsEventSet(const wchar_t* name) {
  return OnOpenedEvent(name, [](NamedEvent& event) { return event.IsSet() ? 1 : 0; });
}

int WaitEvent(const wchar_t* name, std::uint32_t timeoutMs) {
  return OnOpenedEvent(name, [&](NamedEvent& event) { return event.Wait(timeoutMs) == WaitResult::Signaled ? 1 : 0; });
}

// The handle is stored only when the wait succeeds, giving one handle per hold; on a timeout it is
// dropped on return.
int WaitMutex(const wchar_t* name, std::uint32_t timeoutMs) {
  auto mutex = NamedMutex::Open(name);
  if (!mutex) return -1;
  if (mutex->Wait(timeoutMs) != WaitResult::Signaled) return 0;
  HeldMutexes().emplace(name, std::move(mutex));
  return 1;
}

// Takes any handle held under the name. If Release fails, the entry stays; otherwise erasing it
// drops that hold's handle.
bool ReleaseMutex(const wchar_t* name) {
  const auto it = HeldMutexes().find(name);
  if (it == HeldMutexes().end() || !it->second->Release()) return false;
  HeldMutexes().erase(it);
  return true;
}

// Dropping every kept handle lets names made only by this module disappear once no other handle to
// them remains.
void Close() {
  KeptEvents().clear();
  HeldMutexes().clear();
}

// platformCopy is the address of this module's own NamedEvent::Open, which the tests compare
// across modules; setTimeScale points at this copy's SetTimeScale.
const NamedSyncModuleInterface kInterface{
    reinterpret_cast<const void*>(&NamedEvent::Open),
    &platform::SetTimeScale,
    &CreateEvent,
    &SetEvent,
    &ResetEvent,
    &IsEventSet,
    &WaitEvent,
    &WaitMutex,
    &ReleaseMutex,
    &Close,
};

}  // namespace

// This is the one exported entry point, with default visibility so the loader can find it by name;
// it returns the same static table on every call.
extern "C" __attribute__((visibility("default"))) const NamedSyncModuleInterface* NamedSyncModule() {
  return &kInterface;
}
