// CQV_HOVStripe: the 500-bin profile of both cameras along u, resampled and
// smoothed by local least-squares fits, and the field of view it spans.
#include <algorithm>
#include <cmath>

#include "HOVStripeInternals.h"

using hovstripe::Homography;

namespace {

constexpr int kBins = 500;
constexpr double kFar = 65534.0;

// Bin k (1..500) holds the points whose u lies within half a step of
// origin + k step.
struct Bin {
  double x = 0.0;
  double y = 0.0;
  int cameras = 0;  // the sum of the cameras of its points, then 1, 2 or 3
  int count = 0;
};

struct Profile {
  std::array<Bin, kBins + 1> bins{};  // bins[0] unused

  // 1, 2 or 3 from the sum of the cameras of count points.
  static int Cameras(int sum, int count) { return sum % count == 0 ? sum / count : 3; }

  void Reset(int extract, bool direction) {
    for (Bin& bin : bins) bin = Bin{};
    if (extract == 1)
      for (Bin& bin : bins) bin.x = bin.y = direction ? -kFar : kFar;
  }

  // Points whose bin lies outside 1..500 (or is not a number) are dropped.
  void Resample(const CQV_HOVFile::ProfileParameters& parameters, int extract, double x, double y, int camera) {
    const double q = (x - (parameters.origin - parameters.step / 2.0)) / parameters.step;
    if (!(q >= 1.0 && q < kBins + 1.0)) return;
    Bin& bin = bins[static_cast<std::size_t>(q)];
    if (extract == 1) {
      if (parameters.direction ? !(y > bin.y) : !(y < bin.y)) return;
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
  }

  void Finish(int extract) {
    for (Bin& bin : bins) {
      if (bin.count <= 1) continue;
      if (extract == 2) {
        bin.x /= bin.count;
        bin.y /= bin.count;
      }
      bin.cameras = Cameras(bin.cameras, bin.count);
    }
  }
};

// The fitted value at x of the points, by a line (degree 0 or 1) or a
// parabola (degree 2); false when the fit fails or for another degree.
bool Fit(const std::vector<const Bin*>& points, int degree, double x, double& y) {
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
    for (int k = 0; k < 5; ++k, power *= p->x) {
      powers[k] += power;
      if (k < 3) rhs[k] += power * p->y;
    }
  }
  double normal[9];
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) normal[3 * row + column] = powers[row + column];
  double c[3] = {};
  if (!CQV_Stripe::SolveLinearSystem(3, normal, rhs, c)) return false;
  y = c[0] + c[1] * x + c[2] * x * x;
  return std::isfinite(y);
}

}  // namespace

// The four image-window corners of every camera through its homography.
void CQV_HOVStripe::ComputeFieldOfView() {
  CQV_HOVFile* file = HOVFile();
  if (!file || file->IsGridCalibration()) return;
  double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
  CQV_HOVFile::ProfileParameters parameters;
  parameters.step = 0.1;
  for (int camera = 1; camera <= std::min(2, file->GetCameraCount()); ++camera) {
    Homography homography;
    if (!homography.Load(*file, camera)) return;
    // A (c 127, l 31), B (c 127, l 605), C (c 840, l 31), D (c 840, l 605).
    double u[4] = {};
    double v[4] = {};
    for (int k = 0; k < 4; ++k) homography.ToPlane(k % 2 == 0 ? 31.0 : 605.0, k < 2 ? 127.0 : 840.0, u[k], v[k]);
    if (camera == 1) {
      const bool alongRows = std::fabs(u[0] - u[1]) > std::fabs(u[2] - u[3]);
      parameters.direction = alongRows ? v[2] > v[0] : v[0] > v[2];
    }
    for (int k = 0; k < 4; ++k) {
      uMin = std::min(uMin, u[k]);
      uMax = std::max(uMax, u[k]);
      vMin = std::min(vMin, v[k]);
      vMax = std::max(vMax, v[k]);
    }
  }
  if (uMax - uMin > 75.0) parameters.step = 0.2;
  parameters.origin = std::trunc(uMin * 10.0) / 10.0;
  parameters.end = parameters.origin + (std::trunc((uMax - parameters.origin) / parameters.step) + 1.0) * parameters.step;
  parameters.secondMin = vMin;
  parameters.secondMax = vMax;
  file->SetProfileParameters(parameters);
}

bool CQV_HOVStripe::AddProfilePoints(PointSink& sink) {
  CQV_HOVFile& file = *HOVFile();
  const _S_drawing_parameters& display = file.GetDrawingParameters();
  const CQV_HOVFile::ProfileParameters& parameters = file.GetProfileParameters();
  const int extract = display.SmoothExtract;
  Profile profile;
  profile.Reset(extract, parameters.direction != 0);
  for (int camera = 1; camera <= 2; ++camera) {
    Homography homography;
    std::vector<_S_point_lc> image;
    if (!homography.Load(file, camera) || !DecodePoints(camera - 1, image)) return false;
    for (const _S_point_lc& p : image) {
      double u = 0.0;
      double v = 0.0;
      if (homography.ToPlane(p.l, p.c, u, v)) profile.Resample(parameters, extract, u, v, camera);
    }
  }
  profile.Finish(extract);

  // Smoothing over the bins from f to g, on a copy of the bins.
  const int h = std::max<int>(display.SmoothNeighbour, 1);
  const auto& bins = profile.bins;
  int f = h;
  while (f <= kBins && bins[static_cast<std::size_t>(f)].count == 0) ++f;
  if (f > kBins) return true;
  int g = kBins - h;
  while (g > f && bins[static_cast<std::size_t>(g)].count == 0) --g;
  const std::array<Bin, kBins + 1> copy = bins;
  std::vector<const Bin*> near;
  for (int k = f; k <= g; ++k) {
    Bin& bin = profile.bins[static_cast<std::size_t>(k)];
    if (bin.count == 0) continue;
    near.clear();
    for (int j = std::max(1, k - h); j <= std::min(kBins, k + h); ++j)
      if (copy[static_cast<std::size_t>(j)].count != 0) near.push_back(&copy[static_cast<std::size_t>(j)]);
    if (near.size() < 3) continue;
    const double x = parameters.origin + k * parameters.step;
    double y = 0.0;
    if (!Fit(near, display.SmoothDegree, x, y)) continue;
    const bool both = std::any_of(near.begin(), near.end(), [](const Bin* p) { return (p->cameras & 3) == 3; });
    int sum = 0;
    for (const Bin* p : near) sum += p->cameras;
    bin.cameras = both ? 3 : Profile::Cameras(sum, static_cast<int>(near.size()));
    bin.x = x;
    bin.y = y;
  }

  // Every s-th bin from f to g, s from the output step.
  const double step = display.SmoothStep * 10.0;
  const int stride = (extract == 1 || extract == 2) && step >= 1.0 && step < 256.0 ? static_cast<int>(step) : 1;
  for (int k = f; k <= g; k += stride) {
    const Bin& bin = profile.bins[static_cast<std::size_t>(k)];
    if (bin.count != 0) sink.Add(bin.x, bin.y, 0.0, static_cast<std::uint8_t>(bin.cameras));
  }
  return true;
}
