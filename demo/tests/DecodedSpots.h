// The image points the kit decodes from a line the unit renders: every row
// with a spot but the last (the trailer follows it), whose column is at
// least one pixel; the truth the end-to-end tests check points against.
#pragma once

#include <map>

#include "CQV_Matrix.h"
#include "LineRenderer.h"
#include "Scene.h"

using Spots = std::map<int, double>;  // row (1 to 479) -> column in pixels

inline Spots DecodedSpots(const ecusim::LineRenderer& renderer, const ecusim::Scene& scene, const CQV_Matrix& pose) {
  const ecusim::SpotColumns columns = renderer.Render(scene, pose);
  Spots spots;
  for (int row = 1; row < ecusim::kImageRows; ++row) {
    const int column = columns[static_cast<std::size_t>(row - 1)];
    if (column != ecusim::kNoSpot && column >= 32) spots[row] = column / 32.0;
  }
  return spots;
}
