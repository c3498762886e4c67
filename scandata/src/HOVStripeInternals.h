// Private parts of CQV_HOVStripe shared by its source files: where converted
// points go, and a camera's homography.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CQV_Reference.h"
#include "CameraPointBlock.h"
#include "HOVWords.h"

// Takes laser-plane points into a block of camera points: as they are, or
// through the pose and then the file's reference frame.
struct CQV_HOVStripe::PointSink {
  CameraPointBlock& block;
  bool laserPlane;
  CQV_Matrix pose;
  const CQV_Reference* reference;

  void Add(double x, double y, double z, std::uint8_t flag) {
    CQV_Point point(x, y, z);
    if (!laserPlane) {
      point.Transform(pose);
      if (reference) point.Transform(*reference);
    }
    block.Add(point, flag);
  }
  // Room in the block for n points more, as a reserve callback of VisitImagePoints.
  auto Reserve() {
    return [this](std::size_t n) { block.Reserve(block.Records().size() + n); };
  }
};

template <typename Reserve, typename Visit>
bool CQV_HOVStripe::VisitImagePoints(int camera, Reserve&& reserve, Visit&& visit) {
  const std::span<const std::uint16_t> words = Words();
  // A malformed block hands no point: it is checked whole first.
  const hovwords::Block block = hovwords::WalkCamera(words, camera, [](float, float) {});
  if (block.status != hovwords::Status::Ok) return false;
  reserve(static_cast<std::size_t>(block.points));
  ImageBounds& window = m_windows[static_cast<std::size_t>(camera)];
  hovwords::WalkCamera(words, camera, [&](float row, float column) {
    if (row < window.firstRow) {
      window.firstRow = row;
    } else if (row > window.lastRow) {
      window.lastRow = row;
    }
    if (column < window.firstColumn) {
      window.firstColumn = column;
    } else if (column > window.lastColumn) {
      window.lastColumn = column;
    }
    visit(row, column);
  });
  m_windowSet[static_cast<std::size_t>(camera)] = true;
  return true;
}

namespace hovstripe {

// Image (row l, column c) to the plane: d = a6 c + a7 l + 1,
// u = (a0 c + a1 l + a2) / d + a8, v = (a3 c + a4 l + a5) / d + a9.
struct Homography {
  std::array<double, 10> a{};

  // False (nothing to map with) when the file has no coefficients for the camera (1 or 2).
  bool Load(const CQV_HOVFile& file, int camera) {
    std::vector<double> coefficients;
    if (file.GetCalibrationCoefficients(coefficients, camera) == 0 || coefficients.size() < a.size()) return false;
    std::copy(coefficients.begin(), coefficients.begin() + static_cast<std::ptrdiff_t>(a.size()), a.begin());
    return true;
  }
  // False where the map is singular.
  bool ToPlane(double l, double c, double& u, double& v) const {
    const double d = a[6] * c + a[7] * l + 1.0;
    u = (a[0] * c + a[1] * l + a[2]) / d + a[8];
    v = (a[3] * c + a[4] * l + a[5]) / d + a[9];
    return std::isfinite(u) && std::isfinite(v);
  }
};

}  // namespace hovstripe
