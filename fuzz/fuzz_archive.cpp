// Archive reader: whatever the bytes, reading primitives, counts, strings and
// objects (kept or skipped) ends with a value or an archive exception,
// allocates no more than the bytes can hold and leaks nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Serializable.h"

using platform::Archive;
using platform::ArchiveException;
using platform::Serializable;

// A versionable point: version word and three doubles.
class FuzzPoint : public Serializable {
  XELTO_DECLARE_SERIAL(FuzzPoint)
  void Serialize(Archive& ar) override {
    std::uint16_t version;
    ar >> version >> m_x >> m_y >> m_z;
  }
  double m_x = 0, m_y = 0, m_z = 0;
};
XELTO_IMPLEMENT_SERIAL(FuzzPoint, Serializable, 1 | platform::VersionableSchema)

// A list that owns its elements (count form, then objects), then names one
// more point, owning it only when the archive created it there.
class FuzzList : public Serializable {
  XELTO_DECLARE_SERIAL(FuzzList)
  ~FuzzList() override {
    for (Serializable* item : m_items) delete item;
    if (m_ownsLink) delete m_link;
  }
  void Serialize(Archive& ar) override {
    m_name = ar.ReadString();
    std::uint64_t count = ar.ReadCount();
    ar.Require(count, 2);  // every tag takes two bytes at least
    while (count-- > 0) m_items.push_back(ar.ReadOwnedObject(nullptr));
    m_link = ar.ReadObject(XELTO_RUNTIME_CLASS(FuzzPoint), &m_ownsLink);
  }
  std::wstring m_name;
  std::vector<Serializable*> m_items;
  Serializable* m_link = nullptr;
  bool m_ownsLink = false;
};
XELTO_IMPLEMENT_SERIAL(FuzzList, Serializable, 2)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Archive ar(std::vector<std::uint8_t>(data, data + size));
  std::vector<std::unique_ptr<Serializable>> owned;
  try {
    while (ar.Remaining() > 0) {
      std::uint8_t op;
      ar >> op;
      switch (op % 7) {
        case 0: { double d; ar >> d; break; }
        case 1: { std::int32_t i; ar >> i; break; }
        case 2: ar.ReadCount(); break;
        case 3: ar.ReadString(); break;
        case 4: owned.emplace_back(ar.ReadOwnedObject(nullptr)); break;
        case 5: {
          bool created = false;
          Serializable* object = ar.ReadObject(XELTO_RUNTIME_CLASS(FuzzPoint), &created);
          if (created) owned.emplace_back(object);
          break;
        }
        case 6: ar.SkipObject(); break;
      }
    }
  } catch (const ArchiveException&) {
  }
  return 0;
}
