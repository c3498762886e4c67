/*
 * Makes camera-point records into objects or a list, and reads one indexed point straight from the
 * records while a list still defers them.
 */
#include "CameraPointBlock.h"

void CameraPointBlock::Build(std::vector<std::unique_ptr<CQV_Point>>& points) const {
  for (const Record& r : m_records) points.push_back(std::make_unique<CQV_CameraPoint>(r.x, r.y, r.z, r.flag));
}

std::unique_ptr<CQV_ListPoint> CameraPointBlock::ToList(std::unique_ptr<CameraPointBlock> block) {
  // A null or empty block gives nullptr rather than an empty list.
  if (!block || block->IsEmpty()) return nullptr;
  return std::make_unique<CQV_ListPoint>(std::move(block));
}

namespace camerapoints {

CQV_Point At(const CQV_ListPoint& points, int index) {
  if (const CameraPointBlock* block = CameraPointBlock::Of(points)) {
    const std::span<const CameraPointBlock::Record> records = block->Records();
    if (index >= 0 && static_cast<std::size_t>(index) < records.size()) {
      const CameraPointBlock::Record& r = records[static_cast<std::size_t>(index)];
      return CQV_Point(r.x, r.y, r.z);
    }
  }
  // A list without a block, or an index outside its records, falls to operator[].
  return points[index];
}

}  // namespace camerapoints
