// Files the tests write: a scanner calibration built in code.
#pragma once

#include <string>

#include "EcuTestClient.h"

namespace ecusim::test {

// A version-4 calibration whose grid is one projective quadrilateral over
// rows 0 to 480 and columns 0 to 640:
// X = (-40 + 0.167 l) / w, Y = (70 + 0.15 c) / w, w = 1 + 0.0003 c, Z = 0.
Bytes OneQuadCalibration();

// Writes the bytes to a file of the tests' temporary folder; answers its path.
std::string WriteTempFile(const std::string& name, const Bytes& content);
std::string WriteTempFile(const std::string& name, const std::string& text);

}  // namespace ecusim::test
