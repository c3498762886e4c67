// The files of the calibration folder (<HardWarePath>/CALIBRATION) whose
// names match a file-search pattern, as the selection window and the
// calibration list show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The calibration folder's file names (regular files only) that match the
// pattern ('*' any run of characters, letter case ignored), sorted by their
// bytes; none when the folder cannot be read.
std::vector<std::wstring> ListCalibrationFiles(std::wstring_view pattern);

// Whether a name matches a pattern of literal characters and '*', without
// regard to case.
bool MatchesFilePattern(std::wstring_view name, std::wstring_view pattern);
