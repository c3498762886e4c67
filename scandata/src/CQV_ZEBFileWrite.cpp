// CQV_ZEBFile: the writers of the TAZ blocks and the copy of a scan file.
#include <algorithm>
#include <optional>
#include <vector>

#include "CQV_ZEBFile.h"
#include "ScanBytes.h"
#include "Text.h"
#include "ZEBKeptPoints.h"

using scanbytes::Append;
using scanbytes::Store;

// Writes a placeholder header of zeros except the mark at 32, which the reader requires to be
// positive. The payload offset is taken after the block head and kept only once the payload is
// written, so UpdateHeaderChunk can overwrite these bytes later.
bool CQV_ZEBFile::WriteHeaderChunk() {
  std::uint8_t payload[kHeaderPayloadSize] = {};
  Store(payload + 32, kHeaderMark);
  if (!WriteChunkHeader(chunkZEBHeader, kHeaderPayloadSize)) return false;
  const std::uint64_t at = GetWritePosition();
  if (!WriteBytes(payload, sizeof payload)) return false;
  m_headerPayloadOffset = at;
  m_headerWritten = true;
  return true;
}

// Rewrites the first 32 bytes of the header payload in place (box corners, point total, stripe
// count) and leaves the mark. WriteHeaderChunk must have run while this file is still being
// written.
bool CQV_ZEBFile::UpdateHeaderChunk(const CQV_BoundingBox& box, int totalPoints, int stripes) {
  if (!m_headerWritten || !IsWriting()) return Fail(GetPath() + ": no TAZ header block to update");
  std::uint8_t payload[32];
  float corners[6];
  box.m_min.GetFloats(corners);
  box.m_max.GetFloats(corners + 3);
  for (int i = 0; i < 6; ++i) Store(payload + 4 * i, corners[i]);
  Store(payload + 24, static_cast<std::int32_t>(totalPoints));
  Store(payload + 28, static_cast<std::int32_t>(stripes));
  return WriteBytesAt(m_headerPayloadOffset, payload, sizeof payload);
}

// The count is stored in 16 bits, so 1 to kMaxStripePoints points are accepted.
bool CQV_ZEBFile::CheckStripeSize(std::size_t count) {
  if (count == 0) return Fail(GetPath() + ": a TAZ stripe needs at least one point");
  if (count > static_cast<std::size_t>(kMaxStripePoints))
    return Fail(GetPath() + ": a TAZ stripe holds at most 65535 points, this one has " +
                platform::FormatInt(static_cast<std::int64_t>(count)));
  return true;
}

// Payload laid out as the reader expects it: 16 doubles of the pose, the 16-bit count at
// kPoseSize, then the encoded records from kStripeFixedSize.
bool CQV_ZEBFile::WriteStripe(const ZEBKeptPoints& points, const CQV_Matrix& matrix, int flag) {
  if (!CheckStripeSize(points.Count())) return false;
  const std::size_t size = kStripeFixedSize + kPointRecordSize * points.Count();
  if (!WriteChunkHeader(chunkZEBStripe, static_cast<std::uint32_t>(size))) return false;
  // Encoded where the writer buffers the file: each byte is copied once
  // before it goes to the file.
  std::uint8_t* payload = ExtendWrite(size);
  if (!payload) return false;
  for (int i = 0; i < 16; ++i) Store(payload + 8 * i, matrix[i]);
  Store(payload + kPoseSize, static_cast<std::uint16_t>(points.Count()));
  points.Encode(payload + kStripeFixedSize, flag);
  return true;
}

bool CQV_ZEBFile::FailEmptySlot() { return Fail(GetPath() + ": a TAZ stripe with an empty slot"); }

bool CQV_ZEBFile::WriteStripeChunk(CQV_ListPoint& points, const CQV_Matrix& matrix) {
  // With a reference set, the points are first moved into its frame.
  if (m_reference) return WriteMovedStripe(points, matrix);
  const auto count = static_cast<std::size_t>(points.GetSize());
  if (!CheckStripeSize(count)) return false;
  const ZEBKeptPoints kept(points, 1);
  // A kept count below the list size is reported as an empty slot.
  if (kept.Count() != count) return FailEmptySlot();
  return WriteStripe(kept, matrix, -1);
}

bool CQV_ZEBFile::WriteMovedStripe(CQV_ListPoint& points, const CQV_Matrix& matrix) {
  // Every point made into an object and the list checked before any is
  // moved into the reference frame, so that a refused list is left as it was.
  for (int i = 0; i < points.GetSize(); ++i)
    if (!points.GetAt(i)) return FailEmptySlot();
  if (!CheckStripeSize(static_cast<std::size_t>(points.GetSize()))) return false;
  // Moves the caller's points in place: the list is left in the reference frame after the call.
  for (int i = 0; i < points.GetSize(); ++i) points.GetAt(i)->Transform(*m_reference);
  return WriteStripe(ZEBKeptPoints(points, 1), matrix, -1);
}

// Writes the 7-byte form, or the 23-byte form when either double is non-zero; when both are zero,
// reading gives no CRT_MAP line. The leading 1 keeps OnCrtChunk from ignoring the block.
bool CQV_ZEBFile::WriteCrtChunk(std::int16_t worst, std::int16_t best, std::int16_t mean, double fillRate,
                                double meanGap) {
  std::vector<std::uint8_t> payload;
  Append(payload, std::uint8_t{1});
  Append(payload, worst);
  Append(payload, best);
  Append(payload, mean);
  if (fillRate != 0.0 || meanGap != 0.0) {
    Append(payload, fillRate);
    Append(payload, meanGap);
  }
  return WriteChunkHeader(chunkCrt, static_cast<std::uint32_t>(payload.size())) &&
         WriteBytes(payload.data(), payload.size());
}

// Writes one stripe block for each non-empty source stripe, thinned by keepOneIn, with the pose
// reoriented when the source asks for it, and grows a box over the kept points. The header written
// earlier by WriteHeaderChunk then gets the box and totals; a source with no points leaves it
// untouched.
bool CQV_ZEBFile::CopyFrom(CQV_File& source, int keepOneIn) {
  if (keepOneIn < 1) return Fail("keeping one point in " + platform::FormatInt(keepOneIn) + " is not possible");
  const CQV_ListStripe* stripes = source.GetListStripe();
  // A source without a stripe list copies nothing and succeeds.
  if (!stripes) return true;
  std::optional<CQV_BoundingBox> box;
  std::int64_t pointsWritten = 0;
  std::int64_t stripesWritten = 0;
  for (int i = 0; i < stripes->GetSize(); ++i) {
    CQV_Stripe* stripe = stripes->GetAt(i);
    const std::unique_ptr<CQV_ListPoint> points = stripe ? stripe->GetListPoint() : nullptr;
    if (!points || points->IsEmpty()) continue;
    const ZEBKeptPoints kept(*points, static_cast<std::size_t>(keepOneIn));
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    if (source.ReorientsCopiedPoses()) pose.ReorientAxes();
    if (!WriteStripe(kept, pose, source.CopiedPointFlag())) return false;
    kept.ForEach([&](const CQV_Point& point) {
      if (box) {
        box->Extend(point);
      } else {
        box.emplace(point, point);
      }
    });
    pointsWritten += static_cast<std::int64_t>(kept.Count());
    ++stripesWritten;
  }
  if (pointsWritten == 0 || stripesWritten == 0) return true;
  // The same limit the reader's IsValidTotal enforces, so the written totals can be read back.
  if (pointsWritten >= kTotalLimit || stripesWritten >= kTotalLimit)
    return Fail(GetPath() + ": too many points for a TAZ file");
  return UpdateHeaderChunk(*box, static_cast<int>(pointsWritten), static_cast<int>(stripesWritten));
}

// Overwrites in the mapped view the x, y, z floats of records from m_readPosition on, one record
// per list entry up to maxPoints; the bytes after the floats stay. A null entry skips its record.
// The loop stops when fewer than 12 bytes remain, and m_readPosition ends after the last record
// passed, so a later call continues there.
bool CQV_ZEBFile::AppendPoints(const CQV_ListPoint& points, int maxPoints) {
  std::uint8_t* view = GetMutableView();
  if (!view) return Fail(GetPath() + ": not open for changes in place");
  std::uint64_t position = m_readPosition;
  const int count = std::min(points.GetSize(), maxPoints);
  for (int i = 0; i < count && position <= m_mappedLength && m_mappedLength - position >= 12; ++i) {
    const CQV_Point* point = points.GetAt(i);
    if (point) {
      float xyz[3];
      point->GetFloats(xyz);
      for (int c = 0; c < 3; ++c) Store(view + position + 4 * c, xyz[c]);
    }
    position += kPointRecordSize;
  }
  m_readPosition = position;
  return true;
}
