// A list of 3D points that owns them (a slot may hold a CQV_CameraPoint),
// with the polyline simplification that thins a laser line for display.
//
// A list may also be made of deferred points: a source that knows their
// count at once and makes the point objects only when a caller first asks
// for one of them (or changes the list), so that a list whose points are
// only counted or copied in bulk never makes one object per point. A list
// is not for concurrent callers, not even for reading.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CQV_Point.h"

class CQV_ListPoint {
 public:
  // The source of deferred points.
  class DeferredPoints {
   public:
    virtual ~DeferredPoints() = default;
    virtual int Count() const = 0;
    // Appends the Count() points, in order.
    virtual void Build(std::vector<std::unique_ptr<CQV_Point>>& points) const = 0;
  };

  CQV_ListPoint() = default;
  // With sized set the list gets n empty (null) slots to be filled by index;
  // otherwise it is empty with room reserved for n points.
  CQV_ListPoint(int n, bool sized);
  // The points of the source, made on first use.
  explicit CQV_ListPoint(std::unique_ptr<DeferredPoints> points);
  CQV_ListPoint(CQV_ListPoint&&) noexcept = default;
  CQV_ListPoint& operator=(CQV_ListPoint&&) noexcept = default;
  CQV_ListPoint(const CQV_ListPoint&) = delete;
  CQV_ListPoint& operator=(const CQV_ListPoint&) = delete;
  virtual ~CQV_ListPoint();

  int GetSize() const { return m_deferred ? m_deferred->Count() : static_cast<int>(m_points.size()); }
  bool IsEmpty() const { return GetSize() == 0; }
  // The source of the points while none has been made yet, else null.
  const DeferredPoints* GetDeferredPoints() const { return m_deferred.get(); }
  // The point in a slot (null for a slot not yet filled); an index outside
  // the list throws std::out_of_range.
  CQV_Point* GetAt(int index) const {
    if (m_deferred) MakeDeferredPoints();
    if (index < 0 || index >= static_cast<int>(m_points.size())) ThrowOutOfRange();
    return m_points[static_cast<std::size_t>(index)].get();
  }
  // The point at an index; throws std::out_of_range outside the list and
  // std::logic_error for a slot not filled.
  const CQV_Point& operator[](int index) const;
  // Takes ownership; answers the new point's index.
  int Add(std::unique_ptr<CQV_Point> point);
  // Replaces (and deletes) the point in a slot; an index outside the list
  // throws std::out_of_range.
  void SetAt(int index, std::unique_ptr<CQV_Point> point);
  // Hands over the point of a slot, which is left empty (null); an index
  // outside the list throws std::out_of_range.
  std::unique_ptr<CQV_Point> Release(int index);
  void RemoveAll();

  // Simplification. Point indices are 16 bits: these operations serve lists
  // of at most MaxSimplifiedPoints points.

  static constexpr int MaxSimplifiedPoints = 65535;

  // The point strictly between first and last that lies farthest from the
  // chord first-last, and its distance from that chord; ties keep the
  // earlier point. When every such point lies on the chord the middle one is
  // answered (deviation 0); when none lies between, first (deviation 0).
  // A chord of length 0 measures plain distances from its end point.
  // An index outside the list throws std::out_of_range.
  std::uint16_t FindMaxDeviation(std::uint16_t first, std::uint16_t last, double& deviation) const;

  // One flag per point, true for points to keep: the list is cut into runs
  // where neighbours lie more than maxGap apart, and runs shorter than a
  // fifth of the list are dropped. Lists of 5 points or fewer are all dropped.
  void FilterIslands(double maxGap, std::vector<bool>& keep) const;

  // The ascending indices of the points kept by a chord-deviation
  // simplification with the tolerance (at least MinimalEpsilon()); kept
  // neighbours at maxDistance or more apart are split further where the pass
  // reaches them. False, with no index, for a list longer than
  // MaxSimplifiedPoints.
  bool Decimate(double tolerance, double maxDistance, std::vector<std::uint16_t>& kept) const;

 private:
  void MakeDeferredPoints() const;
  [[noreturn]] static void ThrowOutOfRange();

  // Filled from m_deferred, which then goes, on first use.
  mutable std::vector<std::unique_ptr<CQV_Point>> m_points;
  mutable std::unique_ptr<DeferredPoints> m_deferred;
};
