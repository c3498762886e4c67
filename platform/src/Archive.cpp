/*
 * Serializes values into a little-endian byte vector when storing and reads them back when
 * loading; the constructor fixes the mode and every access checks it. Counts and string lengths
 * use escalating widths, and strings carry an optional UTF-16 mark. Objects go through a tag
 * scheme: the first time a class or object appears it is written in full and takes the next index,
 * and later appearances are tags naming that index. Loading rebuilds the same index order in
 * m_loadMap, so tags resolve to what was read earlier. Every failure throws ArchiveException with
 * a cause.
 */
#include "Archive.h"

#include "Files.h"
#include "Serializable.h"
#include "Text.h"

#include <bit>
#include <cstring>

namespace platform {
namespace {

// Object tags.
constexpr std::uint16_t kNullTag = 0x0000;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;

// Longest class name a loading archive accepts.
constexpr std::uint16_t kMaxClassName = 63;

// First bytes of the marked UTF-16 string form after its 0xFF lead byte.
constexpr std::uint16_t kUnicodeMark = 0xFFFE;

}  // namespace

ArchiveException::ArchiveException(Cause cause, const std::string& what)
    : std::runtime_error(what), m_cause(cause) {}

Archive::Archive() : m_mode(Store) {}

// Entry 0 stands for the null tag and holds neither class nor object, so the first class or object
// read gets index 1.
Archive::Archive(std::vector<std::uint8_t> bytes) : m_mode(Load), m_bytes(std::move(bytes)) {
  m_loadMap.emplace_back();  // index 0 is the null tag
}

Archive Archive::FromFile(const std::string& path, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  // Reading is capped at maxBytes; any failure becomes a generic ArchiveException carrying the
  // file error text.
  if (!ReadWholeFile(path, bytes, maxBytes, &error)) throw ArchiveException(ArchiveException::generic, error);
  return Archive(std::move(bytes));
}

Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;
Archive::~Archive() = default;

void Archive::CheckLoading() const {
  if (m_mode != Load) throw ArchiveException(ArchiveException::writeOnly, "archive: reading from a storing archive");
}

void Archive::CheckStoring() const {
  if (m_mode != Store) throw ArchiveException(ArchiveException::readOnly, "archive: writing to a loading archive");
}

void Archive::Write(const void* data, std::size_t n) {
  CheckStoring();
  const auto* p = static_cast<const std::uint8_t*>(data);
  m_bytes.insert(m_bytes.end(), p, p + n);
  // While storing, the position sits at the end of the bytes.
  m_position = m_bytes.size();
}

void Archive::Require(std::uint64_t count, std::size_t elementSize) {
  CheckLoading();
  // Dividing the remaining bytes instead of multiplying count by the size keeps a huge count from
  // wrapping: count 2^62 of 8-byte elements would be 2^65 bytes, but it is compared against
  // Remaining()/8 and fails. An element size of 0 checks nothing.
  if (elementSize != 0 && count > Remaining() / elementSize) {
    throw ArchiveException(ArchiveException::endOfFile, "archive: unexpected end of data");
  }
}

void Archive::Read(void* data, std::size_t n) {
  Require(n, 1);
  // memcpy is not called for n 0, since data() of an empty vector may be null.
  if (n != 0) std::memcpy(data, m_bytes.data() + m_position, n);
  m_position += n;
}

void Archive::Skip(std::size_t n) {
  Require(n, 1);
  m_position += n;
}

template <typename T>
void Archive::WriteLittle(T value) {
  std::uint8_t bytes[sizeof(T)];
  // The unsigned view makes the shifts well defined for negative values: int16 -2 is 0xFFFE and
  // goes out as FE FF.
  auto bits = std::bit_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Write(bytes, sizeof(T));
}

template <typename T>
T Archive::ReadLittle() {
  std::uint8_t bytes[sizeof(T)];
  Read(bytes, sizeof(T));
  std::make_unsigned_t<T> bits = 0;
  // Each byte is widened to the unsigned type before shifting, so the shift by 56 of a 64-bit
  // value keeps its bits.
  for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
  return std::bit_cast<T>(bits);
}

Archive& Archive::operator<<(bool value) { WriteLittle<std::uint8_t>(value ? 1 : 0); return *this; }
Archive& Archive::operator<<(std::int8_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::uint8_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::int16_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::uint16_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::int32_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::uint32_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::int64_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(std::uint64_t value) { WriteLittle(value); return *this; }
Archive& Archive::operator<<(float value) { WriteLittle(std::bit_cast<std::uint32_t>(value)); return *this; }
Archive& Archive::operator<<(double value) { WriteLittle(std::bit_cast<std::uint64_t>(value)); return *this; }

Archive& Archive::operator>>(bool& value) { value = ReadLittle<std::uint8_t>() != 0; return *this; }
Archive& Archive::operator>>(std::int8_t& value) { value = ReadLittle<std::int8_t>(); return *this; }
Archive& Archive::operator>>(std::uint8_t& value) { value = ReadLittle<std::uint8_t>(); return *this; }
Archive& Archive::operator>>(std::int16_t& value) { value = ReadLittle<std::int16_t>(); return *this; }
Archive& Archive::operator>>(std::uint16_t& value) { value = ReadLittle<std::uint16_t>(); return *this; }
Archive& Archive::operator>>(std::int32_t& value) { value = ReadLittle<std::int32_t>(); return *this; }
Archive& Archive::operator>>(std::uint32_t& value) { value = ReadLittle<std::uint32_t>(); return *this; }
Archive& Archive::operator>>(std::int64_t& value) { value = ReadLittle<std::int64_t>(); return *this; }
Archive& Archive::operator>>(std::uint64_t& value) { value = ReadLittle<std::uint64_t>(); return *this; }
Archive& Archive::operator>>(float& value) { value = std::bit_cast<float>(ReadLittle<std::uint32_t>()); return *this; }
Archive& Archive::operator>>(double& value) { value = std::bit_cast<double>(ReadLittle<std::uint64_t>()); return *this; }

void Archive::WriteCount(std::uint64_t n) {
  // 0xFFFF is the escape, so only values up to 0xFFFE fit in 16 bits; 70000 becomes FF FF and then
  // 70000 in 32 bits, and 0xFFFF itself also takes the 32-bit form.
  if (n < 0xFFFF) {
    WriteLittle(static_cast<std::uint16_t>(n));
    return;
  }
  WriteLittle<std::uint16_t>(0xFFFF);
  if (n < 0xFFFFFFFFu) {
    WriteLittle(static_cast<std::uint32_t>(n));
    return;
  }
  WriteLittle<std::uint32_t>(0xFFFFFFFFu);
  WriteLittle(n);
}

std::uint64_t Archive::ReadCount() {
  const auto n16 = ReadLittle<std::uint16_t>();
  if (n16 != 0xFFFF) return n16;
  const auto n32 = ReadLittle<std::uint32_t>();
  if (n32 != 0xFFFFFFFFu) return n32;
  return ReadLittle<std::uint64_t>();
}

// Length of a string: a byte below 0xFF; else 0xFF and 16 bits below 0xFFFE;
// else 0xFFFF and 32 bits below 0xFFFFFFFF; else 0xFFFFFFFF and 64 bits.
void Archive::WriteStringLength(std::uint64_t length) {
  // The 16-bit step stops below 0xFFFE because that value after a 0xFF lead is the Unicode mark;
  // 300 is written FF, then 2C 01.
  if (length < 0xFF) {
    WriteLittle(static_cast<std::uint8_t>(length));
    return;
  }
  WriteLittle<std::uint8_t>(0xFF);
  if (length < 0xFFFE) {
    WriteLittle(static_cast<std::uint16_t>(length));
    return;
  }
  WriteLittle<std::uint16_t>(0xFFFF);
  if (length < 0xFFFFFFFFu) {
    WriteLittle(static_cast<std::uint32_t>(length));
    return;
  }
  WriteLittle<std::uint32_t>(0xFFFFFFFFu);
  WriteLittle(length);
}

// Reads the rest of a length whose lead byte was 0xFF and whose next 16 bits
// were first16 (never the mark).
std::uint64_t Archive::ReadStringLength(std::uint16_t first16) {
  // 0xFFFF escapes to 32 bits, and 0xFFFFFFFF there escapes in turn to 64 bits.
  if (first16 != 0xFFFF) return first16;
  const auto n32 = ReadLittle<std::uint32_t>();
  if (n32 != 0xFFFFFFFFu) return n32;
  return ReadLittle<std::uint64_t>();
}

void Archive::WriteString(std::wstring_view text) {
  CheckStoring();
  // The length counts two-byte units of the converted text, so a text converted to 4 bytes is
  // written with length 2.
  const std::string units = WideToUtf16le(text);
  // The 0xFF lead and the mark tell ReadString to decode UTF-16; the length that follows starts
  // again with its own lead byte.
  WriteLittle<std::uint8_t>(0xFF);
  WriteLittle(kUnicodeMark);
  WriteStringLength(units.size() / 2);
  Write(units.data(), units.size());
}

void Archive::WriteStringA(std::string_view bytes) {
  CheckStoring();
  // Without the mark, ReadString decodes these bytes as CP1252.
  WriteStringLength(bytes.size());
  Write(bytes.data(), bytes.size());
}

std::wstring Archive::ReadString() {
  // Saved so that a string cut short restores the position, including the lead bytes already read.
  const std::size_t start = m_position;
  try {
    bool marked = false;
    std::uint64_t length = ReadLittle<std::uint8_t>();
    if (length == 0xFF) {
      std::uint16_t first16 = ReadLittle<std::uint16_t>();
      if (first16 == kUnicodeMark) {
        marked = true;
        length = ReadLittle<std::uint8_t>();
        // Inside the marked form the length restarts with one byte, and 0xFF escapes to the 16-bit
        // step.
        if (length == 0xFF) length = ReadStringLength(ReadLittle<std::uint16_t>());
      } else {
        length = ReadStringLength(first16);
      }
    }
    const std::size_t unitSize = marked ? 2 : 1;
    // After this check, length * unitSize bytes are known to remain, so the multiplications below
    // can neither wrap nor run past the end.
    Require(length, unitSize);
    const auto* p = m_bytes.data() + m_position;
    m_position += length * unitSize;
    if (marked) return Utf16leToWide(p, length * 2);
    return Cp1252ToWide(std::string_view(reinterpret_cast<const char*>(p), length));
  } catch (const ArchiveException&) {
    m_position = start;  // a short string consumes nothing
    throw;
  }
}

// --- objects ---------------------------------------------------------------

void Archive::WriteTag(std::uint32_t index, bool isClass) {
  // Indices below 0x7FFF fit a 16-bit tag with 0x8000 as the class bit, so class 5 is 0x8005; from
  // 0x7FFF on, the tag is 0x7FFF followed by 32 bits with 0x80000000 as the class bit.
  if (index < kBigObjectTag) {
    WriteLittle(static_cast<std::uint16_t>(isClass ? (kClassTag | index) : index));
  } else {
    WriteLittle(kBigObjectTag);
    WriteLittle(isClass ? (kBigClassTag | index) : index);
  }
}

void Archive::WriteClass(const RuntimeClass* runtimeClass) {
  // Classes and objects share m_storeMap and the m_mapCount sequence; the loader appends to
  // m_loadMap in the same order, so an index names the same entry on both sides.
  if (const auto known = m_storeMap.find(runtimeClass); known != m_storeMap.end()) {
    WriteTag(known->second, true);
    return;
  }
  // A class without a create function could not be recreated on loading, so storing it is refused.
  if (runtimeClass->m_create == nullptr) {
    throw ArchiveException(ArchiveException::badClass,
                           std::string("archive: class ") + runtimeClass->m_className + " cannot be stored");
  }
  // The name goes out without a terminator; the loader accepts at most kMaxClassName bytes.
  const auto nameLength = static_cast<std::uint16_t>(std::strlen(runtimeClass->m_className));
  WriteLittle(kNewClassTag);
  WriteLittle(static_cast<std::uint16_t>(runtimeClass->m_schema & 0xFFFF));
  WriteLittle(nameLength);
  Write(runtimeClass->m_className, nameLength);
  m_storeMap.emplace(runtimeClass, m_mapCount++);
}

void Archive::WriteObject(const Serializable* object) {
  CheckStoring();
  if (object == nullptr) {
    WriteLittle(kNullTag);
    return;
  }
  if (const auto known = m_storeMap.find(object); known != m_storeMap.end()) {
    WriteTag(known->second, false);
    return;
  }
  WriteClass(object->GetRuntimeClass());
  // The object is registered before its Serialize runs, so a reference back to it from its own
  // members is written as a tag instead of recursing.
  m_storeMap.emplace(object, m_mapCount++);
  // Serialize does not change an object being stored; the signature serves
  // both directions.
  const_cast<Serializable*>(object)->Serialize(*this);
}

Archive::LoadEntry Archive::ReadNewClass() {
  const auto schema = ReadLittle<std::uint16_t>();
  const auto nameLength = ReadLittle<std::uint16_t>();
  if (nameLength > kMaxClassName) {
    throw ArchiveException(ArchiveException::badClass, "archive: class name too long");
  }
  std::string name(nameLength, '\0');
  Read(name.data(), nameLength);
  const RuntimeClass* runtimeClass = RuntimeClass::FromName(name);
  if (runtimeClass == nullptr || runtimeClass->m_create == nullptr) {
    throw ArchiveException(ArchiveException::badClass, "archive: unknown class " + name);
  }
  // Without VersionableSchema the stored schema must equal the class's own; with it, any schema is
  // accepted and handed to Serialize through GetObjectSchema.
  if ((runtimeClass->m_schema & VersionableSchema) == 0 && runtimeClass->m_schema != schema) {
    throw ArchiveException(ArchiveException::badSchema,
                           "archive: class " + name + " has no schema " + FormatInt(schema));
  }
  LoadEntry entry;
  entry.m_class = runtimeClass;
  entry.m_schema = schema;
  m_loadMap.push_back(entry);
  return entry;
}

Serializable* Archive::CreateAndLoad(LoadEntry classEntry) {
  if (m_objectDepth >= kMaxObjectDepth) {
    throw ArchiveException(ArchiveException::generic, "archive: objects nested too deeply");
  }
  struct DepthGuard {
    unsigned& depth;
    explicit DepthGuard(unsigned& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(m_objectDepth);
  Serializable* object = classEntry.m_class->m_create();
  const std::size_t index = m_loadMap.size();
  LoadEntry objectEntry;
  objectEntry.m_object = object;
  // Registered before Serialize, mirroring WriteObject, so back-references inside the object
  // resolve to it.
  m_loadMap.push_back(objectEntry);
  // A nested CreateAndLoad resets this to kNoSchema when it returns, so Serialize must call
  // GetObjectSchema before loading member objects.
  m_objectSchema = classEntry.m_schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The object and whatever was read while loading it are gone or belong to
    // it: later tags must not reach them.
    ForgetObjectsFrom(index);
    m_objectSchema = kNoSchema;
    delete object;
    throw;
  }
  m_objectSchema = kNoSchema;
  return object;
}

Serializable* Archive::ReadObjectTagged(const RuntimeClass* expected, bool owned, bool* created) {
  CheckLoading();
  if (created) *created = false;
  const auto tag = ReadLittle<std::uint16_t>();
  LoadEntry classEntry;
  if (tag == kNewClassTag) {
    classEntry = ReadNewClass();
  } else {
    // Both tag forms become one 32-bit layout: 0x8005 moves its class bit to give 0x80000005,
    // which is class index 5, and a 0x7FFF tag reads the 32-bit value that follows.
    const std::uint32_t fullTag = (tag == kBigObjectTag) ? ReadLittle<std::uint32_t>()
                                                         : (static_cast<std::uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    if (fullTag == kNullTag) return nullptr;
    const std::uint32_t index = fullTag & ~kBigClassTag;
    const bool isClass = (fullTag & kBigClassTag) != 0;
    const LoadEntry* entry = index < m_loadMap.size() ? &m_loadMap[index] : nullptr;
    // Unknown indices, entry 0, class tags on object entries, object tags on class entries and
    // forgotten objects all fail here.
    if (entry == nullptr || (isClass ? entry->m_class == nullptr : entry->m_object == nullptr)) {
      throw ArchiveException(ArchiveException::badIndex, "archive: tag " + FormatInt(fullTag) + " names nothing");
    }
    if (!isClass) {
      // An owned read takes only a newly created object, so no object gets two owners.
      if (owned) throw ArchiveException(ArchiveException::badIndex, "archive: an object is stored twice");
      if (expected != nullptr && !entry->m_object->IsKindOf(expected)) {
        throw ArchiveException(ArchiveException::badClass, "archive: object of an unexpected class");
      }
      return entry->m_object;
    }
    classEntry = *entry;
  }
  // A new object's class is checked before it is created, so nothing is built just to be thrown
  // away.
  if (expected != nullptr && !classEntry.m_class->IsDerivedFrom(expected)) {
    throw ArchiveException(ArchiveException::badClass,
                           std::string("archive: unexpected class ") + classEntry.m_class->m_className);
  }
  Serializable* object = CreateAndLoad(classEntry);
  if (created) *created = true;
  return object;
}

Serializable* Archive::ReadObject(const RuntimeClass* expected, bool* created) {
  return ReadObjectTagged(expected, false, created);
}

Serializable* Archive::ReadOwnedObject(const RuntimeClass* expected) { return ReadObjectTagged(expected, true, nullptr); }

void Archive::SkipObject() {
  const std::size_t first = m_loadMap.size();
  bool created = false;
  Serializable* object = ReadObject(nullptr, &created);
  // A reference created nothing and has nothing to free.
  if (!created) return;
  delete object;
  // Entries for the discarded object and anything read inside it are cleared, so later tags naming
  // them fail with badIndex.
  ForgetObjectsFrom(first);
}

void Archive::ForgetObjectsFrom(std::size_t index) {
  for (std::size_t i = index; i < m_loadMap.size(); ++i) m_loadMap[i].m_object = nullptr;
}

unsigned Archive::GetObjectSchema() {
  const unsigned schema = m_objectSchema;
  // The schema can be read once per object; later calls return kNoSchema.
  m_objectSchema = kNoSchema;
  return schema;
}

bool SaveArchive(const Archive& storing, const std::string& path, std::string* error) {
  return WriteFileAtomically(path, storing.Bytes().data(), storing.Bytes().size(), error);
}

}  // namespace platform
