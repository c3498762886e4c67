// "positionnements.txt": three positions of a point turned by the rotary
// fourth axis, then three turned by the fifth, which calibrate both axes of
// an axis machine when it loads.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "CQV_Axis.h"

using AxisImportPoints = std::array<CQV_Point, 6>;

// The six points of the file's text: exactly six lines of three finite
// numbers separated by white space, and nothing else (blank lines aside).
// None otherwise, with the reason.
std::optional<AxisImportPoints> ParseAxisImport(std::string_view text, std::wstring& reason);

// Calibrates the fourth axis from the first three points and the fifth from
// the last three (CQV_Axis::CalibrateFromPoints takes them negated); the
// fifth frame is then expressed in the fourth's, only when it was just
// computed, so that a failed fit never compounds at the next load. True when
// either axis changed.
bool CalibrateRotaryAxes(CQV_Axis& fourth, CQV_Axis& fifth, const AxisImportPoints& points);
