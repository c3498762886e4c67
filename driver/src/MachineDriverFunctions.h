// The CN_ functions of the driver interface over the application object: each
// finds the command "ScannerDriver" in the driver's command manager and
// answers false (or null) when there is none.
#pragma once

#include "CounterMachineRecord.h"
#include "ScannerDriver.h"

#include <cstdint>

class CQVTDVApp;

namespace machinedriver {

// Runs the command line "ScannerDriver", then the command's Initialise.
bool Initialise(CQVTDVApp& app, const CounterMachineRecord* record, QV_PRESET_FUNCTION preset);
bool SetMode(CQVTDVApp& app, std::int32_t motorMode);
bool SetSpeed(CQVTDVApp& app, std::int32_t axis, double speed);
bool Move(CQVTDVApp& app, const double* targets, std::int32_t moveFlag);
// True when the command exists.
bool HasPosition(CQVTDVApp& app);
const double* CurrentPosition(CQVTDVApp& app);
bool Reference(CQVTDVApp& app);

}  // namespace machinedriver
