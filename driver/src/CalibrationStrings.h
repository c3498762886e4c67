// The driver's texts of calibration selection and storage, in its string
// table (English, French, German and Japanese under the same ids).
#pragma once

// "File %s can not be read.\nCheck your data with the setup utility and retry."
constexpr unsigned IDS_TARGET_NOT_READ = 615;
// "No calibration found. Please calibrate scanner %s before running the
// digitization process."
constexpr unsigned IDS_TARGET_NOT_CALIBRATED = 706;
// "No calibration found. Please define the calibration with the Setup Program."
constexpr unsigned IDS_NO_CURRENT_TARGET = 707;
// "No calibration file is defined. Please choose a calibration (Setup
// <backslash> Select Calibration)."
constexpr unsigned IDS_NO_CALIBRATION_FILE = 32845;
// The selection window (dialog 235): its caption and buttons.
constexpr unsigned IDS_SELECT_CALIBRATION_TITLE = 2350;
constexpr unsigned IDS_SELECT_CALIBRATION_OK = 2351;
constexpr unsigned IDS_SELECT_CALIBRATION_CANCEL = 2352;

// Registers the texts (once; later calls do nothing).
void RegisterCalibrationStrings();
