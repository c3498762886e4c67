// 32-bit handles for objects of this process, so that a window or a message
// target can be named where a pointer cannot go (a frame on a socket, a
// 32-bit message parameter).
//
// Each library carries its own table; handle values are drawn from one
// counter kept on the application object, so that two tables never hand out
// the same value. Loop thread only.
#pragma once

#include <cstdint>

class QObject;

namespace platform {

using Handle = std::uint32_t;

class HandleTable {
 public:
  // The object's handle, assigned on first use and kept until the object is
  // destroyed or unregistered; 0 for null. Creates the application object when
  // none exists yet (AppHost.h).
  static Handle Register(QObject* object);
  // The live object of a handle in this table, or null (unknown, 0, destroyed).
  static QObject* Lookup(Handle handle);
  // The handle of a registered object, or 0.
  static Handle Find(const QObject* object);
  // Forgets the object; its handle is never answered again.
  static void Unregister(const QObject* object);
};

}  // namespace platform
