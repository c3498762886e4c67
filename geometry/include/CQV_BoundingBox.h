// An axis-aligned box of two corners, minimum then maximum.
#pragma once

#include <vector>

#include "CQV_Point.h"

struct CQV_BoundingBox {
  CQV_BoundingBox() = default;  // both corners (0, 0, 0)
  explicit CQV_BoundingBox(const CQV_BoundingBox* other);  // a copy; zero corners for none
  CQV_BoundingBox(const CQV_Point& minimum, const CQV_Point& maximum);
  CQV_BoundingBox(const float minimum[3], const float maximum[3]);

  // Per coordinate: below the minimum replaces the minimum, else above the
  // maximum replaces the maximum.
  void Extend(const CQV_Point& point);
  void Extend(const float xyz[3]);
  void Union(const CQV_BoundingBox& other);
  void Inflate(double d);  // minimum - d, maximum + d
  double GetDiagonal() const;
  CQV_Point GetCenter() const;

  // The corners: the four of the face y = cy + hy, then the four of
  // y = cy - hy. With a count asked and a box flat in Y (IsNull of the half
  // extent) only the first four, all at y = cy; the count receives 4 or 8.
  std::vector<CQV_Point> GetCorners(int* count = nullptr) const;

  CQV_Point m_min;
  CQV_Point m_max;
};
