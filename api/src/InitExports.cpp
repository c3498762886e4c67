// The exports of the initialisation and shutdown of the core.
#include "ExportFrame.h"

extern "C" {

// The reserved argument is left unnamed and never reaches the application; language, which follows
// it, is passed right after callback.
QV_API QV_BOOL QV_InitXELTO(QV_HWND hostWindow, int32_t machineType, const char* calibrationName, char* version,
                            QV_CLIENT_CALLBACK callback, uint32_t /*reserved*/, const char* language) {
  return ExportFrame("QV_InitXELTO", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.InitXELTO(hostWindow, machineType, calibrationName, version, callback, language) ? 1 : 0);
  });
}

// sensorStateWhenClose goes through as a QV_BOOL, without the != 0 folding the other flags get.
QV_API void QV_EndXELTO(QV_BOOL sensorStateWhenClose) {
  ExportFrameVoid("QV_EndXELTO", [&](CQVToolkitApp& app) { app.EndXELTO(sensorStateWhenClose); });
}

// The description pointer is passed on as given, and the core's bool answer becomes 1 or 0.
QV_API QV_BOOL QV_InitMachine(const QV_COUNTER_DESCRIPTION* description) {
  return ExportFrame("QV_InitMachine", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.InitMachine(description) ? 1 : 0); });
}

QV_API QV_BOOL QV_SetApplicationHwnd(QV_HWND window) {
  return ExportFrame("QV_SetApplicationHwnd", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetApplicationHwnd(window) ? 1 : 0); });
}

}  // extern "C"
