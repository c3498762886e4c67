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

// Loads the bytes of a calibration file into the process's calibration,
// through a scratch file; false when they do not load.
inline bool LoadCalibration(const std::vector<std::uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() / ("xelto_acq_" + std::to_string(::getpid())) / "test.cal";
  WriteBytes(path, bytes);
  const bool loaded = GlobalCalibQD().Read(platform::Utf8ToWide(path.string()), false);
  std::filesystem::remove_all(path.parent_path());
  return loaded;
}

// Loads the test calibration into the process's calibration.
inline bool LoadTestCalibration() { return LoadCalibration(TestCalibrationBytes()); }

}  // namespace acqtest
