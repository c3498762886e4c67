// Serialisable objects with run-time classes: the stand-in for the class
// library's object root. A class that an archive may create registers its
// run-time class by name at static initialisation, so that a loading archive
// finds it from the name stored in the bytes.
//
//   // Point.h                                  // Point.cpp
//   class CQV_Point : public platform::Serializable {
//     XELTO_DECLARE_SERIAL(CQV_Point)           XELTO_IMPLEMENT_SERIAL(CQV_Point,
//    public:                                        platform::Serializable,
//     void Serialize(platform::Archive&) override;  1 | platform::VersionableSchema)
//   };
#pragma once

#include "Archive.h"

#include <string_view>

namespace platform {

// Flag on a run-time class's schema: objects of any stored schema load, and
// Archive::GetObjectSchema tells Serialize which one it is reading.
inline constexpr unsigned VersionableSchema = 0x80000000u;

struct RuntimeClass {
  const char* m_className;
  unsigned m_schema;             // schema number (16 bits), may carry VersionableSchema
  Serializable* (*m_create)();   // nullptr: not creatable from an archive
  const RuntimeClass* m_base;    // nullptr only for Serializable itself

  bool IsDerivedFrom(const RuntimeClass* base) const;
  // The registered class of that exact name, or nullptr.
  static const RuntimeClass* FromName(std::string_view name);
};

// Adds a run-time class to the registry of this deliverable; the first class
// registered under a name keeps it.
class ClassRegistration {
 public:
  explicit ClassRegistration(const RuntimeClass* runtimeClass);
};

class Serializable {
 public:
  static const RuntimeClass s_runtimeClass;

  virtual ~Serializable();
  virtual const RuntimeClass* GetRuntimeClass() const;
  // Stores or loads the object's fields; the root stores and loads nothing.
  virtual void Serialize(Archive& archive);

  bool IsKindOf(const RuntimeClass* runtimeClass) const;

 protected:
  Serializable() = default;
  Serializable(const Serializable&) = default;
  Serializable& operator=(const Serializable&) = default;
};

}  // namespace platform

// The run-time class of a class (its own, or its nearest base's when it
// declares none).
#define XELTO_RUNTIME_CLASS(Class) (&Class::s_runtimeClass)

// In the class body: a run-time class, no creation from an archive. Leaves the
// class body in public access.
#define XELTO_DECLARE_DYNAMIC(Class)                                 \
 public:                                                             \
  static const ::platform::RuntimeClass s_runtimeClass;              \
  const ::platform::RuntimeClass* GetRuntimeClass() const override;

// In the class body: a run-time class and creation from an archive (the class
// needs a default constructor). Leaves the class body in public access.
#define XELTO_DECLARE_SERIAL(Class) \
  XELTO_DECLARE_DYNAMIC(Class)      \
  static ::platform::Serializable* CreateObject();

// In one source file, at the namespace scope of the class.
#define XELTO_IMPLEMENT_DYNAMIC(Class, Base) XELTO_IMPLEMENT_RUNTIME_CLASS_(Class, Base, 0xFFFFu, nullptr)

#define XELTO_IMPLEMENT_SERIAL(Class, Base, schema)                        \
  ::platform::Serializable* Class::CreateObject() { return new Class; }   \
  XELTO_IMPLEMENT_RUNTIME_CLASS_(Class, Base, schema, &Class::CreateObject)

#define XELTO_IMPLEMENT_RUNTIME_CLASS_(Class, Base, schema, create)                                 \
  static_assert(sizeof(#Class) <= 64, "a stored class name has at most 63 characters");            \
  const ::platform::RuntimeClass Class::s_runtimeClass = {#Class, (schema), (create),              \
                                                          &Base::s_runtimeClass};                  \
  const ::platform::RuntimeClass* Class::GetRuntimeClass() const { return &Class::s_runtimeClass; } \
  static const ::platform::ClassRegistration s_xeltoRegistration_##Class(&Class::s_runtimeClass);
