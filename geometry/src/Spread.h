// Internal helpers shared by the fits.
#pragma once

#include <string>
#include <vector>

class CQV_ListPoint;
class CQV_Point;

namespace geometry_detail {

// Population standard deviation sqrt(sum (v - mean)^2 / n), 0 for no value.
// Taken in two passes: the one-pass form S2 / n - (S1 / n)^2 cancels
// catastrophically (about 1e-6 for exact distances of 10 mm) and can even
// turn negative.
double StandardDeviation(const std::vector<double>& values);

// The standard deviation of the distances from the points to the centre.
double DistanceSpread(const CQV_ListPoint& points, const CQV_Point& center);

// Writes one trace line to standard output.
void Trace(const std::string& line);

// A number as printf's "%f" writes it, whatever the locale.
std::string Fixed(double value);

}  // namespace geometry_detail
