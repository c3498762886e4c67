// The exports of the acquisition engine.
#include "CQVAcquisitionEngine.h"
#include "ExportFrame.h"
#include "LastError.h"

extern "C" {

// The lambda turns the application's bool into 1 or 0, and QV_BOOL{0} is handed to ExportFrame as
// this export's fallback result.
QV_API QV_BOOL QV_InitAcquisition(uint8_t method, uint8_t frequency, float pitch, const double positioningMatrix[16],
                                  uint32_t decimation) {
  return ExportFrame("QV_InitAcquisition", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.InitAcquisition(method, frequency, pitch, positioningMatrix, decimation) ? 1 : 0);
  });
}

QV_API QV_BOOL QV_BeginAcquisition(void) {
  return ExportFrame("QV_BeginAcquisition", QV_BOOL{0},
                     [](CQVToolkitApp& app) { return QV_BOOL(app.BeginAcquisition() ? 1 : 0); });
}

QV_API QV_BOOL QV_EndAcquisition(void) {
  return ExportFrame("QV_EndAcquisition", QV_BOOL{0},
                     [](CQVToolkitApp& app) { return QV_BOOL(app.EndAcquisition() ? 1 : 0); });
}

QV_API QV_BOOL QV_SetMachinePosition(const double pose[16], const uint8_t* status) {
  return ExportFrame("QV_SetMachinePosition", QV_BOOL{0}, [&](CQVToolkitApp&) {
    // A null pose fails with the invalid-matrix error before any CQV_Matrix is built from it.
    if (pose == nullptr) {
      SetLastErrorCode(QV_ERR_INVALID_POSITIONING_MATRIX);
      return QV_BOOL{0};
    }
    // A null status pointer is read as status 0, so the engine always gets a value.
    return QV_BOOL(AcquisitionEngine().SetMachinePosition(CQV_Matrix(pose), status != nullptr ? *status : 0) ? 1 : 0);
  });
}

QV_API QV_BOOL QV_SetNoMachinePositionAvailable(void) {
  return ExportFrame("QV_SetNoMachinePositionAvailable", QV_BOOL{0},
                     [](CQVToolkitApp&) { return QV_BOOL(AcquisitionEngine().SetNoMachinePositionAvailable() ? 1 : 0); });
}

QV_API int32_t QV_GetXYZLaserLine(int32_t* pointCount, double* points, double pose[16], uint8_t* status) {
  // The integer from the application's GetXYZLaserLine is returned as it is, and -1 is the value
  // handed to ExportFrame as the fallback.
  return ExportFrame("QV_GetXYZLaserLine", int32_t{-1},
                     [&](CQVToolkitApp& app) { return int32_t{app.GetXYZLaserLine(pointCount, points, pose, status)}; });
}

QV_API void QV_SetSphereCenter(double x, double y, double z) {
  // The centre is only stored here; GetXYZLaserLine later passes it to the engine, which adds it
  // to each converted point.
  ExportFrameVoid("QV_SetSphereCenter", [&](CQVToolkitApp& app) { app.m_SphereCenter = CQV_Point(x, y, z); });
}

QV_API void QV_GetCalibrationMatrix(uint8_t index, double matrix[16], double* value1, double* value2, double* value3) {
  // When the index is not in the table, nothing is written to any output.
  ExportFrameVoid("QV_GetCalibrationMatrix",
                  [&](CQVToolkitApp& app) { app.GetCalibrationMatrix(index, matrix, value1, value2, value3); });
}

}  // extern "C"
