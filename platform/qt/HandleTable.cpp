#include "HandleTable.h"

#include "AppHost.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

#include <unordered_map>

namespace platform {
namespace {

// The counter shared by every library of the process lives on the application
// object, the one object they all see.
constexpr char kNextHandleProperty[] = "xeltoNextHandle";

struct Table {
  std::unordered_map<Handle, QObject*> objects;
  std::unordered_map<const QObject*, Handle> handles;
};

// Never destroyed: objects destroyed late in the process end still unregister.
Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

Handle NextFreeHandle(const Table& table) {
  QCoreApplication* application = EnsureApplication();
  Handle candidate = static_cast<Handle>(application->property(kNextHandleProperty).toUInt());
  // 0 is never a handle; after a wrap-around, skip values still in use here.
  while (candidate == 0 || table.objects.count(candidate) != 0) ++candidate;
  application->setProperty(kNextHandleProperty, QVariant::fromValue(static_cast<uint>(candidate + 1)));
  return candidate;
}

}  // namespace

Handle HandleTable::Register(QObject* object) {
  if (!object) return 0;
  Table& table = TheTable();
  if (const auto found = table.handles.find(object); found != table.handles.end()) return found->second;
  const Handle handle = NextFreeHandle(table);
  table.objects.emplace(handle, object);
  table.handles.emplace(object, handle);
  QObject::connect(object, &QObject::destroyed, [](QObject* gone) { Unregister(gone); });
  return handle;
}

QObject* HandleTable::Lookup(Handle handle) {
  const Table& table = TheTable();
  const auto found = table.objects.find(handle);
  return found == table.objects.end() ? nullptr : found->second;
}

Handle HandleTable::Find(const QObject* object) {
  const Table& table = TheTable();
  const auto found = table.handles.find(object);
  return found == table.handles.end() ? 0 : found->second;
}

void HandleTable::Unregister(const QObject* object) {
  Table& table = TheTable();
  const auto found = table.handles.find(object);
  if (found == table.handles.end()) return;
  table.objects.erase(found->second);
  table.handles.erase(found);
}

}  // namespace platform
