/*
 * Resizable list of image points, each with an l and a c float, that can be written to and read
 * from a platform archive. The constructor copies a caller's array, GetAt and SetAt check the
 * index, and Add appends and returns the new index. Serialize writes a count followed by the
 * pairs, and reading replaces the whole list.
 */
#include "CQV_ListLC.h"

#include <algorithm>

// A count of zero or less gives an empty list. Null items give count zero points.
CQV_ListLC::CQV_ListLC(int count, const _S_point_lc* items) {
  if (count <= 0) return;
  m_points.assign(count, _S_point_lc{0.0f, 0.0f});
  if (items) std::copy(items, items + count, m_points.begin());
}

#ifdef XELTO_DRIVER_BUILD
CQV_ListLC::CQV_ListLC(const CQV_ListLC& other) : platform::Serializable(other), m_points(other.m_points) {}
#endif

CQV_ListLC::~CQV_ListLC() = default;

void CQV_ListLC::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteCount(m_points.size());
    for (const _S_point_lc& point : m_points) archive << point.l << point.c;
    return;
  }
  const std::uint64_t count = archive.ReadCount();
  // The count is checked against the archive before the vector is allocated. The points are read
  // into a temporary, and the list is replaced only after every pair is read.
  archive.Require(count, sizeof(_S_point_lc));
  std::vector<_S_point_lc> points(count);
  for (_S_point_lc& point : points) archive >> point.l >> point.c;
  m_points = std::move(points);
}

// vector::at throws std::out_of_range for a bad index.
const _S_point_lc& CQV_ListLC::GetAt(int index) const { return m_points.at(index); }

void CQV_ListLC::SetAt(int index, const _S_point_lc& point) { m_points.at(index) = point; }

int CQV_ListLC::Add(const _S_point_lc& point) {
  m_points.push_back(point);
  return GetSize() - 1;
}
