// CQV_DOJFile: opening and the preamble scan, reading records, the box, the
// archive form and the copy into a TAZ file.
#include "CQV_DOJFile.h"

#include <algorithm>

#include "CQV_DOJStripe.h"
#include "CameraPointBlock.h"
#include "TazCopy.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQV_DOJFile, CQV_File, 1 | platform::VersionableSchema)

namespace {

// Written after the base class's part; when loading, any other value leaves the comment and the
// attribute as they were and reads nothing more.
constexpr std::uint16_t kArchiveVersion = 1;

// The column masks of the line records of a DOJ file.
bool IsValidMask(std::uint16_t mask) { return mask == 0x7FE0 || mask == 0x7FFE || mask == 0; }

}  // namespace

// The fusion object is owned by the file for its whole life; stripes reach it through GetFusion to
// initialise it in SetupGrid and to fuse in FusedPoints.
CQV_DOJFile::CQV_DOJFile(CQV_ProgressSink* notifyWindow)
    : CQV_File(notifyWindow), m_fusion(std::make_unique<CQV_Fusion>(this, kCompressPercent, 0)) {}

CQV_DOJFile::~CQV_DOJFile() = default;

// Returns every value derived from a file to the unopened state; -1 for the data start and the
// cached record offset means none yet. Open calls it first and Refuse calls it on failure, so no
// stripe list, box or cached stripe from an earlier file survives.
void CQV_DOJFile::ResetContents() {
  m_recordsPerStripe = 255;
  m_dataStart = -1;
  m_boundingBox.reset();
  m_listStripe.reset();
  m_secondList.reset();
  m_grid = Grid{};
  m_recordsOffset = -1;
  m_records.clear();
  m_profile.reset();
}

void CQV_DOJFile::SetGrid(const Grid& grid) {
  m_grid = grid;
  // A kept profile was binned on the old grid, so it must not be returned once the grid changes.
  m_profile.reset();
}

// The profile cache hits only for the same first record and for drawing parameters equal to those
// in force when it was kept. Changing the display therefore invalidates it with no explicit reset.
const CameraPointBlock* CQV_DOJFile::KeptProfile(std::int64_t firstRecord) const {
  const bool kept = m_profile && m_profileStripe == firstRecord && m_profileDisplay == GetDrawingParameters();
  return kept ? m_profile.get() : nullptr;
}

void CQV_DOJFile::KeepProfile(std::int64_t firstRecord, const CameraPointBlock& points) {
  m_profileStripe = firstRecord;
  m_profileDisplay = GetDrawingParameters();
  // The points are copied. An empty block is kept too, so a stripe whose profile has no filled bin
  // is not binned again.
  m_profile = std::make_unique<CameraPointBlock>(points);
}

// Closes, clears the contents and records the reason as the last error, copying it to *error when
// given; it always returns false so callers can return it directly.
bool CQV_DOJFile::Refuse(const std::string& reason, std::string* error) {
  CloseFile();
  ResetContents();
  Fail(reason);
  if (error) *error = reason;
  return false;
}

// Opening runs in a fixed order: map the file read-only, scan the preamble for the records per
// stripe and the data start, read the fusion settings, then build both stripe lists. The lists get
// *this only after the scan, so both values are known. Any failure goes through Refuse, which
// leaves the object closed and empty.
bool CQV_DOJFile::Open(const std::wstring& path, std::string* error) {
  ResetContents();
  SetName(path);
  if (!OpenReadOnlyView()) return Refuse(GetLastError(), error);
  if (!ScanPreamble()) return Refuse(GetLastError(), error);
  m_fusion->ReadIniFile();
  m_listStripe = std::make_unique<CQV_ListStripe>(*this, 1);
  m_secondList = std::make_unique<CQV_ListStripe>(*this, 16);
  return true;
}

// 1. Record 0: m = its camera byte.
// 2. While the last record read has a non-zero preamble byte: b = the read
//    position, read the next record; stop at a short read or a mask word
//    other than 0x7FE0, 0x7FFE and 0; else m = max(m, its camera byte).
// 3. One more record: m = max(m, its camera byte); it must have a valid mask.
// Then R = m (1..127), data start = b, and R records must fit after it.
bool CQV_DOJFile::ScanPreamble() {
  // Example with records r0 (preamble 1, camera 1) and r1 (preamble 0, camera 2): b becomes one
  // record size, r1 is read and m becomes 2, and the zero preamble ends the loop. r2 is then read
  // as the next record and its camera joins m. The data start is r1's position, so the last record
  // read in the loop is the first data record.
  const std::string path = GetPath();
  CQV_BufferAcq::Flags record{};
  SetReadPosition(0);
  if (!ReadFlags(record)) return Fail(path + ": shorter than one record");
  int m = record.camera;
  std::uint64_t b = 0;
  while (record.preamble != 0) {
    b = GetReadPosition();
    if (!ReadFlags(record) || !IsValidMask(record.mask)) break;
    m = std::max<int>(m, record.camera);
  }
  CQV_BufferAcq::Flags next{};
  if (!ReadFlags(next)) return Fail(path + ": no record after the preamble");
  m = std::max<int>(m, next.camera);
  if (!IsValidMask(next.mask)) return Fail(path + ": no valid mask word after the preamble");
  if (m < 1 || m > 127)
    return Fail(path + ": records per stripe " + platform::FormatInt(m) + " outside 1 to 127");
  // b is never past the end because a record was read from it, so the subtraction cannot wrap.
  if (GetLength() - b < static_cast<std::uint64_t>(m) * kRecordSize)
    return Fail(path + ": not one stripe of " + platform::FormatInt(m) + " records after the preamble");
  m_recordsPerStripe = static_cast<std::uint8_t>(m);
  m_dataStart = static_cast<std::int64_t>(b);
  // Leaves the read position at the first data record for sequential reading.
  SetReadPosition(b);
  return true;
}

// Decodes the flags of the one record at the read position and advances past it only on success; a
// tail shorter than a record gives false with the position unchanged.
bool CQV_DOJFile::ReadFlags(CQV_BufferAcq::Flags& flags) {
  const std::uint64_t at = GetReadPosition();
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> bytes = GetBytes(at, kRecordSize, scratch);
  if (bytes.empty()) return false;
  flags = CQV_BufferAcq::ReadFlags(bytes.first<kRecordSize>());
  SetReadPosition(at + kRecordSize);
  return true;
}

// A negative offset means the current read position. Reading is all or nothing: if the whole range
// does not fit in the file, no record is decoded and the position stays where it was.
bool CQV_DOJFile::ReadRecords(std::span<CQV_BufferAcq> records, std::int64_t offset) {
  if (records.empty()) return true;
  const std::uint64_t at = offset < 0 ? GetReadPosition() : static_cast<std::uint64_t>(offset);
  const std::size_t size = records.size() * kRecordSize;
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> bytes = GetBytes(at, size, scratch);
  if (bytes.empty()) return false;
  for (std::size_t k = 0; k < records.size(); ++k) records[k].Decode(bytes.subspan(k * kRecordSize, kRecordSize));
  SetReadPosition(at + size);
  return true;
}

// A one-stripe cache keyed by the first record's byte offset. It decodes min(whole records left,
// records per stripe), so with 3 records left and 4 per stripe it decodes 3. A failed read caches
// an empty stripe. The read position is restored so that a caller's sequential reading is not
// disturbed.
std::span<const CQV_BufferAcq> CQV_DOJFile::DecodedStripe(std::int64_t firstRecord) {
  if (firstRecord == m_recordsOffset) return m_records;
  const std::uint64_t at = static_cast<std::uint64_t>(firstRecord);
  const std::uint64_t inFile = firstRecord < 0 || at > GetLength() ? 0 : (GetLength() - at) / kRecordSize;
  const std::uint64_t position = GetReadPosition();
  m_records.resize(static_cast<std::size_t>(std::min<std::uint64_t>(inFile, GetRecordsPerStripe())));
  if (!ReadRecords(m_records, firstRecord)) m_records.clear();
  SetReadPosition(position);
  m_recordsOffset = firstRecord;
  return m_records;
}

std::span<const CQV_BufferAcq> CQV_DOJFile::StripeRecords(std::int64_t firstRecord) {
  const std::span<const CQV_BufferAcq> records = DecodedStripe(firstRecord);
  // Only a full stripe is returned; a short stripe at the end of the file gives an empty span.
  if (records.empty() || records.size() != static_cast<std::size_t>(GetRecordsPerStripe())) return {};
  SetReadPosition(static_cast<std::uint64_t>(firstRecord) + records.size() * kRecordSize);
  return records;
}

const CQV_BufferAcq* CQV_DOJFile::StripeRecord(std::int64_t firstRecord, int k) {
  const std::span<const CQV_BufferAcq> records = DecodedStripe(firstRecord);
  if (k < 0 || static_cast<std::size_t>(k) >= records.size()) return nullptr;
  // Unlike StripeRecords, a record of a short stripe is returned; the read position moves just
  // past record k.
  SetReadPosition(static_cast<std::uint64_t>(firstRecord) + (static_cast<std::uint64_t>(k) + 1) * kRecordSize);
  return &records[static_cast<std::size_t>(k)];
}

const CQV_BoundingBox* CQV_DOJFile::GetBoundingBox() {
  // Computed on first use from the union of the stripe boxes; it stays null until Open has built
  // the stripe list.
  if (!m_boundingBox && m_listStripe) m_boundingBox = m_listStripe->UniteBoundingBoxes();
  return m_boundingBox.get();
}

bool CQV_DOJFile::ExportTo(const std::wstring& path, int keepOneIn) {
  return tazcopy::CopyToTaz(*this, path, keepOneIn);
}

// The base class's part comes first. When loading, values go into locals and the members are
// assigned only after every field has been read.
void CQV_DOJFile::Serialize(platform::Archive& archive) {
  CQV_File::Serialize(archive);
  if (archive.IsStoring()) {
    archive << kArchiveVersion;
    archive.WriteString(m_comment);
    archive << static_cast<std::int32_t>(m_attribute1);
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  if (version != kArchiveVersion) return;
  std::wstring comment = archive.ReadString();
  std::int32_t attribute1 = 0;
  archive >> attribute1;
  m_comment = std::move(comment);
  m_attribute1 = attribute1;
}
