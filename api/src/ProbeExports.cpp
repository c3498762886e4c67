// The exports of the touch-probe calibration and the calibration list.
#include "ExportFrame.h"

extern "C" {

// visible is folded to a bool. The probes array of count entries (at most 255, count being a
// uint8_t) and the window out-pointer are passed as given.
QV_API QV_BOOL QV_ProbeOpenCalibrationWindow(const QV_PROBE* probes, uint8_t count, QV_BOOL visible,
                                             double sphereDiameter, QV_HWND* window) {
  return ExportFrame("QV_ProbeOpenCalibrationWindow", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.ProbeOpenCalibrationWindow(probes, count, visible != 0, sphereDiameter, window) ? 1 : 0);
  });
}

// type is forwarded as a uint8_t with no range check in this layer.
QV_API QV_BOOL QV_ProbeCalibrationBegin(uint8_t type) {
  return ExportFrame("QV_ProbeCalibrationBegin", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.ProbeCalibrationBegin(type) ? 1 : 0); });
}

QV_API QV_BOOL QV_ProbeCalibrationEnd(void) {
  return ExportFrame("QV_ProbeCalibrationEnd", QV_BOOL{0},
                     [](CQVToolkitApp& app) { return QV_BOOL(app.ProbeCalibrationEnd() ? 1 : 0); });
}

// pose reaches the application as a pointer to 16 doubles, since the [16] is not enforced by C.
// sound is true for any nonzero value.
QV_API QV_BOOL QV_ProbeAddPosition(const double pose[16], int32_t sound) {
  return ExportFrame("QV_ProbeAddPosition", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.ProbeAddPosition(pose, sound != 0) ? 1 : 0); });
}

// Uses the same sound folding as QV_ProbeAddPosition; nothing else is passed.
QV_API QV_BOOL QV_ProbeDelLastPosition(int32_t sound) {
  return ExportFrame("QV_ProbeDelLastPosition", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.ProbeDelLastPosition(sound != 0) ? 1 : 0); });
}

// index is not checked here; it goes to the application as given.
QV_API QV_BOOL QV_ProbeGetCalibration(uint8_t index, QV_PROBE* probe) {
  return ExportFrame("QV_ProbeGetCalibration", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.ProbeGetCalibration(index, probe) ? 1 : 0); });
}

QV_API QV_BOOL QV_GetCalibrationFileList(QV_CALIBRATION_LIST* list) {
  return ExportFrame("QV_GetCalibrationFileList", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.GetCalibrationFileList(list) ? 1 : 0); });
}

}  // extern "C"
