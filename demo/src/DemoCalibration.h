// The scanner calibration of the demo, written as a calibration file (binary
// "CAL" version 4): one projective quadrilateral over the whole image, rows 0
// to 480 and columns 0 to 640,
//   X = (-40 + 0.167 l) / w,  Y = (70 + 0.15 c) / w,  w = 1 + 0.0003 c,  Z = 0,
// model "Tavrel RQA", no dead pixel. The laser plane is the scanner frame's
// XY plane; Y is the depth.
#pragma once

#include "CQV_Point.h"

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> DemoCalibrationFile();

// The camera that file describes, from the formula above and not through the
// kit's calibration classes: the laser-plane point of image row l and column
// c, or (0, 0, 0) outside the calibrated field (l from 0 to 480, c rounding
// to 0 to 640). It is the truth the simulated unit renders with.
CQV_Point DemoCameraPoint(double l, double c);
