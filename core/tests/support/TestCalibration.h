// Loads the test calibration of AcquisitionTestSupport.h into the process's
// scanner calibration (for programs that link the core's classes).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "AcquisitionTestSupport.h"
#include "CQV_CalibQD.h"
#include "Text.h"

namespace acqtest {

// Loads the test calibration into the process's calibration, through a
// scratch file; false when it does not load.
inline bool LoadTestCalibration() {
  const auto path = std::filesystem::temp_directory_path() / ("xelto_acq_" + std::to_string(::getpid())) / "test.cal";
  WriteBytes(path, TestCalibrationBytes());
  const bool loaded = GlobalCalibQD().Read(platform::Utf8ToWide(path.string()), false);
  std::filesystem::remove_all(path.parent_path());
  return loaded;
}

}  // namespace acqtest
