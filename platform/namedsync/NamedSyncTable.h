// The process's one table of named mutexes and manual-reset events, kept in
// the shared library libXeltoNamedSync.so.
//
// Every module of the kit (the core library, the scanner driver, arm plug-ins,
// programs) carries its own hidden copy of the platform classes and is opened
// with RTLD_LOCAL, so a table kept in those classes would exist once per
// module. This library is a dependency of each of them instead: the dynamic
// loader maps it once per process, whatever module needs it first, so every
// module reaches the same table. No other process sees it (a forked child
// works on its own copy, a started program begins with an empty one).
//
// Only NamedSync.cpp calls this; everything else uses the classes of
// NamedSync.h. Names compare exactly; an empty name makes an object that no
// one can open. An object lives while a reference to it is held. Deadlines
// are steady-clock nanoseconds (std::chrono::steady_clock, CLOCK_MONOTONIC);
// kNamedSyncNever never passes.
#pragma once

#include <cstddef>
#include <cstdint>

#define XELTO_NAMED_SYNC_API __attribute__((visibility("default")))

struct XeltoNamedObject;

enum XeltoNamedKind : int { kXeltoNamedMutex = 0, kXeltoNamedEvent = 1 };

inline constexpr std::int64_t kNamedSyncNever = INT64_MAX;

extern "C" {

// A new reference to the living object of that kind and name, else to a new
// one (an event made set when initiallySet is non-zero); *existed (when given)
// tells which. Null for an unknown kind.
XELTO_NAMED_SYNC_API XeltoNamedObject* XeltoNamedSync_Create(int kind, const wchar_t* name, std::size_t length,
                                                             int initiallySet, int* existed);
// A new reference to the living object of that kind and name, or null.
XELTO_NAMED_SYNC_API XeltoNamedObject* XeltoNamedSync_Open(int kind, const wchar_t* name, std::size_t length);
// Drops a reference; the last one ends the object and frees its name.
XELTO_NAMED_SYNC_API void XeltoNamedSync_Release(XeltoNamedObject* object);

// Mutexes are recursive and owned by a thread. LockUntil answers 1 once the
// mutex is taken, 0 when the deadline passed first; Unlock gives back one
// hold and answers 0 when the calling thread does not own the mutex.
XELTO_NAMED_SYNC_API int XeltoNamedSync_LockUntil(XeltoNamedObject* mutex, std::int64_t deadline);
XELTO_NAMED_SYNC_API int XeltoNamedSync_Unlock(XeltoNamedObject* mutex);

// Manual-reset events: Set wakes every waiter and stays set until Reset.
// WaitUntil answers 1 when the event is set, 0 when the deadline passed first.
XELTO_NAMED_SYNC_API void XeltoNamedSync_Set(XeltoNamedObject* event);
XELTO_NAMED_SYNC_API void XeltoNamedSync_Reset(XeltoNamedObject* event);
XELTO_NAMED_SYNC_API int XeltoNamedSync_IsSet(XeltoNamedObject* event);
XELTO_NAMED_SYNC_API int XeltoNamedSync_WaitUntil(XeltoNamedObject* event, std::int64_t deadline);

}  // extern "C"
