// The class library's binary archive: little-endian primitives, the count
// form, the two string forms and object tags, read from or written to memory.
//
// A loading archive never reads past its bytes: every read that would do so
// throws ArchiveException(endOfFile) and consumes nothing, and every length or
// count taken from the bytes is checked against what remains (Require) before
// anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class Serializable;
struct RuntimeClass;

// Failure of an archive operation, with the class library's cause numbers.
class ArchiveException : public std::runtime_error {
 public:
  enum Cause {
    none = 0,
    generic = 1,
    readOnly = 2,    // writing to a loading archive
    endOfFile = 3,   // reading past the end
    writeOnly = 4,   // reading from a storing archive
    badIndex = 5,    // an object or class tag that names nothing read so far
    badClass = 6,    // an unknown class, or one not derived from the expected class
    badSchema = 7,   // a schema the class does not accept
  };

  ArchiveException(Cause cause, const std::string& what);

  Cause m_cause;
};

class Archive {
 public:
  enum Mode { Load, Store };

  // The schema GetObjectSchema answers when no object schema is pending.
  static constexpr unsigned kNoSchema = 0xFFFFFFFFu;
  // Objects loaded inside objects deeper than this are refused (generic), so
  // that no stored chain of nested objects can exhaust the stack.
  static constexpr unsigned kMaxObjectDepth = 1000;

  Archive();                                          // storing, in memory
  explicit Archive(std::vector<std::uint8_t> bytes);  // loading from bytes
  // Loading from a whole file; throws ArchiveException(generic) when the file
  // cannot be read or is larger than maxBytes.
  static Archive FromFile(const std::string& path, std::uint64_t maxBytes = 1ull << 30);

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();

  bool IsLoading() const { return m_mode == Load; }
  bool IsStoring() const { return m_mode == Store; }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
  std::size_t Position() const { return m_position; }
  std::size_t Remaining() const { return m_bytes.size() - m_position; }

  // Raw bytes. Read throws endOfFile when fewer than n bytes remain, and then
  // reads nothing.
  void Write(const void* data, std::size_t n);
  void Read(void* data, std::size_t n);
  void Skip(std::size_t n);

  // Throws endOfFile unless count elements of elementSize bytes each fit in
  // the bytes that remain (no overflow for any count). Call it before
  // allocating for a count read from the archive.
  void Require(std::uint64_t count, std::size_t elementSize);

  // Primitives, little-endian. A bool is one byte: 1 for true when storing;
  // any non-zero byte reads as true.
  Archive& operator<<(bool value);
  Archive& operator<<(std::int8_t value);
  Archive& operator<<(std::uint8_t value);
  Archive& operator<<(std::int16_t value);
  Archive& operator<<(std::uint16_t value);
  Archive& operator<<(std::int32_t value);
  Archive& operator<<(std::uint32_t value);
  Archive& operator<<(std::int64_t value);
  Archive& operator<<(std::uint64_t value);
  Archive& operator<<(float value);
  Archive& operator<<(double value);
  // A pointer would silently become a bool: strings and objects have their
  // own calls.
  template <typename T>
  Archive& operator<<(const T*) = delete;

  Archive& operator>>(bool& value);
  Archive& operator>>(std::int8_t& value);
  Archive& operator>>(std::uint8_t& value);
  Archive& operator>>(std::int16_t& value);
  Archive& operator>>(std::uint16_t& value);
  Archive& operator>>(std::int32_t& value);
  Archive& operator>>(std::uint32_t& value);
  Archive& operator>>(std::int64_t& value);
  Archive& operator>>(std::uint64_t& value);
  Archive& operator>>(float& value);
  Archive& operator>>(double& value);

  // Count form: a 16-bit count; 0xFFFF then a 32-bit count; 0xFFFFFFFF then
  // a 64-bit count.
  void WriteCount(std::uint64_t n);
  std::uint64_t ReadCount();

  // Marked UTF-16 form: FF FE FF, then the length in UTF-16 units (a byte;
  // FF then 16 bits; FFFF then 32 bits; FFFFFFFF then 64 bits), then the
  // UTF-16LE units.
  void WriteString(std::wstring_view text);
  // Reads the marked UTF-16 form and the unmarked single-byte form (taken as
  // Windows-1252).
  std::wstring ReadString();
  // Unmarked single-byte form: the length as above without the mark, then the
  // bytes as given.
  void WriteStringA(std::string_view bytes);

  // Object tags as the class library writes them: 0 for none; 0xFFFF, the
  // 16-bit schema, the 16-bit name length and the class name for a class met
  // for the first time; 0x8000 | index for a class met before; the index of an
  // object met before. Indexes from 0x7FFF up are written as 0x7FFF and a
  // 32-bit tag. Classes and objects share one index count starting at 1.
  // Storing an object of a class that cannot be created throws badClass.
  void WriteObject(const Serializable* object);

  // Reads an object tag and the object it introduces. Answers nullptr for the
  // null tag; a new object, which the caller owns (*created set to true); or,
  // for a reference to an object read earlier from this archive, that same
  // object again (*created false: not a new owner). Throws badClass for an unknown class, a class that cannot be
  // created or one not derived from expected (nullptr accepts any class),
  // badIndex for a tag that names nothing read so far, badSchema for a schema
  // that a class without the versionable flag does not have, generic for an
  // object nested deeper than kMaxObjectDepth. When the
  // object's Serialize throws, the object is deleted and the exception passes.
  Serializable* ReadObject(const RuntimeClass* expected, bool* created = nullptr);

  // As ReadObject, for owners: a reference to an object read earlier throws
  // badIndex, since that object has an owner already.
  Serializable* ReadOwnedObject(const RuntimeClass* expected);

  // Reads an object that nothing keeps: a new one is deleted at once, and
  // later tags that name it, or an object read inside it, throw badIndex.
  void SkipObject();

  // The schema stored with the class of the object being read, once: the
  // next call answers kNoSchema until another object is read.
  unsigned GetObjectSchema();

 private:
  struct LoadEntry {
    const RuntimeClass* m_class = nullptr;  // a class entry
    unsigned m_schema = 0;
    Serializable* m_object = nullptr;        // an object entry
  };

  void CheckLoading() const;
  void CheckStoring() const;
  void WriteStringLength(std::uint64_t length);
  std::uint64_t ReadStringLength(std::uint16_t first16);
  void WriteTag(std::uint32_t index, bool isClass);
  void WriteClass(const RuntimeClass* runtimeClass);
  LoadEntry ReadNewClass();
  Serializable* ReadObjectTagged(const RuntimeClass* expected, bool owned, bool* created);
  Serializable* CreateAndLoad(LoadEntry classEntry);
  // Objects from this index of the load map on are gone: tags naming them
  // throw badIndex.
  void ForgetObjectsFrom(std::size_t index);

  template <typename T>
  void WriteLittle(T value);
  template <typename T>
  T ReadLittle();

  Mode m_mode;
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_position = 0;
  std::unordered_map<const void*, std::uint32_t> m_storeMap;
  std::vector<LoadEntry> m_loadMap;
  std::uint32_t m_mapCount = 1;
  unsigned m_objectSchema = kNoSchema;
  unsigned m_objectDepth = 0;  // objects being loaded, one inside the other
};

// Writes what a storing archive holds to path atomically: the old file stays
// whole when anything fails. On failure answers false and sets *error.
bool SaveArchive(const Archive& storing, const std::string& path, std::string* error = nullptr);

}  // namespace platform
