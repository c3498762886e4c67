/*
 * Bins the points of a laser line and smooths them. Reset clears the bins, Resample drops each
 * point into the bin that BinOf gives, and Finish averages sums and settles cameras. FindRange,
 * Smooth and CountFilled then work on the filled span. Reset starts lowest and highest, which
 * Resample widens and the later passes walk.
 */
#include "RawProfile.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CQV_Stripe.h"

namespace rawprofile {

namespace {

// Start of every bin under mode 1, so the first point beyond it toward the direction replaces it.
constexpr double kFar = 65534.0;

// The fitted value at x of the points, by a line (degree 0 or 1) or a
// parabola (degree 2); false when the fit fails or for another degree.
bool Fit(const std::vector<const Bin*>& points, int degree, double minPivot, double x, double& y) {
  if (degree < 2) {
    double sums[5] = {};
    for (const Bin* p : points) {
      sums[0] += 1.0;
      sums[1] += p->x;
      sums[2] += p->y;
      sums[3] += p->x * p->x;
      sums[4] += p->x * p->y;
    }
    double a = 0.0;
    double b = 0.0;
    if (!CQV_Stripe::FitLine(sums, a, b)) return false;
    y = a + b * x;
    return true;
  }
  if (degree != 2) return false;
  double powers[5] = {};
  double rhs[3] = {};
  for (const Bin* p : points) {
    double power = 1.0;
    // powers[k] sums x^k for k 0..4 and rhs[k] sums x^k y for k 0..2; together they form the
    // parabola's normal equations.
    for (int k = 0; k < 5; ++k, power *= p->x) {
      powers[k] += power;
      if (k < 3) rhs[k] += power * p->y;
    }
  }
  double normal[9];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) normal[3 * row + column] = powers[row + column];
  double c[3] = {};
  if (!CQV_Stripe::SolveLinearSystem(3, normal, rhs, c, minPivot)) return false;
  y = c[0] + c[1] * x + c[2] * x * x;
  return std::isfinite(y);
}

}  // namespace

int Profile::BinOf(const Axis& axis, double x) {
  // For example, with origin 10, step 2 and x 13: q = (13 - 9) / 2 = 2, so bin 2, spanning 13 to
  // 15 around centre 14.
  const double q = (x - (axis.origin - axis.step / 2.0)) / axis.step;
  // The negated test also rejects NaN, and the bound keeps the cast to int in range.
  if (!(std::fabs(q) < 1e9)) return -1;
  return static_cast<int>(q);
}

void Profile::Reset(int extract, bool direction) {
  bins = {};
  if (extract == 1)
    for (Bin& bin : bins) bin.x = bin.y = direction ? -kFar : kFar;
  lowest = kBins + 1;
  highest = 0;
}

void Profile::Resample(const Axis& axis, int extract, double x, double y, int camera) {
  const int k = BinOf(axis, x);
  if (k < 1 || k > kBins) return;
  Bin& bin = bins[static_cast<std::size_t>(k)];
  if (extract == 1) {
    // Only a strictly better y is kept, so ties and NaN are dropped.
    if (axis.direction ? !(y > bin.y) : !(y < bin.y)) return;
    bin.x = x;
    bin.y = y;
  } else if (extract == 2) {
    bin.x += x;
    bin.y += y;
  } else {
    return;
  }
  bin.cameras += camera;
  ++bin.count;
  lowest = std::min(lowest, k);
  highest = std::max(highest, k);
}

void Profile::Finish(int extract) {
  for (int k = lowest; k <= highest; ++k) {
    Bin& bin = bins[static_cast<std::size_t>(k)];
    if (bin.count <= 1) continue;
    if (extract == 2) {
      bin.x /= bin.count;
      bin.y /= bin.count;
    }
    // For example, three points of camera 2 sum to 6 and 6 % 3 = 0, so camera 2. Cameras 1 and 2
    // sum to 3 and 3 % 2 = 1, so 3.
    bin.cameras = Cameras(bin.cameras, bin.count);
  }
}

bool Profile::FindRange(int neighbours, Range& range) const {
  // Each search starts at the nearer of its end of the field and the
  // filled bin nearest that end.
  const int h = std::max(neighbours, 1);
  // For example, with neighbours 5, first searches up from max(5, lowest) and last searches down
  // from min(495, highest).
  int f = std::max(h, lowest);
  while (f <= highest && bins[static_cast<std::size_t>(f)].count == 0) ++f;
  if (f > highest) return false;
  int g = std::min(kBins - h, highest);
  while (g > f && bins[static_cast<std::size_t>(g)].count == 0) --g;
  range = {f, g};
  return true;
}

void Profile::Smooth(const Range& range, const Axis& axis, int neighbours, int degree, double minPivot) {
  // Fits read the copy, so bins moved earlier in this pass do not feed later fits.
  const std::array<Bin, kBins + 1> copy = bins;
  std::vector<const Bin*> near;
  for (int k = range.first; k <= range.last; ++k) {
    Bin& bin = bins[static_cast<std::size_t>(k)];
    if (bin.count == 0) continue;
    near.clear();
    for (int j = std::max(1, k - neighbours); j <= std::min(kBins, k + neighbours); ++j)
      if (copy[static_cast<std::size_t>(j)].count != 0) near.push_back(&copy[static_cast<std::size_t>(j)]);
    if (near.size() < 3) continue;
    const double x = axis.origin + k * axis.step;
    double y = 0.0;
    if (!Fit(near, degree, minPivot, x, y)) continue;
    // One neighbour from both cameras makes the bin 3; otherwise Cameras applies to the
    // neighbours' settled values.
    const bool both = std::any_of(near.begin(), near.end(), [](const Bin* p) { return (p->cameras & 3) == 3; });
    int sum = 0;
    for (const Bin* p : near) sum += p->cameras;
    bin.cameras = both ? 3 : Cameras(sum, static_cast<int>(near.size()));
    bin.x = x;
    bin.y = y;
  }
}

std::size_t Profile::CountFilled(const Range& range, int stride) const {
  std::size_t n = 0;
  for (int k = range.first; k <= range.last; k += stride) n += bins[static_cast<std::size_t>(k)].count != 0 ? 1 : 0;
  return n;
}

int Stride(const _S_drawing_parameters& display) {
  const double step = display.SmoothStep * 10.0;
  const int extract = display.SmoothExtract;
  // For example, SmoothStep 0.5 gives stride 5. SmoothStep 0.05 gives 0.5, which is below 1, so
  // stride 1.
  return (extract == 1 || extract == 2) && step >= 1.0 && step < 256.0 ? static_cast<int>(step) : 1;
}

}  // namespace rawprofile
