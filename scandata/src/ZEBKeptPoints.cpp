/*
 * Picks every step-th point of a list and writes them as TAZ point records, reading from whatever
 * holds the points: a TAZ stripe's raw records, a camera-point block, or the point objects. The
 * constructor chooses the source and fixes Count once. Encode dispatches on the same choice,
 * writing Count records of kRecordSize bytes.
 */
#include "ZEBKeptPoints.h"

#include <cstring>
#include <typeinfo>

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

// Floats go at offsets 0, 4 and 8, and the flag at 12.
void StoreRecord(std::uint8_t* record, double x, double y, double z, std::uint8_t flag) {
  Store(record, static_cast<float>(x));
  Store(record + 4, static_cast<float>(y));
  Store(record + 8, static_cast<float>(z));
  record[12] = flag;
}

}  // namespace

ZEBKeptPoints::ZEBKeptPoints(const CQV_ListPoint& points, std::size_t step)
    : m_records(ZEBPointRecords::Of(points)), m_block(CameraPointBlock::Of(points)), m_step(step) {
  const auto size = static_cast<std::size_t>(points.GetSize());
  // Ceiling division: 10 points at step 3 keep 0, 3, 6 and 9, so 4.
  m_count = (size + step - 1) / step;
  if (m_records || m_block) return;
  m_objects.reserve(m_count);
  for (std::size_t i = 0; i < size; i += step)
    if (const CQV_Point* point = points.GetAt(static_cast<int>(i))) m_objects.push_back(point);
  // Empty slots are left out, so this count can fall below the ceiling.
  m_count = m_objects.size();
}

void ZEBKeptPoints::Encode(std::uint8_t* out, int flag) const {
  if (m_records) {
    EncodeRecords(out, flag);
  } else if (m_block) {
    EncodeBlock(out, flag);
  } else {
    EncodeObjects(out, flag);
  }
}

void ZEBKeptPoints::EncodeRecords(std::uint8_t* out, int flag) const {
  const std::span<const std::uint8_t> records = m_records->Records();
  // Step 1 keeps every record in the same layout, so one copy moves them all.
  if (m_step == 1) {
    // The stripe's block as it is: one copy.
    std::memcpy(out, records.data(), records.size());
  } else {
    for (std::size_t i = 0; i < m_count; ++i)
      std::memcpy(out + kRecordSize * i, records.data() + kRecordSize * m_step * i, kRecordSize);
  }
  // The override rewrites byte 12 of each record after the copy.
  if (flag >= 0)
    for (std::size_t i = 0; i < m_count; ++i) out[kRecordSize * i + 12] = static_cast<std::uint8_t>(flag);
}

void ZEBKeptPoints::EncodeBlock(std::uint8_t* out, int flag) const {
  const std::span<const CameraPointBlock::Record> records = m_block->Records();
  for (std::size_t i = 0; i < records.size(); i += m_step, out += kRecordSize) {
    const CameraPointBlock::Record& r = records[i];
    StoreRecord(out, r.x, r.y, r.z, flag >= 0 ? static_cast<std::uint8_t>(flag) : r.flag);
  }
}

void ZEBKeptPoints::EncodeObjects(std::uint8_t* out, int flag) const {
  for (const CQV_Point* point : m_objects) {
    // Without an override, FlagOf gives a camera point's own flag or 0.
    StoreRecord(out, point->x, point->y, point->z, flag >= 0 ? static_cast<std::uint8_t>(flag) : FlagOf(*point));
    out += kRecordSize;
  }
}
