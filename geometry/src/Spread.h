// Internal helpers shared by the fits.
#pragma once

#include <cstddef>
#include <string>

class CQV_ListPoint;
class CQV_Point;

namespace geometry_detail {

// Standard deviation of values from their sum and sum of squares:
// sqrt(S2 / n - (S1 / n)^2), 0 for no value. Rounding can make the radicand
// slightly negative for exact data: it is clamped at 0.
double StandardDeviation(double sum, double sumOfSquares, std::size_t n);

// The standard deviation of the distances from the points to the centre.
double DistanceSpread(const CQV_ListPoint& points, const CQV_Point& center);

// Writes one trace line to standard output.
void Trace(const std::string& line);

// A number as printf's "%f" writes it, whatever the locale.
std::string Fixed(double value);

}  // namespace geometry_detail
