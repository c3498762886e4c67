/*
 * Reads and writes an index-head file through an archive. Store always writes version 2, while
 * loading reads version 1 or 2 into a fresh head and copies it over this one only after the whole
 * read succeeds, keeping the file name. LoadCurrentHead and SaveHead connect this to the hardware
 * folder's file; LoadCurrentHead catches archive errors, so a damaged file leaves the head
 * untouched. The index count is checked against the remaining bytes before the list is sized, and
 * the current index is clamped on each store and load.
 */
#include "CQV_IndexMachineHead.h"

#include <algorithm>

#include "MachineFileIo.h"
#include "NamedSettings.h"

XELTO_IMPLEMENT_SERIAL(CQV_IndexMachineHead, platform::Serializable, 2 | platform::VersionableSchema)

namespace {

// Smallest stored index: a one-byte empty name, the three values, the valid
// word and a matrix (version word and 16 doubles).
constexpr std::size_t kMatrixBytes = 2 + 16 * 8;
// Worked sizes: version 2 needs at least 1 + 24 + 4 + 130 = 159 bytes per index, version 1 at
// least 1 + 12 + 4 + 130 = 147.
constexpr std::size_t kMinIndexBytesVersion2 = 1 + 3 * 8 + 4 + kMatrixBytes;
constexpr std::size_t kMinIndexBytesVersion1 = 1 + 3 * 4 + 4 + kMatrixBytes;

// Example: count 3 and current 7 give 2; current -1 gives 0; count 0 gives 0 whatever the current.
std::int32_t ClampedIndex(std::int32_t current, std::size_t count) {
  if (count == 0) return 0;
  return std::clamp<std::int32_t>(current, 0, static_cast<std::int32_t>(count - 1));
}

std::int32_t ModeOrDefault(std::int32_t mode, std::int32_t fallback) { return mode >= 0 && mode <= 5 ? mode : fallback; }

}  // namespace

CQV_IndexMachineHead::CQV_IndexMachineHead() { Reset(); }
CQV_IndexMachineHead::CQV_IndexMachineHead(const CQV_IndexMachineHead& other) = default;
CQV_IndexMachineHead& CQV_IndexMachineHead::operator=(const CQV_IndexMachineHead& other) = default;
CQV_IndexMachineHead::~CQV_IndexMachineHead() = default;

void CQV_IndexMachineHead::Reset() {
  m_indexes.clear();
  m_headValue = 1;
  m_currentIndex = -1;
}

void CQV_IndexMachineHead::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    Store(archive);
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // After reading only the version word, an unknown version returns with the head unchanged.
  if (version != 1 && version != 2) return;
  // Loading into a temporary means an exception part-way through leaves this head as it was.
  CQV_IndexMachineHead loaded;
  if (version == 2) loaded.LoadVersion2(archive);
  else loaded.LoadVersion1(archive);
  // The file name is not part of the file, so it is carried over from this head.
  loaded.m_fileName = m_fileName;
  *this = loaded;
}

void CQV_IndexMachineHead::Store(platform::Archive& archive) {
  // Changes this head's own current index as a side effect: -1 on an empty list becomes 0.
  m_currentIndex = ClampedIndex(m_currentIndex, m_indexes.size());
  // The field order must match LoadVersion2 exactly, field for field.
  archive << kVersion << static_cast<std::int32_t>(m_indexes.size()) << m_headValue << m_currentIndex
          << m_headMode1 << m_headMode2;
  StoreBool32(archive, m_headFlag1);
  archive << m_headPoint.x << m_headPoint.y << m_headPoint.z;
  SerializeMatrix(archive, m_headMatrix);
  for (CQV_IndexMachine& index : m_indexes) {
    archive.WriteString(index.m_name);
    for (double value : index.m_values) archive << value;
    archive << index.m_matrixValid;
    SerializeMatrix(archive, index.m_matrix);
  }
  StoreBool32(archive, m_headFlag2);
}

std::size_t CQV_IndexMachineHead::LoadIndexCount(platform::Archive& archive, std::size_t indexBytes) {
  std::int32_t count = 0;
  archive >> count;
  // A negative count is rejected here, before its cast to size_t could turn it into a huge size.
  if (count < 0) throw platform::ArchiveException(platform::ArchiveException::generic, "negative index count");
  // The count times the minimum index size is checked against what remains before the list is
  // resized, so a corrupt count cannot force an oversized allocation.
  archive.Require(static_cast<std::uint64_t>(count), indexBytes);
  return static_cast<std::size_t>(count);
}

void CQV_IndexMachineHead::LoadIndex(platform::Archive& archive, CQV_IndexMachine& index, bool singlePrecision) {
  index.m_name = archive.ReadString();
  for (double& value : index.m_values) {
    if (singlePrecision) {
      float narrow = 0.0f;
      archive >> narrow;
      // Version 1 stores floats; each is widened to double.
      value = narrow;
    } else {
      archive >> value;
    }
  }
  archive >> index.m_matrixValid;
  SerializeMatrix(archive, index.m_matrix);
}

void CQV_IndexMachineHead::LoadVersion2(platform::Archive& archive) {
  const std::size_t count = LoadIndexCount(archive, kMinIndexBytesVersion2);
  archive >> m_headValue >> m_currentIndex >> m_headMode1 >> m_headMode2;
  // Modes are validated after reading, falling back to each field's default.
  m_headMode1 = ModeOrDefault(m_headMode1, 0);
  m_headMode2 = ModeOrDefault(m_headMode2, 2);
  m_headFlag1 = LoadBool32(archive);
  archive >> m_headPoint.x >> m_headPoint.y >> m_headPoint.z;
  SerializeMatrix(archive, m_headMatrix);
  m_indexes.resize(count);
  for (CQV_IndexMachine& index : m_indexes) LoadIndex(archive, index, false);
  // Clamped only after the list is read, because the bound depends on the count.
  m_currentIndex = ClampedIndex(m_currentIndex, count);
  m_headFlag2 = LoadBool32(archive);
}

void CQV_IndexMachineHead::LoadVersion1(platform::Archive& archive) {
  const std::size_t count = LoadIndexCount(archive, kMinIndexBytesVersion1);
  archive >> m_headValue >> m_currentIndex;
  m_indexes.resize(count);
  for (CQV_IndexMachine& index : m_indexes) LoadIndex(archive, index, true);
  m_currentIndex = ClampedIndex(m_currentIndex, count);
  // Version 1 has no flag 2 or mode 2; mode 1, flag 1, point and matrix keep the fresh head's
  // defaults.
  m_headFlag2 = false;
  m_headMode2 = 2;
}

bool CQV_IndexMachineHead::LoadCurrentHead(const std::wstring& name) {
  const std::wstring head = name.empty() ? GetCurrentHead() : name;
  if (head.empty()) return false;
  std::vector<std::uint8_t> bytes;
  const MachineFileRead read = ReadMachineFileBytes(HardwareFilePath(head), bytes);
  if (read == MachineFileRead::Unreadable) return false;
  CQV_IndexMachineHead loaded;
  loaded.m_fileName = head;
  // Any result other than Read or Unreadable loads nothing and still succeeds, giving a reset head
  // named after the file.
  if (read == MachineFileRead::Read) {
    try {
      platform::Archive archive(std::move(bytes));
      loaded.Serialize(archive);
    } catch (const platform::ArchiveException&) {
      return false;
    }
  }
  *this = loaded;
  return true;
}

bool CQV_IndexMachineHead::SaveHead(const std::wstring& name) {
  if (!name.empty()) m_fileName = name;
  if (m_fileName.empty()) return false;
  platform::Archive storing;
  // Store also clamps this head's current index before writing.
  Store(storing);
  return WriteMachineFile(storing, HardwareFilePath(m_fileName), true);
}
