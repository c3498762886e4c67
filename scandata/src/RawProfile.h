// The 500-bin profile of the raw stripes (HOV and DOJ): the points of a
// laser line resampled into bins of one step along the profile axis (x of a
// bin) and the other coordinate (y of a bin), then smoothed by local
// least-squares fits of y as a function of x. Private to the scan-file
// sources.
#pragma once

#include <array>
#include <cstdint>

#include "DrawingParameters.h"

namespace rawprofile {

constexpr int kBins = 500;

// Bin k (1..500) holds the points whose x lies within half a step of
// origin + k step.
struct Bin {
  double x = 0.0;
  double y = 0.0;
  int cameras = 0;  // the sum of the cameras of its points, then their mean or 3
  int count = 0;
};

// Where the bins lie, and which point a bin keeps under nearest resampling
// (direction set: the largest y, clear: the smallest).
struct Axis {
  double origin = 0.0;
  double step = 0.0;
  bool direction = false;
};

// The bins from first to last (1..500) that hold points, the ends included.
struct Range {
  int first = 0;
  int last = 0;
};

struct Profile {
  std::array<Bin, kBins + 1> bins{};  // bins[0] is never filled
  // The filled bins lie within lowest..highest (none: lowest > highest), so
  // that the passes after resampling skip the empty ends of the field.
  int lowest = kBins + 1;
  int highest = 0;

  // 1, 2 or 3 from the sum of the cameras of count points: their common
  // camera when the sum divides evenly, else 3 (both).
  static int Cameras(int sum, int count) { return sum % count == 0 ? sum / count : 3; }
  // The bin of x by the profile's formula (1..500 for the bins that exist;
  // negative, 0 or above 500 outside them, also for x not a number).
  static int BinOf(const Axis& axis, double x);

  // Empty bins; under nearest resampling (extract 1) each starts at the far
  // side of the direction.
  void Reset(int extract, bool direction);
  // Mode 1 keeps the point nearest the direction, mode 2 sums; any other
  // mode drops the point, and so does a bin outside 1..500.
  void Resample(const Axis& axis, int extract, double x, double y, int camera);
  // Averages the sums (mode 2) and settles each bin's camera.
  void Finish(int extract);

  // With h = max(neighbours, 1): first bin, from h upwards the first that
  // holds points; last bin, from 500 - h downwards the first not below it.
  // False when no bin from h on holds points.
  bool FindRange(int neighbours, Range& range) const;
  // The bins that hold points among first, first + stride, ... up to last.
  std::size_t CountFilled(const Range& range, int stride) const;
  // Every bin of the range that holds points, and has at least two more
  // within neighbours bins (of the bins before smoothing), moves onto its
  // centre, y fitted by a line (degree below 2) or a parabola (degree 2,
  // solved with pivots of at least minPivot); a fit that fails leaves the
  // bin, and so does any other degree.
  void Smooth(const Range& range, const Axis& axis, int neighbours, int degree, double minPivot);
};

// The output stride of the display: trunc(SmoothStep x 10) under resampling
// modes 1 and 2 when it lies in 1..255, else 1.
int Stride(const _S_drawing_parameters& display);

}  // namespace rawprofile
