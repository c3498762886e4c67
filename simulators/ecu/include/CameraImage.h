// The camera image as the unit sends it: an 8-bit grey bitmap header with its
// 256-entry palette, then the 480 rows of 640 pixels, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "LineRenderer.h"
#include "UnitState.h"

namespace ecusim {

// The 1078-byte header of a 640 x 480 bottom-up 8-bit bitmap file (the host
// writes the rows in reverse after it).
std::vector<std::uint8_t> BitmapHeader();

// The image: a dark background that brightens with longer integration times
// (or the picture planted for the integration time),
// the laser stripe (laserOn) laserWidth pixels wide around each spot, and the
// camera's defective pixels stuck bright unless the uploaded dead-pixel table
// lists them, in which case the unit replaces them by their left neighbour.
// Answers the header followed by the rows, top row first.
std::vector<std::uint8_t> CameraImage(const UnitState& state, const SpotColumns& spots, bool laserOn);
// The same appended to frame, without a copy of the image.
void AppendCameraImage(std::vector<std::uint8_t>& frame, const UnitState& state, const SpotColumns& spots,
                       bool laserOn);

}  // namespace ecusim
