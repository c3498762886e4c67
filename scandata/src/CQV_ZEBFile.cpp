// CQV_ZEBFile: reading the TAZ blocks, the box of the scan, the archive form
// and the commit of the ".ta~" copy.
#include "CQV_ZEBFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "CQV_ZEBStripe.h"
#include "ScanBytes.h"
#include "StringTable.h"
#include "Text.h"

using scanbytes::Load;

XELTO_IMPLEMENT_SERIAL(CQV_ZEBFile, CQV_File, 2 | platform::VersionableSchema)

namespace {

// Written by Serialize; loading accepts versions 1 and 2.
constexpr std::uint16_t kArchiveVersion = 2;
// The smallest stripe block: its head, the pose, the count and one point.
constexpr std::uint64_t kSmallestStripeBlock =
    CQV_File::kChunkHeaderSize + CQV_ZEBFile::kStripeFixedSize + CQV_ZEBFile::kPointRecordSize;

// Used both for the header's point total and for its stripe count; zero and negative values are
// refused.
bool IsValidTotal(std::int32_t total) { return total > 0 && total < CQV_ZEBFile::kTotalLimit; }

// No write permission for anyone: the file is read-only.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

CQV_ZEBFile::CQV_ZEBFile() = default;

CQV_ZEBFile::CQV_ZEBFile(const std::wstring& name, CQV_ProgressSink* notifyWindow) : CQV_File(notifyWindow) {
  SetName(name);
}

CQV_ZEBFile::~CQV_ZEBFile() = default;

// Clears everything a previous open filled, so reading again does not mix old stripes, box or
// criteria into the new ones.
void CQV_ZEBFile::ResetContents() {
  m_listStripe.reset();
  m_boundingBox.reset();
  m_nbPoints = 0;
  m_nbStripes = 0;
  m_criteria.clear();
  m_headerWritten = false;
  m_headerPayloadOffset = 0;
}

bool CQV_ZEBFile::OpenFile(unsigned flags, int callerValue) {
  ResetContents();
  if (!CQV_File::OpenFile(flags, callerValue)) return false;
  // A new file gets only its signature here; its blocks are written afterwards.
  if (flags & modeCreate) {
    m_version = kVersion;
    return WriteSignature(MakeSignature(kindTAZ, kVersion));
  }
  const bool complete = ReadChunks();
  // The list keeps the stripes read; the count follows it.
  if (m_listStripe) m_listStripe->SetSize(m_nbStripes);
  m_nbStripes = m_listStripe ? m_listStripe->GetSize() : 0;
  return complete;
}

// Payload: six floats of the box (min x, y, z, then max x, y, z) at 0, the point total at 24, the
// stripe count at 28, and a mark float at 32 that must be positive (NaN fails too). The header
// must precede every stripe, because the first stripe sizes the list from the count read here.
bool CQV_ZEBFile::OnZEBHeaderChunk(const Chunk& chunk) {
  if (m_version != kVersion) return Fail(GetPath() + ": TAZ version " + platform::FormatInt(m_version) + " unknown");
  if (chunk.payload.size() != kHeaderPayloadSize) return Fail(GetPath() + ": TAZ header block of a wrong length");
  if (m_listStripe) return Fail(GetPath() + ": TAZ header block after the stripes");
  const std::uint8_t* bytes = chunk.payload.data();
  float corners[6];
  for (int i = 0; i < 6; ++i) corners[i] = Load<float>(bytes + 4 * i);
  const auto totalPoints = Load<std::int32_t>(bytes + 24);
  const auto stripes = Load<std::int32_t>(bytes + 28);
  const auto mark = Load<float>(bytes + 32);
  if (!IsValidTotal(totalPoints) || !IsValidTotal(stripes) || !(mark > 0.0f))
    return Fail(GetPath() + ": TAZ header block with invalid totals");
  m_boundingBox = std::make_unique<CQV_BoundingBox>(corners, corners + 3);
  m_nbPoints = totalPoints;
  m_nbStripes = stripes;
  return true;
}

// Payload: the pose, a 16-bit point count at kPoseSize, then exactly that many records. The stripe
// keeps the payload offset as its id and gets a 1-based index.
bool CQV_ZEBFile::OnZEBStripeChunk(const Chunk& chunk) {
  if (m_version != kVersion) return Fail(GetPath() + ": TAZ version " + platform::FormatInt(m_version) + " unknown");
  const std::span<const std::uint8_t> payload = chunk.payload;
  if (payload.size() < kStripeFixedSize) return Fail(GetPath() + ": TAZ stripe block too short");
  const auto count = Load<std::uint16_t>(payload.data() + kPoseSize);
  if (count == 0) return Fail(GetPath() + ": TAZ stripe without points");
  if (payload.size() != kStripeFixedSize + kPointRecordSize * count)
    return Fail(GetPath() + ": TAZ stripe block length does not match its point count");
  if (!m_listStripe) {
    // Slots for the stripes announced, but never more than the rest of the
    // file can hold.
    const std::uint64_t remaining = m_mappedLength - (chunk.offset - kChunkHeaderSize);
    const std::uint64_t fits = remaining / kSmallestStripeBlock;
    const auto slots = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(m_nbStripes), fits));
    m_listStripe = std::make_unique<CQV_ListStripe>(*this, slots);
    // From here on m_nbStripes counts the slots filled.
    m_nbStripes = 0;
  }
  if (m_nbStripes >= m_listStripe->GetSize())
    return Fail(GetPath() + ": more TAZ stripe blocks than the header announces");
  m_listStripe->SetAt(m_nbStripes, std::make_unique<CQV_ZEBStripe>(this, static_cast<std::int64_t>(chunk.offset),
                                                                   count, m_nbStripes + 1));
  ++m_nbStripes;
  return true;
}

// Payload of 7 or 23 bytes: a flag byte, three 16-bit values at 1, 3 and 5, and optionally two
// doubles at 7 and 15. A zero flag makes the block ignored. Each accepted block appends lines to
// m_criteria, so several blocks accumulate.
bool CQV_ZEBFile::OnCrtChunk(const Chunk& chunk) {
  if (m_version != kVersion) return Fail(GetPath() + ": TAZ version " + platform::FormatInt(m_version) + " unknown");
  const std::span<const std::uint8_t> payload = chunk.payload;
  if (payload.size() != 7 && payload.size() != 23) return Fail(GetPath() + ": criteria block of a wrong length");
  if (payload[0] == 0) return true;
  const std::uint8_t* bytes = payload.data();
  m_criteria += platform::FormatMessage(L"%s%d %d %d\n", L"CRT_CALIB:", Load<std::int16_t>(bytes + 1),
                                        Load<std::int16_t>(bytes + 3), Load<std::int16_t>(bytes + 5));
  if (payload.size() > 7)
    m_criteria += platform::FormatMessage(L"%s%f %f\n", L"CRT_MAP:", Load<double>(bytes + 7), Load<double>(bytes + 15));
  return true;
}

// A box read from the header is returned as it is; otherwise the union of the stripes' boxes is
// built once and cached.
const CQV_BoundingBox* CQV_ZEBFile::GetBoundingBox() {
  if (!m_boundingBox && m_listStripe) m_boundingBox = m_listStripe->UniteBoundingBoxes();
  return m_boundingBox.get();
}

std::string CQV_ZEBFile::GetTemporaryCopyPath() const {
  const platform::PathParts parts = platform::SplitPath(GetPath());
  return parts.directory + parts.name + ".ta~";
}

// While m_commitFlag is set, writing goes to the temporary copy in the file's directory, and
// Commit later puts that copy in the file's place.
std::string CQV_ZEBFile::GetWritePath() const { return m_commitFlag ? GetTemporaryCopyPath() : GetPath(); }

bool CQV_ZEBFile::Commit() {
  // Without the flag there is no copy to put in place.
  if (!m_commitFlag) return true;
  // A copy whose writing failed is not created, so it cannot replace the file.
  if (!CloseFile()) return false;
  const std::string file = GetPath();
  const std::string copy = GetTemporaryCopyPath();
  struct stat copyStat;
  // No copy on disk means nothing to replace, which counts as success.
  if (::stat(copy.c_str(), &copyStat) != 0) return true;
  struct stat fileStat;
  const bool fileExists = ::stat(file.c_str(), &fileStat) == 0;
  // Read-only means no write bit for owner, group or others; the file is checked only if it
  // exists.
  if (IsReadOnly(copyStat) || (fileExists && IsReadOnly(fileStat)))
    return Fail(file + ": read-only, its copy " + copy + " was not put in its place");
  if (std::rename(copy.c_str(), file.c_str()) != 0)
    return Fail("cannot replace " + file + " by " + copy + ": " + std::generic_category().message(errno));
  return true;
}

void CQV_ZEBFile::Serialize(platform::Archive& archive) {
  CQV_File::Serialize(archive);
  if (archive.IsStoring()) {
    // No second file object in this system: the flag is always 0.
    archive << kArchiveVersion << std::int32_t{0};
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // Any other version is passed over without reading more of this object.
  if (version == 1 || version == 2) LoadFromArchive(archive, version);
}

// Opens the named file when it exists, otherwise the bare file name as a relative path. With
// version 1 a failed open of the bare name still keeps the name; in every other failing case the
// name is cleared. Only version 2 records whether the temporary copy existed and reads the flag,
// after the file is opened.
void CQV_ZEBFile::LoadFromArchive(platform::Archive& archive, std::uint16_t version) {
  if (platform::FileExists(GetPath())) {
    if (version == 2) m_tempExisted = platform::FileExists(GetTemporaryCopyPath());
    OpenFile(0);
  } else {
    // The file moved with the document: look for its bare name here.
    SetName(platform::Utf8ToWide(platform::FileName(GetPath())));
    const bool opened = platform::FileExists(GetPath()) && (OpenFile(0) || version == 1);
    if (!opened) m_name.clear();
  }
  if (version != 2) return;
  std::int32_t hasSecondFile = 0;
  archive >> hasSecondFile;
  // The second file's name: no second file is used in this system.
  if (hasSecondFile == 1) archive.ReadString();
}
