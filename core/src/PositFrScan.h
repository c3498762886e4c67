// The in-memory raw scan "PositFr" that the positioning and scan commands keep
// for the lines they draw: a HOV file object that is never written, with a
// copy of the core's scanner calibration and the display record of the
// settings.
#pragma once

#include <memory>

class CQV_HOVFile;

// A new "PositFr" object: the core's calibration, and the display record
// reset and filled from the settings record's smoothing values.
std::unique_ptr<CQV_HOVFile> MakePositFrScan();
