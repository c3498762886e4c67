// The points of a list that a TAZ stripe block keeps: 0, step, 2 step ...,
// read where the list holds them: the records of a TAZ stripe or a block of
// camera points (neither made into objects), else the point objects, whose
// empty slots are left out. Valid while the list is neither changed nor
// asked for a point (which would make its deferred points into objects).
// Private to the scan-file sources.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "CameraPointBlock.h"
#include "ScanBytes.h"
#include "ZEBPointRecords.h"

class ZEBKeptPoints {
 public:
  static constexpr std::size_t kRecordSize = ZEBPointRecords::kRecordSize;

  ZEBKeptPoints(const CQV_ListPoint& points, std::size_t step);

  std::size_t Count() const { return m_count; }

  // Their records, 13 bytes each (x, y, z narrowed to floats, then the
  // flag); flag >= 0 replaces every point's own flag.
  void Encode(std::uint8_t* out, int flag) const;

  // visit(point) for each, the point as the list's objects would give it.
  template <typename Visit>
  void ForEach(Visit visit) const {
    using scanbytes::Load;
    if (m_records) {
      const std::span<const std::uint8_t> records = m_records->Records();
      for (std::size_t at = 0; at < records.size(); at += kRecordSize * m_step) {
        const std::uint8_t* record = records.data() + at;
        visit(CQV_Point(Load<float>(record), Load<float>(record + 4), Load<float>(record + 8)));
      }
    } else if (m_block) {
      const std::span<const CameraPointBlock::Record> records = m_block->Records();
      for (std::size_t i = 0; i < records.size(); i += m_step) visit(CQV_Point(records[i].x, records[i].y, records[i].z));
    } else {
      for (const CQV_Point* point : m_objects) visit(*point);
    }
  }

 private:
  void EncodeRecords(std::uint8_t* out, int flag) const;
  void EncodeBlock(std::uint8_t* out, int flag) const;
  void EncodeObjects(std::uint8_t* out, int flag) const;

  const ZEBPointRecords* m_records;
  const CameraPointBlock* m_block;
  std::vector<const CQV_Point*> m_objects;
  std::size_t m_step;
  std::size_t m_count = 0;
};
