// The reference sphere of the positioning tests: where it stands in the
// carrier's frame, the scanner's true mounting, the mounting the indexes
// have before a positioning, and the linear calibration through which the
// sphere's lines become the scanner's words (the calibration file
// "linear.cal" of the hardware folder).
#pragma once

#include <filesystem>

#include "AcquisitionTestSupport.h"
#include "CQV_Matrix.h"
#include "SyntheticScannerWords.h"

inline const synthetic::Sphere kSphere{CQV_Point(250.0, -130.0, 40.0), 12.5};
inline const CQV_Matrix kTruth(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
inline const CQV_Matrix kEstimate(15.5, -43.0, 98.0, 38.0, 68.0, -123.0);
inline const synthetic::LinearCalibration kLinearCalibration{-48.0, 0.2, 70.0, 0.1};

// Writes "linear.cal" into the calibration folder of the hardware folder.
inline void WriteLinearCalibration(const std::filesystem::path& hardware) {
  const synthetic::LinearCalibration& c = kLinearCalibration;
  acqtest::WriteBytes(hardware / "Calibration" / "linear.cal",
                      acqtest::CalibrationBytes({c.x0, c.dx, 0.0, c.y0, 0.0, c.dy, 0.0, 0.0}));
}
