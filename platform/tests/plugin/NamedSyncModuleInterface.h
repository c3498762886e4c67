// What a named-sync test module (NamedSyncModule.cpp, built as several
// separate libraries, each with its own copy of the platform classes) offers:
// one export, NamedSyncModule, answering this table. The module keeps the
// handles it makes until Close; every name is looked up in the module's own
// copy of NamedSync.h.
#pragma once

#include <cstdint>

struct NamedSyncModuleInterface {
  // An address inside this module's copy of the platform classes.
  const void* platformCopy;
  // Sets this module's clock scale (Clock.h); its waits follow it.
  bool (*setTimeScale)(double scale);
  // Makes the event (kept); false when one of that name was alive already.
  bool (*createEvent)(const wchar_t* name, bool initiallySet);
  // Through a handle opened by name: -1 when no event of that name is alive.
  int (*setEvent)(const wchar_t* name);
  int (*resetEvent)(const wchar_t* name);
  int (*isEventSet)(const wchar_t* name);  // 1 set, 0 not
  // 1 signaled, 0 timed out, -1 no such event.
  int (*waitEvent)(const wchar_t* name, std::uint32_t timeoutMs);
  // Opens the mutex by name and waits for it; while held the module keeps
  // the handle. 1 taken, 0 timed out, -1 no such mutex.
  int (*waitMutex)(const wchar_t* name, std::uint32_t timeoutMs);
  // Gives back one hold of a mutex this module took; false otherwise.
  bool (*releaseMutex)(const wchar_t* name);
  // Drops every handle the module keeps.
  void (*close)();
};

extern "C" {
typedef const NamedSyncModuleInterface* (*NamedSyncModuleFunction)();
}
inline constexpr const char* kNamedSyncModuleExport = "NamedSyncModule";
