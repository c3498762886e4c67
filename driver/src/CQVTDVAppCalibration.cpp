// Answers that depend on the current calibration: the stripe width, whether
// the calibration is done, and the sensor parameters.
#include "CQVTDVApp.h"

#include "CQV_CalibQD.h"
#include "DriverSettings.h"
#include "EcuTrace.h"
#include "NamedSettings.h"
#include "SensorModel.h"

double CQVTDVApp::GetWidthStripe() {
  if (DriverSettingsRecord()->CalibrationMethod != 1) {
    // Calibration targets are not supported by this driver yet: no width.
    EcuTrace(L"CQVTDVApp::GetWidthStripe : mire de calibration non prise en charge\n");
    return 0.0;
  }
  CQV_CalibQD calibration;
  if (!calibration.Read(GetCurrentCalibrationName(), false)) return 0.0;
  const std::optional<SensorModel> model = FindSensorModel(calibration.GetModelName());
  return model ? model->stripeWidth : 0.0;
}

bool CQVTDVApp::CalibrationIsDone() {
  if (GetCalibrationMethod() == 1) return true;
  EcuTrace(L"CQVTDVApp::CalibrationIsDone : mire de calibration non prise en charge\n");
  return false;
}

bool CQVTDVApp::GetSensorParameters(QV_SENSOR_PARAMETERS* parameters) {
  if (parameters == nullptr || !m_pEcu) return false;
  return m_SensorParameters.Fill(*parameters);
}
