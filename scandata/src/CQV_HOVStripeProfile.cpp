// CQV_HOVStripe: the 500-bin profile of both cameras along u, resampled and
// smoothed by local least-squares fits, and the field of view it spans.
#include <algorithm>
#include <cmath>

#include "HOVStripeInternals.h"
#include "RawProfile.h"

using hovstripe::Homography;

namespace {

// The parabola fits refuse pivots below this.
constexpr double kPivotLimit = 0.01;

}  // namespace

// The four image-window corners of every camera through its homography.
void CQV_HOVStripe::ComputeFieldOfView() {
  // Grid calibration has no homographies and leaves the profile parameters alone. A camera whose
  // homography fails to load ends the call before SetProfileParameters, so the file keeps its
  // previous parameters.
  CQV_HOVFile* file = HOVFile();
  if (!file || file->IsGridCalibration()) return;
  double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
  CQV_HOVFile::ProfileParameters parameters;
  parameters.step = 0.1;
  // At most two cameras are used, even when the file reports more.
  for (int camera = 1; camera <= std::min(2, file->GetCameraCount()); ++camera) {
    Homography homography;
    if (!homography.Load(*file, camera)) return;
    // A (c 127, l 31), B (c 127, l 605), C (c 840, l 31), D (c 840, l 605).
    double u[4] = {};
    double v[4] = {};
    // Even k takes row 31 and k below 2 takes column 127, so u[0..3] and v[0..3] hold corners A,
    // B, C, D in that order.
    for (int k = 0; k < 4; ++k) homography.ToPlane(k % 2 == 0 ? 31.0 : 605.0, k < 2 ? 127.0 : 840.0, u[k], v[k]);
    if (camera == 1) {
      // Only camera 1 sets the direction: it compares v of C against A, with the sign chosen by
      // which side, A-B or C-D, spreads more in u.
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
  // Spans over 75 along u double the bin step to 0.2.
  if (uMax - uMin > 75.0) parameters.step = 0.2;
  parameters.origin = std::trunc(uMin * 10.0) / 10.0;
  // The origin is cut to a tenth and the end lies one whole step past uMax. For example uMin 2.0,
  // uMax 10.05 and step 0.1 give (10.05 − 2.0) / 0.1 = 80.5, cut to 80, plus 1 is 81 steps, so the
  // end is 10.1.
  parameters.end = parameters.origin + (std::trunc((uMax - parameters.origin) / parameters.step) + 1.0) * parameters.step;
  parameters.secondMin = vMin;
  parameters.secondMax = vMax;
  file->SetProfileParameters(parameters);
}

// Both cameras' points are resampled into one shared profile. A camera that fails to load or walk
// fails the whole call. A profile with no usable range succeeds with no points. Otherwise every
// stride-th bin of the range is emitted, empty bins skipped, with the camera mask of the bin as
// its flag.
bool CQV_HOVStripe::AddProfilePoints(PointSink& sink) {
  CQV_HOVFile& file = *HOVFile();
  const _S_drawing_parameters& display = file.GetDrawingParameters();
  const CQV_HOVFile::ProfileParameters& parameters = file.GetProfileParameters();
  const rawprofile::Axis axis{parameters.origin, parameters.step, parameters.direction != 0};
  const int extract = display.SmoothExtract;
  rawprofile::Profile profile;
  profile.Reset(extract, axis.direction);
  for (int camera = 1; camera <= 2; ++camera) {
    Homography homography;
    const auto resample = [&](float row, float column) {
      double u = 0.0;
      double v = 0.0;
      if (homography.ToPlane(row, column, u, v)) profile.Resample(axis, extract, u, v, camera);
    };
    if (!homography.Load(file, camera) || !VisitImagePoints(camera - 1, [](std::size_t) {}, resample)) return false;
  }
  profile.Finish(extract);

  // The neighbourhood is at least 1 even when SmoothNeighbour is zero or negative.
  const int h = std::max<int>(display.SmoothNeighbour, 1);
  rawprofile::Range range;
  if (!profile.FindRange(h, range)) return true;
  profile.Smooth(range, axis, h, display.SmoothDegree, kPivotLimit);
  const int stride = rawprofile::Stride(display);
  sink.block.Reserve(profile.CountFilled(range, stride));
  for (int k = range.first; k <= range.last; k += stride) {
    const rawprofile::Bin& bin = profile.bins[static_cast<std::size_t>(k)];
    if (bin.count != 0) sink.Add(bin.x, bin.y, 0.0, static_cast<std::uint8_t>(bin.cameras));
  }
  return true;
}
