/*
 * Stripe of a TAZ file whose id is the offset of its block's payload; the pose, the 16-bit point
 * count and the point records are read through the file on each call. A record holds x, y, z
 * floats and a flag byte at 12, and Keeps filters records against the SmoothCamera bits of the
 * drawing parameters. Reads yield a point list moved into the file's reference when one is set,
 * raw record addresses, a per-thread float buffer, or, through LoadPoints and AppendPoints, an
 * overwrite of the records in place. ReadListLC, GetPointsFloat and LoadPoints notify the file
 * with the stripe id.
 */
#include "CQV_ZEBStripe.h"

#include <cstring>

#include "CQV_CameraPoint.h"
#include "CQV_ZEBFile.h"
#include "ScanBytes.h"
#include "ZEBPointRecords.h"

using scanbytes::Load;

// The point builders and the record loops here share one record size with the file's reader and
// writer.
static_assert(ZEBPointRecords::kRecordSize == CQV_ZEBFile::kPointRecordSize);

// One camera point per whole record; a trailing partial record is ignored.
void ZEBPointRecords::Build(std::vector<std::unique_ptr<CQV_Point>>& points) const {
  for (std::size_t at = 0; at + kRecordSize <= m_records.size(); at += kRecordSize) {
    const std::uint8_t* record = m_records.data() + at;
    points.push_back(std::make_unique<CQV_CameraPoint>(Load<float>(record), Load<float>(record + 4),
                                                       Load<float>(record + 8), record[12]));
  }
}

namespace {

// x, y, z of n records (n > 0) into out, 3 floats each, without a test per
// record. Each record but the last moves as one 16-byte copy: its floats
// and 4 bytes beyond them, which the next record's floats overwrite. The
// last moves alone, so that nothing is read past the records.
void CopyRecordFloats(const std::uint8_t* records, std::size_t n, float* out) {
  constexpr std::size_t kWide = 16;
  // For R-byte records, 16 ≤ R + 12 keeps each wide copy inside the next record's floats.
  static_assert(kWide >= 3 * sizeof(float) && kWide <= 3 * sizeof(float) + CQV_ZEBFile::kPointRecordSize);
  for (std::size_t i = 0; i + 1 < n; ++i)
    std::memcpy(out + 3 * i, records + CQV_ZEBFile::kPointRecordSize * i, kWide);
  std::memcpy(out + 3 * (n - 1), records + CQV_ZEBFile::kPointRecordSize * (n - 1), 3 * sizeof(float));
}

}  // namespace

// The payload offset is kept as the stripe id.
CQV_ZEBStripe::CQV_ZEBStripe(CQV_ZEBFile* file, std::int64_t payloadOffset, int pointCount, int index)
    : CQV_Stripe(file, payloadOffset, pointCount, index) {}

CQV_ZEBStripe::~CQV_ZEBStripe() = default;

// The constructor only takes a CQV_ZEBFile, which this downcast matches.
CQV_ZEBFile& CQV_ZEBStripe::ZEBFile() const { return static_cast<CQV_ZEBFile&>(*m_file); }

// Reads the count at kPoseSize, then that many records from kStripeFixedSize. A negative id, an
// unreadable count or a zero count gives an empty span; scratch is passed to GetBytes, so keep it
// alive while the span is used.
std::span<const std::uint8_t> CQV_ZEBStripe::ReadRecords(std::vector<std::uint8_t>& scratch) const {
  if (m_id < 0) return {};
  const auto payload = static_cast<std::uint64_t>(m_id);
  const std::span<const std::uint8_t> count = ZEBFile().GetBytes(payload + CQV_ZEBFile::kPoseSize, 2, scratch);
  if (count.empty()) return {};
  const std::size_t n = Load<std::uint16_t>(count.data());
  if (n == 0) return {};
  return ZEBFile().GetBytes(payload + CQV_ZEBFile::kStripeFixedSize, n * CQV_ZEBFile::kPointRecordSize, scratch);
}

// A flag is kept when it has every wanted bit. Example: wanted 0b0110 keeps flag 0b0111 and drops
// 0b0101; wanted 0 keeps every flag.
bool CQV_ZEBStripe::Keeps(std::uint8_t flag) const {
  const std::uint8_t wanted = m_file->GetDrawingParameters().SmoothCamera;
  return (flag & wanted) == wanted;
}

std::unique_ptr<CQV_ListPoint> CQV_ZEBStripe::ReadListLC(bool applyReference) {
  m_file->NotifyStripeRead(m_id);
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> records = ReadRecords(scratch);
  if (records.empty()) return nullptr;
  const CQV_Reference* reference = applyReference ? m_file->GetReference() : nullptr;
  // Without a reference the list holds a copy of the kept records, and no point objects are made
  // here.
  if (!reference) return std::make_unique<CQV_ListPoint>(std::make_unique<ZEBPointRecords>(KeptRecords(records)));
  // Points moved into the reference frame are doubles: made at once.
  const int n = static_cast<int>(records.size() / CQV_ZEBFile::kPointRecordSize);
  // Sized for every record, though records that are filtered out are not added.
  auto points = std::make_unique<CQV_ListPoint>(n, false);
  for (std::size_t at = 0; at < records.size(); at += CQV_ZEBFile::kPointRecordSize) {
    const std::uint8_t* record = records.data() + at;
    const std::uint8_t flag = record[12];
    if (!Keeps(flag)) continue;
    auto point = std::make_unique<CQV_CameraPoint>(Load<float>(record), Load<float>(record + 4),
                                                   Load<float>(record + 8), flag);
    point->Transform(*reference);
    points->Add(std::move(point));
  }
  return points;
}

std::vector<std::uint8_t> CQV_ZEBStripe::KeptRecords(std::span<const std::uint8_t> records) const {
  // No filter bits set: every record is copied as it is.
  if (m_file->GetDrawingParameters().SmoothCamera == 0) return std::vector<std::uint8_t>(records.begin(), records.end());
  std::vector<std::uint8_t> kept;
  kept.reserve(records.size());
  for (std::size_t at = 0; at < records.size(); at += CQV_ZEBFile::kPointRecordSize)
    if (Keeps(records[at + 12]))
      kept.insert(kept.end(), records.begin() + static_cast<std::ptrdiff_t>(at),
                  records.begin() + static_cast<std::ptrdiff_t>(at + CQV_ZEBFile::kPointRecordSize));
  return kept;
}

std::unique_ptr<CQV_ListPoint> CQV_ZEBStripe::GetListPoint() { return ReadListLC(true); }

// The points from GetListPoint are moved by the inverse of the stripe pose; InvertRigid treats the
// pose as a rotation plus a translation.
std::unique_ptr<CQV_ListPoint> CQV_ZEBStripe::BuildListPoint() {
  std::unique_ptr<CQV_ListPoint> points = GetListPoint();
  if (!points) return nullptr;
  CQV_Matrix toStripe;
  GetMatrix(toStripe);
  toStripe.InvertRigid();
  for (int i = 0; i < points->GetSize(); ++i) points->GetAt(i)->Transform(toStripe);
  return points;
}

std::unique_ptr<std::vector<const std::uint8_t*>> CQV_ZEBStripe::GetFlaggedListPoint() {
  // Raw addresses give untransformed points, so none are given when a reference is set; a file
  // without a mapped view gives none either.
  if (m_file->GetReference() || !m_file->GetMappedView()) return nullptr;
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> records = ReadRecords(scratch);
  if (records.empty()) return nullptr;
  auto addresses = std::make_unique<std::vector<const std::uint8_t*>>();
  addresses->reserve(records.size() / CQV_ZEBFile::kPointRecordSize);
  for (std::size_t at = 0; at < records.size(); at += CQV_ZEBFile::kPointRecordSize)
    if (Keeps(records[at + 12])) addresses->push_back(records.data() + at);
  return addresses;
}

int CQV_ZEBStripe::GetPointsFloat(const float*& out) {
  // Shared by the TAZ stripes of this thread; valid until the next call.
  thread_local std::vector<float> buffer;
  out = nullptr;
  m_file->NotifyStripeRead(m_id);
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> records = ReadRecords(scratch);
  if (records.empty()) return 0;
  const std::size_t n = records.size() / CQV_ZEBFile::kPointRecordSize;
  // Grows with 50 points of slack, so slightly larger stripes reuse the buffer. Example: 100
  // records need 300 floats and get 450.
  if (buffer.size() < 3 * n) buffer.resize(3 * (n + 50));
  int count = 0;
  if (m_file->GetDrawingParameters().SmoothCamera == 0) {
    CopyRecordFloats(records.data(), n, buffer.data());
    count = static_cast<int>(n);
  } else {
    for (std::size_t at = 0; at < records.size(); at += CQV_ZEBFile::kPointRecordSize) {
      const std::uint8_t* record = records.data() + at;
      if (!Keeps(record[12])) continue;
      std::memcpy(buffer.data() + 3 * count, record, 3 * sizeof(float));
      ++count;
    }
  }
  // The reference is applied to the copied floats after the filter.
  if (const CQV_Reference* reference = m_file->GetReference())
    for (int i = 0; i < count; ++i) reference->TransformFloats(buffer.data() + 3 * i);
  out = buffer.data();
  return count;
}

// Puts the file's read position on this stripe's first record. With a list, it drops the cached
// box so it is rebuilt, then AppendPoints overwrites up to this stripe's record count in place; a
// null list only sets the position.
bool CQV_ZEBStripe::LoadPoints(const CQV_ListPoint* points) {
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> records = ReadRecords(scratch);
  if (records.empty()) return false;
  m_file->NotifyStripeRead(m_id);
  ZEBFile().SetReadPosition(static_cast<std::uint64_t>(m_id) + CQV_ZEBFile::kStripeFixedSize);
  if (!points) return true;
  ResetBoundingBox();
  return ZEBFile().AppendPoints(*points, static_cast<int>(records.size() / CQV_ZEBFile::kPointRecordSize));
}

void CQV_ZEBStripe::GetMatrix(CQV_Matrix& out) {
  std::vector<std::uint8_t> scratch;
  const std::span<const std::uint8_t> pose =
      m_id < 0 ? std::span<const std::uint8_t>() : m_file->GetBytes(static_cast<std::uint64_t>(m_id), CQV_ZEBFile::kPoseSize, scratch);
  // An unreadable pose gives the identity.
  if (pose.empty()) {
    out.SetIdentity();
    return;
  }
  double elements[16];
  for (int i = 0; i < 16; ++i) elements[i] = Load<double>(pose.data() + 8 * i);
  out = CQV_Matrix(elements);
}

// Does nothing, unlike the base version, which zeroes the point count.
void CQV_ZEBStripe::ResetPointCount() {}
