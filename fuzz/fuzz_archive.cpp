// Archive reader: whatever the bytes, reading primitives, counts, strings and
// objects (kept or skipped) ends with a value or an archive exception,
// allocates no more than the bytes can hold and leaks nothing. The kit's
// serialisable classes are all linked in, so that a stored class name
// creates any of them, and each can also be loaded in place: an object that
// loads stores back into bytes that load to the same object. The archive is
// read from the input's file (Archive::FromFile).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "CMatrix.h"
#include "CQVVM.h"
#include "CQV_Axis.h"
#include "CQV_AxisMachine.h"
#include "CQV_GenericArm.h"
#include "CQV_IndexMachineHead.h"
#include "CQV_ListLC.h"
#include "CQV_ObList.h"
#include "CQV_Reference.h"
#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "MessageBox.h"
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
XELTO_IMPLEMENT_SERIAL(FuzzPoint, Serializable, 1 | platform::VersionableSchema)
XELTO_IMPLEMENT_SERIAL(FuzzList, Serializable, 2)

namespace {

// Every serialisable class of the kit, loaded in place (the laser-line list
// has no run-time class: the bytes cannot name it). A scan file keeps the
// name it loads only while that file exists: it stores back what it found.
struct Class {
  std::function<std::unique_ptr<Serializable>()> make;
  bool loadsAgainTheSame = true;
};
const Class kClasses[] = {
    {[] { return std::make_unique<CQV_Point>(); }},
    {[] { return std::make_unique<CQV_Matrix>(); }},
    {[] { return std::make_unique<CQV_Reference>(); }},
    {[] { return std::make_unique<CMatrix>(); }},
    {[] { return std::make_unique<CQV_ObList>(); }},
    {[] { return std::make_unique<CQV_ListLC>(); }},
    {[] { return std::make_unique<CQV_Axis>(); }},
    {[] { return std::make_unique<CQV_IndexMachineHead>(); }},
    {[] { return std::make_unique<CQV_AxisMachine>(); }},
    {[] { return std::make_unique<CQVVM>(); }},
    {[] { return std::make_unique<CQV_GenericArm>(); }},
    {[] { return std::make_unique<CQV_ZEBFile>(); }, false},
};
constexpr std::size_t kClassCount = std::size(kClasses);

std::vector<std::uint8_t> Stored(Serializable& object) {
  Archive storing;
  object.Serialize(storing);
  return storing.Bytes();
}

// Loads one object of the class in place from the rest of the archive; when
// it loads, what it stores loads again to the same bytes.
void LoadInPlace(Archive& ar, std::size_t index) {
  const Class& c = kClasses[index % kClassCount];
  const std::unique_ptr<Serializable> object = c.make();
  object->Serialize(ar);
  const std::vector<std::uint8_t> stored = Stored(*object);
  const std::unique_ptr<Serializable> again = c.make();
  Archive reloading(stored);
  again->Serialize(reloading);
  if (c.loadsAgainTheSame && (reloading.Remaining() != 0 || Stored(*again) != stored)) std::abort();
}

struct Harness {
  // File objects open the scan files they name: relative names stay here.
  FuzzScratch scratch{"archive"};
  platform::ScriptedMessageBoxResponder quiet;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const FuzzScratch::Inside inside(harness.scratch);
  std::vector<std::unique_ptr<Serializable>> owned;
  try {
    Archive ar = Archive::FromFile(harness.scratch.Write("input.archive", data, size));
    while (ar.Remaining() > 0) {
      std::uint8_t op;
      ar >> op;
      switch (op % 8) {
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
        case 7: LoadInPlace(ar, op / 8); break;
      }
    }
  } catch (const ArchiveException&) {
  }
  return 0;
}
