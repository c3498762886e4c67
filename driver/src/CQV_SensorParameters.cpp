/*
 * Builds the sensor parameter record from the current calibration and keeps it with the
 * calibration name it came from. Fill compares that name on every call and reads the calibration
 * again only when the name changed or after Reset.
 */
#include "CQV_SensorParameters.h"

#include "CQV_CurrentCalibration.h"
#include "DriverSettings.h"
#include "EcuTrace.h"
#include "SensorModel.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

bool CQV_SensorParameters::Fill(QV_SENSOR_PARAMETERS& out) {
  const std::wstring name = GetCurrentCalibrationName();
  if (m_filled && name == m_name) {
    out = m_record;
    return true;
  }
  CQV_CalibQD* calibration = m_calibrations.Read();
  // The cache changes only on success, so a failed read leaves the previous record and name in
  // place.
  if (calibration == nullptr) return false;
  const std::optional<SensorModel> model = FindSensorModel(calibration->GetModelName());
  if (!model) {
    EcuTrace(L"CQV_Ecu::GetSensorParameters : le type de capteur retourné par CalibQD::Read est inconnu (%s)\n",
             calibration->GetModelName());
    return false;
  }
  QV_SENSOR_PARAMETERS record{};
  std::string modelText = platform::WideToCp1252(calibration->GetModelName());
  // The text is cut to one byte less than the field, so the zeroed record always ends it with a
  // NUL.
  modelText.resize(std::min(modelText.size(), sizeof record.szModel - 1));
  std::memcpy(record.szModel, modelText.data(), modelText.size());
  record.modelFlag = model->modelFlag;
  record.firstRow = calibration->GetFirstRow();
  record.lastRow = calibration->GetLastRow();
  record.firstColumn = calibration->GetFirstColumn();
  record.lastColumn = calibration->GetLastColumn();
  m_name = name;
  m_record = record;
  m_filled = true;
  out = m_record;
  return true;
}

void CQV_SensorParameters::Reset() {
  m_filled = false;
  m_name.clear();
  m_record = QV_SENSOR_PARAMETERS{};
}
