// Camera points kept as plain records (x, y, z, flag) in one block: the
// deferred points of the lists that the raw stripes and the fusion make.
// The points become CQV_CameraPoint objects only when a caller asks for one;
// a list that is only counted, moved through a pose, boxed or turned into
// floats by the scan-file sources (camerapoints::At and ForEach) never makes
// one object per point. Private to the scan-file sources.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CQV_CameraPoint.h"
#include "CQV_ListPoint.h"

class CameraPointBlock : public CQV_ListPoint::DeferredPoints {
 public:
  struct Record {
    double x, y, z;
    std::uint8_t flag;
  };

  void Reserve(std::size_t n) { m_records.reserve(n); }
  void Add(const CQV_Point& point, std::uint8_t flag) { m_records.push_back({point.x, point.y, point.z, flag}); }
  bool IsEmpty() const { return m_records.empty(); }

  int Count() const override { return static_cast<int>(m_records.size()); }
  void Build(std::vector<std::unique_ptr<CQV_Point>>& points) const override;

  std::span<const Record> Records() const { return m_records; }

  // The block of a list whose points are still these deferred records, else none.
  static const CameraPointBlock* Of(const CQV_ListPoint& points) {
    return dynamic_cast<const CameraPointBlock*>(points.GetDeferredPoints());
  }
  // A list of the block's points; none for an empty block.
  static std::unique_ptr<CQV_ListPoint> ToList(std::unique_ptr<CameraPointBlock> block);

 private:
  std::vector<Record> m_records;
};

namespace camerapoints {

// The point at an index: a block's record, else the object (operator[]:
// throws outside the list and for an empty slot).
CQV_Point At(const CQV_ListPoint& points, int index);

// visit(point, flag) for every filled slot in order; the flag is 0 for a
// point that is not a camera point. A block's records make no object.
template <class Visit>
void ForEach(const CQV_ListPoint& points, Visit visit) {
  if (const CameraPointBlock* block = CameraPointBlock::Of(points)) {
    for (const CameraPointBlock::Record& r : block->Records()) visit(CQV_Point(r.x, r.y, r.z), r.flag);
    return;
  }
  for (int k = 0; k < points.GetSize(); ++k) {
    const CQV_Point* point = points.GetAt(k);
    if (!point) continue;
    const auto* camera = dynamic_cast<const CQV_CameraPoint*>(point);
    visit(*point, camera ? camera->m_flag : std::uint8_t{0});
  }
}

}  // namespace camerapoints
