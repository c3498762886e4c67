// A sphere seen by a scanner whose calibration is linear (image row r and
// column c map to the laser-plane point X = x0 + dx r, Y = y0 + dy c), as
// the scanner delivers it: per carrier pose the compact words of the laser
// line (word 1, then for each image row a column word in 1/32 pixel and the
// row, closed by a zero word). Each row holds the point of the section
// circle on the side facing the scanner, where the surface is seen within
// the incidence limit. For tests that feed a command the driver's lines.
#pragma once

#include <cstdint>
#include <vector>

#include "CQV_Matrix.h"
#include "SyntheticSphereScan.h"

namespace synthetic {

struct LinearCalibration {
  double x0 = -24.0;  // X of row 0 (mm)
  double dx = 0.1;    // mm per row
  double y0 = 20.0;   // Y of column 0 (mm)
  double dy = 0.1;    // mm per column
  int rows = 480;
  int columns = 640;
  int firstColumn = 10;  // columns before it map to no point
};

struct WordLine {
  CQV_Matrix pose;                  // carrier pose P
  std::vector<std::uint16_t> words; // the line as the driver delivers it
  int points = 0;
};

// One line per pose; a pose whose laser plane misses the sphere gives a line
// of no point (words 1, 0).
std::vector<WordLine> SphereLineWords(const Sphere& sphere, const CQV_Matrix& mounting,
                                      const std::vector<CQV_Matrix>& poses, const LinearCalibration& calibration,
                                      double maxIncidenceDegrees = 70.0);

}  // namespace synthetic
