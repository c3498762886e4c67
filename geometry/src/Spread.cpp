/*
 * Statistics and text helpers for the fits: a two-pass standard deviation, the spread of distances
 * to a centre, trace output and fixed-point number text.
 */
#include "Spread.h"

#include <cmath>
#include <cstdio>

#include "CQV_ListPoint.h"
#include "Text.h"

namespace geometry_detail {

double StandardDeviation(const std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const double n = static_cast<double>(values.size());
  double sum = 0.0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  double squares = 0.0;
  for (double v : values) squares += (v - mean) * (v - mean);
  // Divides by n, not n - 1: values 1 and 3 give mean 2 and sqrt(2 / 2) = 1.
  return std::sqrt(squares / n);
}

double DistanceSpread(const CQV_ListPoint& points, const CQV_Point& center) {
  std::vector<double> distances(static_cast<std::size_t>(points.GetSize()));
  for (int i = 0; i < points.GetSize(); ++i) distances[static_cast<std::size_t>(i)] = points[i].Distance(center);
  return StandardDeviation(distances);
}

// Adds no newline; callers end the line themselves.
void Trace(const std::string& line) { std::fputs(line.c_str(), stdout); }

std::string Fixed(double value) { return platform::FormatDouble(value, 6, 'f'); }

}  // namespace geometry_detail
