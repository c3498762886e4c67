/*
 * Owns a vector of heap points that may start out deferred: a DeferredPoints source is turned into
 * real points on the first mutating call, then released. Slots can be null, and operator[] turns a
 * null slot into an exception instead of a reference.
 */
#include "CQV_ListPoint.h"

#include <stdexcept>
#include <utility>

CQV_ListPoint::CQV_ListPoint(int n, bool sized) {
  if (n <= 0) return;
  if (sized) {
    // resize gives n empty slots that must be filled through SetAt before operator[] can read
    // them; reserve only sets capacity and leaves the list empty.
    m_points.resize(static_cast<std::size_t>(n));
  } else {
    m_points.reserve(static_cast<std::size_t>(n));
  }
}

CQV_ListPoint::CQV_ListPoint(std::unique_ptr<DeferredPoints> points) : m_deferred(std::move(points)) {}

CQV_ListPoint::~CQV_ListPoint() = default;

// A failure to make them (no memory) leaves the points deferred.
void CQV_ListPoint::MakeDeferredPoints() const {
  std::vector<std::unique_ptr<CQV_Point>> points;
  points.reserve(static_cast<std::size_t>(m_deferred->Count()));
  m_deferred->Build(points);
  // A const method that rebuilds storage, so m_points and m_deferred must be mutable members.
  m_points = std::move(points);
  m_deferred.reset();
}

void CQV_ListPoint::ThrowOutOfRange() { throw std::out_of_range("CQV_ListPoint: index outside the list"); }

int CQV_ListPoint::Add(std::unique_ptr<CQV_Point> point) {
  if (m_deferred) MakeDeferredPoints();
  m_points.push_back(std::move(point));
  return GetSize() - 1;
}

void CQV_ListPoint::SetAt(int index, std::unique_ptr<CQV_Point> point) {
  if (m_deferred) MakeDeferredPoints();
  if (index < 0 || index >= GetSize()) ThrowOutOfRange();
  m_points[static_cast<std::size_t>(index)] = std::move(point);
}

std::unique_ptr<CQV_Point> CQV_ListPoint::Release(int index) {
  if (m_deferred) MakeDeferredPoints();
  if (index < 0 || index >= GetSize()) ThrowOutOfRange();
  // The slot stays in the list, now null, so the size does not change.
  return std::move(m_points[static_cast<std::size_t>(index)]);
}

void CQV_ListPoint::RemoveAll() {
  // The deferred source is dropped without being built.
  m_deferred.reset();
  m_points.clear();
}

const CQV_Point& CQV_ListPoint::operator[](int index) const {
  const CQV_Point* point = GetAt(index);
  if (!point) throw std::logic_error("CQV_ListPoint: slot not filled");
  return *point;
}
