#include "Spread.h"

#include <cmath>
#include <cstdio>

#include "CQV_ListPoint.h"
#include "Text.h"

namespace geometry_detail {

double StandardDeviation(double sum, double sumOfSquares, std::size_t n) {
  if (n == 0) return 0.0;
  const double count = static_cast<double>(n);
  const double mean = sum / count;
  const double variance = sumOfSquares / count - mean * mean;
  return variance < 0.0 ? 0.0 : std::sqrt(variance);
}

double DistanceSpread(const CQV_ListPoint& points, const CQV_Point& center) {
  double sum = 0.0;
  double sumOfSquares = 0.0;
  for (int i = 0; i < points.GetSize(); ++i) {
    const double d = points[i].Distance(center);
    sum += d;
    sumOfSquares += d * d;
  }
  return StandardDeviation(sum, sumOfSquares, static_cast<std::size_t>(points.GetSize()));
}

void Trace(const std::string& line) { std::fputs(line.c_str(), stdout); }

std::string Fixed(double value) { return platform::FormatDouble(value, 6, 'f'); }

}  // namespace geometry_detail
