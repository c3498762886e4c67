// Polyline simplification of CQV_ListPoint: chord deviation, island filter
// and decimation.
#include <cmath>

#include "CQV_ListPoint.h"
#include "CQV_Vector.h"
#include "Tolerance.h"

std::uint16_t CQV_ListPoint::FindMaxDeviation(std::uint16_t first, std::uint16_t last, double& deviation) const {
  const CQV_Point& start = (*this)[first];
  const CQV_Vector chord(start, (*this)[last]);
  const double chordLength = chord.Norm();
  int farthest = -1;
  deviation = 0.0;
  for (int i = first + 1; i < last; ++i) {
    const CQV_Vector v(start, (*this)[i]);
    const double d = chordLength > 0.0 ? chord.Cross(v).Norm() / chordLength : v.Norm();
    if (d > deviation) {
      deviation = d;
      farthest = i;
    }
  }
  if (farthest >= 0) return static_cast<std::uint16_t>(farthest);
  // Every inner point on the chord: the middle one splits the segment evenly.
  return last - first >= 2 ? static_cast<std::uint16_t>((first + last) / 2) : first;
}

void CQV_ListPoint::FilterIslands(double maxGap, std::vector<bool>& keep) const {
  const int n = GetSize();
  keep.assign(static_cast<std::size_t>(n), false);
  if (n <= 5) return;
  keep.assign(static_cast<std::size_t>(n), true);
  const int minimalRun = n / 5;
  // A run [start, end] shorter than minimalRun (counted as end - start) is dropped.
  auto closeRun = [&keep, minimalRun](int start, int end) {
    if (end - start >= minimalRun) return;
    for (int i = start; i <= end; ++i) keep[static_cast<std::size_t>(i)] = false;
  };
  int runStart = 0;
  for (int k = 0; k + 1 < n; ++k) {
    if ((*this)[k].Distance((*this)[k + 1]) > maxGap) {
      closeRun(runStart, k);
      runStart = k + 1;
    }
  }
  if (runStart > 0) closeRun(runStart, n - 1);
}

bool CQV_ListPoint::Decimate(double tolerance, double maxDistance, std::vector<std::uint16_t>& kept) const {
  kept.clear();
  const int n = GetSize();
  if (n > MaxSimplifiedPoints) return false;
  if (n == 0) return true;
  if (!(tolerance >= MinimalEpsilon())) tolerance = MinimalEpsilon();
  kept.push_back(0);
  if (n == 1) return true;
  kept.push_back(static_cast<std::uint16_t>(n - 1));
  if (n < 3) return true;

  double largest = 0.0;
  do {
    largest = 0.0;
    for (std::size_t p = 0; p + 1 < kept.size(); ++p) {
      // The first look splits only beyond the tolerance; a segment still at
      // least maxDistance long is looked at again and split unconditionally.
      for (bool firstLook = true;; firstLook = false) {
        if (kept[p + 1] - kept[p] < 2) break;
        double deviation = 0.0;
        const std::uint16_t farthest = FindMaxDeviation(kept[p], kept[p + 1], deviation);
        if (deviation > tolerance || !firstLook) {
          kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(p + 1), farthest);
          ++p;
        }
        if (deviation > largest) largest = deviation;
        if ((*this)[kept[p]].Distance((*this)[kept[p + 1]]) < maxDistance) break;
      }
    }
  } while (largest > tolerance);
  return true;
}
