// The bare form of a sphere fit, for the benchmarks: the algebraic least
// squares of the kit's fit (|d|^2 = 2 d.c + 2k about the centroid) on plain
// arrays, solved by Gaussian elimination, and the spread of the distances.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench {

struct BareSphere {
  double x, y, z, radius, spread;
};

// xyz: x, y, z of each point in a row.
inline BareSphere BareSphereFit(const std::vector<double>& xyz) {
  const std::size_t n = xyz.size() / 3;
  double c0[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) c0[a] += xyz[3 * i + a];
  for (double& c : c0) c /= double(n);
  double m[4][5] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const double row[4] = {xyz[3 * i] - c0[0], xyz[3 * i + 1] - c0[1], xyz[3 * i + 2] - c0[2], 1.0};
    const double r2 = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) m[j][k] += row[j] * row[k];
      m[j][4] += 0.5 * row[j] * r2;
    }
  }
  for (int j = 0; j < 4; ++j) {
    for (int r = j + 1; r < 4; ++r) {
      const double f = m[r][j] / m[j][j];
      for (int k = j; k < 5; ++k) m[r][k] -= f * m[j][k];
    }
  }
  double s[4];
  for (int j = 3; j >= 0; --j) {
    double v = m[j][4];
    for (int k = j + 1; k < 4; ++k) v -= m[j][k] * s[k];
    s[j] = v / m[j][j];
  }
  BareSphere sphere{c0[0] + s[0], c0[1] + s[1], c0[2] + s[2], 0.0, 0.0};
  sphere.radius = std::sqrt(2.0 * s[3] + s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  double sum = 0.0, sum2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = std::hypot(xyz[3 * i] - sphere.x, xyz[3 * i + 1] - sphere.y, xyz[3 * i + 2] - sphere.z) -
                     sphere.radius;
    sum += d;
    sum2 += d * d;
  }
  sphere.spread = std::sqrt(std::max(0.0, sum2 / double(n) - (sum / double(n)) * (sum / double(n))));
  return sphere;
}

}  // namespace bench
