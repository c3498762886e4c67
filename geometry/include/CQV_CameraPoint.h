// A point that carries the per-point flag byte of the scan files. The flag is
// not archived: a camera point is archived and identified as a CQV_Point.
// Transform, inherited from the point, changes the coordinates only.
#pragma once

#include <cstdint>

#include "CQV_Point.h"

class CQV_CameraPoint : public CQV_Point {
 public:
  CQV_CameraPoint() = default;
  CQV_CameraPoint(double x, double y, double z, std::uint8_t flag);
  CQV_CameraPoint(const CQV_Point& point, std::uint8_t flag);

  std::uint8_t m_flag = 0;
};
