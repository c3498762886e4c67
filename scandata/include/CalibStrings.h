// Texts of the calibration reader's message boxes, registered in the string
// table of the deliverable that carries the calibration classes (English,
// French, German and Japanese).
#pragma once

// "File %s is not valid." (the file's path).
constexpr unsigned IDS_CALIB_FILE_NOT_VALID = 13;
// The unknown-sensor text: string 4 in the scanner driver, 651 in the core.
#ifdef XELTO_DRIVER_BUILD
constexpr unsigned IDS_CALIB_UNKNOWN_SENSOR = 4;
#else
constexpr unsigned IDS_CALIB_UNKNOWN_SENSOR = 651;
#endif

// Registers the texts above once per process; later calls do nothing.
void RegisterCalibStrings();
