// CQV_ZEBFile: the writers of the TAZ blocks and the copy of a scan file.
#include <algorithm>
#include <optional>
#include <typeinfo>
#include <vector>

#include "CQV_CameraPoint.h"
#include "CQV_ZEBFile.h"
#include "ScanBytes.h"
#include "Text.h"
#include "ZEBPointRecords.h"

using scanbytes::Append;
using scanbytes::Store;

namespace {

// A camera point's flag, else 0. The two classes that make up scans are
// told apart by their exact type first, which costs far less than a cast.
std::uint8_t FlagOf(const CQV_Point& point) {
  const std::type_info& type = typeid(point);
  if (type == typeid(CQV_CameraPoint)) return static_cast<const CQV_CameraPoint&>(point).m_flag;
  if (type == typeid(CQV_Point)) return 0;
  const auto* camera = dynamic_cast<const CQV_CameraPoint*>(&point);
  return camera ? camera->m_flag : 0;
}

// The payload of a stripe block: the pose and the point count, then the
// point records, filled by the caller.
std::unique_ptr<std::uint8_t[]> StripePayload(const CQV_Matrix& matrix, std::size_t count, std::size_t& size) {
  size = CQV_ZEBFile::kStripeFixedSize + CQV_ZEBFile::kPointRecordSize * count;
  std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[size]);
  for (int i = 0; i < 16; ++i) Store(payload.get() + 8 * i, matrix[i]);
  Store(payload.get() + CQV_ZEBFile::kPoseSize, static_cast<std::uint16_t>(count));
  return payload;
}

// The records of n points, at(i) giving point i: x, y, z narrowed to floats
// and the flag (flag >= 0 replaces every point's own). False at an empty
// slot.
template <typename PointAt>
bool EncodePoints(std::uint8_t* record, std::size_t n, PointAt at, int flag) {
  for (std::size_t i = 0; i < n; ++i, record += CQV_ZEBFile::kPointRecordSize) {
    const CQV_Point* point = at(i);
    if (!point) return false;
    Store(record, static_cast<float>(point->x));
    Store(record + 4, static_cast<float>(point->y));
    Store(record + 8, static_cast<float>(point->z));
    record[12] = flag >= 0 ? static_cast<std::uint8_t>(flag) : FlagOf(*point);
  }
  return true;
}

}  // namespace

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

bool CQV_ZEBFile::CheckStripeSize(std::size_t count) {
  if (count == 0) return Fail(GetPath() + ": a TAZ stripe needs at least one point");
  if (count > static_cast<std::size_t>(kMaxStripePoints))
    return Fail(GetPath() + ": a TAZ stripe holds at most 65535 points, this one has " +
                platform::FormatInt(static_cast<std::int64_t>(count)));
  return true;
}

bool CQV_ZEBFile::WriteStripe(std::span<const CQV_Point* const> points, const CQV_Matrix& matrix, int flag) {
  if (!CheckStripeSize(points.size())) return false;
  std::size_t size = 0;
  const std::unique_ptr<std::uint8_t[]> payload = StripePayload(matrix, points.size(), size);
  EncodePoints(payload.get() + kStripeFixedSize, points.size(), [&](std::size_t i) { return points[i]; }, flag);
  return WriteStripePayload(payload.get(), size);
}

bool CQV_ZEBFile::WriteStripePayload(const std::uint8_t* payload, std::size_t size) {
  return WriteChunkHeader(chunkZEBStripe, static_cast<std::uint32_t>(size)) && WriteBytes(payload, size);
}

bool CQV_ZEBFile::WriteStripeChunk(CQV_ListPoint& points, const CQV_Matrix& matrix) {
  const std::size_t count = static_cast<std::size_t>(points.GetSize());
  if (m_reference) return WriteMovedStripe(points, matrix);
  if (!CheckStripeSize(count)) return false;
  std::size_t size = 0;
  const std::unique_ptr<std::uint8_t[]> payload = StripePayload(matrix, count, size);
  if (const ZEBPointRecords* records = ZEBPointRecords::Of(points)) {
    // Points read from a TAZ file and not yet made into objects: their
    // records go as they are.
    std::copy(records->Records().begin(), records->Records().end(), payload.get() + kStripeFixedSize);
  } else if (!EncodePoints(
                 payload.get() + kStripeFixedSize, count,
                 [&](std::size_t i) { return points.GetAt(static_cast<int>(i)); }, -1)) {
    return Fail(GetPath() + ": a TAZ stripe with an empty slot");
  }
  return WriteStripePayload(payload.get(), size);
}

bool CQV_ZEBFile::WriteMovedStripe(CQV_ListPoint& points, const CQV_Matrix& matrix) {
  std::vector<CQV_Point*> list(static_cast<std::size_t>(points.GetSize()));
  for (int i = 0; i < points.GetSize(); ++i) {
    list[static_cast<std::size_t>(i)] = points.GetAt(i);
    if (!list[static_cast<std::size_t>(i)]) return Fail(GetPath() + ": a TAZ stripe with an empty slot");
  }
  // Checked before the points are moved into the reference frame, so that
  // a refused list is left as it was.
  if (!CheckStripeSize(list.size())) return false;
  for (CQV_Point* point : list) point->Transform(*m_reference);
  return WriteStripe(std::span<const CQV_Point* const>(list.data(), list.size()), matrix, -1);
}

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

bool CQV_ZEBFile::CopyFrom(CQV_File& source, int keepOneIn) {
  if (keepOneIn < 1) return Fail("keeping one point in " + platform::FormatInt(keepOneIn) + " is not possible");
  const CQV_ListStripe* stripes = source.GetListStripe();
  if (!stripes) return true;
  std::optional<CQV_BoundingBox> box;
  std::int64_t pointsWritten = 0;
  std::int64_t stripesWritten = 0;
  for (int i = 0; i < stripes->GetSize(); ++i) {
    CQV_Stripe* stripe = stripes->GetAt(i);
    const std::unique_ptr<CQV_ListPoint> points = stripe ? stripe->GetListPoint() : nullptr;
    if (!points || points->IsEmpty()) continue;
    std::vector<const CQV_Point*> kept;
    for (std::int64_t k = 0; k < points->GetSize(); k += keepOneIn)
      if (const CQV_Point* point = points->GetAt(static_cast<int>(k))) kept.push_back(point);
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    if (source.ReorientsCopiedPoses()) pose.ReorientAxes();
    if (!WriteStripe(kept, pose, source.CopiedPointFlag())) return false;
    for (const CQV_Point* point : kept) {
      if (box) {
        box->Extend(*point);
      } else {
        box.emplace(*point, *point);
      }
    }
    pointsWritten += static_cast<std::int64_t>(kept.size());
    ++stripesWritten;
  }
  if (pointsWritten == 0 || stripesWritten == 0) return true;
  if (pointsWritten >= kTotalLimit || stripesWritten >= kTotalLimit)
    return Fail(GetPath() + ": too many points for a TAZ file");
  return UpdateHeaderChunk(*box, static_cast<int>(pointsWritten), static_cast<int>(stripesWritten));
}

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
