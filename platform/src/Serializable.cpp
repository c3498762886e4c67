/*
 * Maps class names to RuntimeClass records so objects can be created or checked by name. Each
 * ClassRegistration adds one record to a process-wide, mutex-guarded map, and FromName looks names
 * up there. IsDerivedFrom walks the m_base chain up to a class whose base is null.
 */
#include "Serializable.h"

#include <map>
#include <mutex>
#include <string>

namespace platform {
namespace {

struct Registry {
  std::mutex m_mutex;  // plug-ins may register while another thread looks up
  std::map<std::string, const RuntimeClass*, std::less<>> m_classes;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

// The root of every chain: its base is null, so IsDerivedFrom stops here.
const RuntimeClass Serializable::s_runtimeClass = {"Serializable", 0xFFFFu, nullptr, nullptr};

bool RuntimeClass::IsDerivedFrom(const RuntimeClass* base) const {
  for (const RuntimeClass* c = this; c != nullptr; c = c->m_base) {
    if (c == base) return true;
  }
  return false;
}

const RuntimeClass* RuntimeClass::FromName(std::string_view name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.m_mutex);
  const auto found = registry.m_classes.find(name);
  return found == registry.m_classes.end() ? nullptr : found->second;
}

ClassRegistration::ClassRegistration(const RuntimeClass* runtimeClass) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.m_mutex);
  // emplace keeps the first record registered under a name; a later class of the same name is not
  // stored.
  registry.m_classes.emplace(runtimeClass->m_className, runtimeClass);
}

Serializable::~Serializable() = default;

const RuntimeClass* Serializable::GetRuntimeClass() const { return &s_runtimeClass; }

void Serializable::Serialize(Archive&) {}

bool Serializable::IsKindOf(const RuntimeClass* runtimeClass) const {
  return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

}  // namespace platform
