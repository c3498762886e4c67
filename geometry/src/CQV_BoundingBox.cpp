/*
 * An axis-aligned box held as its minimum and maximum corners. It is grown by points or by another
 * box, inflated by a margin, and read as its diagonal, centre or corners. Its corners may come out
 * as a four-point rectangle when the box is flat in y.
 */
#include "CQV_BoundingBox.h"

#include <algorithm>
#include <cmath>

#include "Tolerance.h"

// A null pointer leaves the members as their declarations initialise them.
CQV_BoundingBox::CQV_BoundingBox(const CQV_BoundingBox* other) {
  if (other) *this = *other;
}

CQV_BoundingBox::CQV_BoundingBox(const CQV_Point& minimum, const CQV_Point& maximum)
    : m_min(minimum), m_max(maximum) {}

CQV_BoundingBox::CQV_BoundingBox(const float minimum[3], const float maximum[3]) : m_min(minimum), m_max(maximum) {}

void CQV_BoundingBox::Extend(const CQV_Point& point) {
  double* const minimum[3] = {&m_min.x, &m_min.y, &m_min.z};
  double* const maximum[3] = {&m_max.x, &m_max.y, &m_max.z};
  const double value[3] = {point.x, point.y, point.z};
  for (int i = 0; i < 3; ++i) {
    if (value[i] < *minimum[i]) {
      *minimum[i] = value[i];
    } else if (value[i] > *maximum[i]) {
      *maximum[i] = value[i];
    }
  }
}

void CQV_BoundingBox::Extend(const float xyz[3]) { Extend(CQV_Point(xyz)); }

void CQV_BoundingBox::Union(const CQV_BoundingBox& other) {
  m_min = CQV_Point(std::min(m_min.x, other.m_min.x), std::min(m_min.y, other.m_min.y),
                    std::min(m_min.z, other.m_min.z));
  m_max = CQV_Point(std::max(m_max.x, other.m_max.x), std::max(m_max.y, other.m_max.y),
                    std::max(m_max.z, other.m_max.z));
}

void CQV_BoundingBox::Inflate(double d) {
  // Each face moves by d, so the box grows by 2d along every axis; a negative d shrinks it.
  m_min = m_min - CQV_Point(d, d, d);
  m_max = m_max + CQV_Point(d, d, d);
}

double CQV_BoundingBox::GetDiagonal() const { return m_min.Distance(m_max); }

CQV_Point CQV_BoundingBox::GetCenter() const { return m_min.Middle(m_max); }

std::vector<CQV_Point> CQV_BoundingBox::GetCorners(int* count) const {
  const CQV_Point c = GetCenter();
  const double hx = std::fabs(m_max.x - m_min.x) / 2.0;
  const double hy = std::fabs(m_max.y - m_min.y) / 2.0;
  const double hz = std::fabs(m_max.z - m_min.z) / 2.0;
  // The flat case applies only when the caller asks for a count: a box with no height in y then
  // yields 4 corners instead of 8.
  const bool flat = count && IsNull(hy);
  // The face y = cy + hy (y = cy for a flat box), then the face y = cy - hy.
  const double top = flat ? c.y : c.y + hy;
  // In each face the order is (+x, +z), (−x, +z), (−x, −z), (+x, −z). The bottom face repeats it
  // at the same indices plus 4, so a box from (0,0,0) to (2,2,4) has corners[0] = (2,2,4) and
  // corners[4] = (2,0,4).
  std::vector<CQV_Point> corners = {
      {c.x + hx, top, c.z + hz}, {c.x - hx, top, c.z + hz}, {c.x - hx, top, c.z - hz}, {c.x + hx, top, c.z - hz}};
  if (!flat) {
    for (int i = 0; i < 4; ++i) corners.emplace_back(corners[i].x, c.y - hy, corners[i].z);
  }
  if (count) *count = static_cast<int>(corners.size());
  return corners;
}
