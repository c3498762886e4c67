// A list of 3D points that owns them (a slot may hold a CQV_CameraPoint),
// with the polyline simplification that thins a laser line for display.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CQV_Point.h"

class CQV_ListPoint {
 public:
  CQV_ListPoint() = default;
  // With sized set the list gets n empty (null) slots to be filled by index;
  // otherwise it is empty with room reserved for n points.
  CQV_ListPoint(int n, bool sized);
  CQV_ListPoint(CQV_ListPoint&&) noexcept = default;
  CQV_ListPoint& operator=(CQV_ListPoint&&) noexcept = default;
  CQV_ListPoint(const CQV_ListPoint&) = delete;
  CQV_ListPoint& operator=(const CQV_ListPoint&) = delete;
  virtual ~CQV_ListPoint();

  int GetSize() const { return static_cast<int>(m_points.size()); }
  bool IsEmpty() const { return m_points.empty(); }
  // The point in a slot (null for a slot not yet filled); an index outside
  // the list throws std::out_of_range.
  CQV_Point* GetAt(int index) const;
  // The point at an index; throws std::out_of_range outside the list and
  // std::logic_error for a slot not filled.
  const CQV_Point& operator[](int index) const;
  // Takes ownership; answers the new point's index.
  int Add(std::unique_ptr<CQV_Point> point);
  // Replaces (and deletes) the point in a slot; an index outside the list
  // throws std::out_of_range.
  void SetAt(int index, std::unique_ptr<CQV_Point> point);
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
  std::vector<std::unique_ptr<CQV_Point>> m_points;
};
