// Renders what the scanner's camera sees of a scene: for each image row, the
// column of the laser spot, found where the row's line of sight in the laser
// plane meets the scene.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CQV_Matrix.h"
#include "EcuProtocol.h"
#include "Scene.h"

namespace ecusim {

// The scanner calibration: the laser-plane point, in the scanner's frame, of
// an image point. row is the row number the kit decodes (1 to 480), column is
// in pixels. (0, 0, 0) means the point lies outside the calibrated field.
// CQV_CalibQD::CameraToLaser has this form.
using ImageToPlane = std::function<CQV_Point(double row, double column)>;

// The machine: the scanner's pose (scanner frame to scene frame) for six
// counter values. CQV_AxisMachine has this form.
using CounterKinematics = std::function<CQV_Matrix(const std::array<double, kCounterCount>& counters)>;

// A row without a laser spot.
inline constexpr int kNoSpot = -1;

// Spot column of each image row (index 0 is row number 1) in 1/32 pixel, or
// kNoSpot.
using SpotColumns = std::array<int, kImageRows>;

class LineRenderer {
 public:
  // Samples the model at every row number and integer column once.
  explicit LineRenderer(ImageToPlane model);

  // For each row: the columns 0 to 639 whose laser-plane points, placed by
  // the pose, lie on either side of the scene's surface bracket the spot.
  // Of several brackets the one nearest the laser source (the scanner
  // frame's origin) wins. The bracket is narrowed by bisection on the model
  // and the column rounded to 1/32 pixel. A row whose points never cross the
  // surface, or only outside the calibrated field, has no spot.
  SpotColumns Render(const Scene& scene, const CQV_Matrix& pose) const;
  // The same, given up (none) when giveUp, asked every few rows, answers
  // true: a costly scene must not hold up a unit that has other work.
  std::optional<SpotColumns> Render(const Scene& scene, const CQV_Matrix& pose,
                                    const std::function<bool()>& giveUp) const;

 private:
  // Refines a bracket [c0, c1] on row number row, f0 being the scene value
  // at c0; answers the crossing column in pixels.
  double Bisect(const Scene& scene, const CQV_Matrix& pose, int row, double c0, double c1,
                double f0) const;

  ImageToPlane m_model;
  std::vector<_S_point> m_samples;  // row-major, kImageColumns per row
  std::vector<std::uint8_t> m_valid;
};

// The row words of one line: kImageRows words (or rowCount when a shorter
// line is played), then the trailer: the two halves of the 20-bit sum of the
// spot widths, and the word that carries its divisor (the number of spots)
// and ends the line.
std::vector<std::uint16_t> EncodeLineWords(const SpotColumns& spots, int rowCount, int laserWidth);

}  // namespace ecusim
