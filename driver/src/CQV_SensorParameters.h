// The sensor parameter record (QV_SENSOR_PARAMETERS, 120 bytes) of the
// current calibration, cached with the calibration name it was made from, so
// that asking again for the same calibration reads no file.
#pragma once

#include "XeltoCoreTypes.h"

#include <string>

class CQV_CurrentCalibration;

class CQV_SensorParameters {
 public:
  // The calibration comes from `calibrations` (shared with the other steps
  // of a sensor start).
  explicit CQV_SensorParameters(CQV_CurrentCalibration& calibrations) : m_calibrations(calibrations) {}

  // Fills the record of the current calibration (CurrentMire) into out:
  // from the cache when it was made from the same name, else from the
  // calibration. False, out untouched, when the file does not load or its
  // model is unknown.
  bool Fill(QV_SENSOR_PARAMETERS& out);
  // Forgets the cached record.
  void Reset();

 private:
  CQV_CurrentCalibration& m_calibrations;
  bool m_filled = false;
  std::wstring m_name;
  QV_SENSOR_PARAMETERS m_record{};
};
