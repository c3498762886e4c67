// The exports of the video settings, the scanner's features and its windows.
#include "ExportFrame.h"
#include "NamedSettings.h"

extern "C" {

// mode is passed as an int32_t with no check here. window is the caller's out-pointer, forwarded
// unchanged.
QV_API QV_BOOL QV_OpenVideoSettingWindow(int32_t mode, QV_HWND* window) {
  return ExportFrame("QV_OpenVideoSettingWindow", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.OpenVideoSettingWindow(mode, window) ? 1 : 0); });
}

QV_API QV_BOOL QV_CloseVideoSettingWindow(void) {
  return ExportFrame("QV_CloseVideoSettingWindow", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    // && binds tighter than ?: and short-circuits. Without a driver, CloseVideoSettingWindow is
    // never called and the result is 0.
    return QV_BOOL(app.HasDriver() && app.CloseVideoSettingWindow() ? 1 : 0);
  });
}

QV_API QV_BOOL QV_IsVideoSettingWindowOpened(void) {
  return ExportFrame("QV_IsVideoSettingWindowOpened", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.IsVideoSettingWindowOpened() ? 1 : 0); });
}

// Lock and unlock are separate exports; nothing in this layer counts or pairs them.
QV_API QV_BOOL QV_LockVideoSetting(void) {
  return ExportFrame("QV_LockVideoSetting", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.LockVideoSetting() ? 1 : 0); });
}

QV_API QV_BOOL QV_UnlockVideoSetting(void) {
  return ExportFrame("QV_UnlockVideoSetting", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.UnlockVideoSetting() ? 1 : 0); });
}

// No result is returned, so a failure cannot show in the return value. count and names go through
// unchanged.
QV_API void QV_GetVideoSettingRecorded(uint8_t* count, char** names) {
  ExportFrameVoid("QV_GetVideoSettingRecorded", [&](CQVToolkitApp& app) { app.GetVideoSettingRecorded(count, names); });
}

QV_API QV_BOOL QV_SetVideoSettingByName(const char* name) {
  return ExportFrame("QV_SetVideoSettingByName", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetVideoSettingByName(name) ? 1 : 0); });
}

// Each setting is a uint8_t, so values above 255 cannot be passed; no range check is made in this
// layer.
QV_API QV_BOOL QV_SetVideoSettings(uint8_t lut, uint8_t integrationTime, uint8_t laserPower) {
  return ExportFrame("QV_SetVideoSettings", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.SetVideoSettings(lut, integrationTime, laserPower) ? 1 : 0);
  });
}

// The four out-pointers, name included, are forwarded unchanged, and none is checked for null
// here.
QV_API QV_BOOL QV_GetVideoSettings(uint8_t* lut, uint8_t* integrationTime, uint8_t* laserPower, char* name) {
  return ExportFrame("QV_GetVideoSettings", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.GetVideoSettings(lut, integrationTime, laserPower, name) ? 1 : 0);
  });
}

// filter goes in as an int32_t, while QV_GetHardwareFilter returns a uint8_t.
QV_API QV_BOOL QV_SetHardwareFilter(int32_t filter) {
  return ExportFrame("QV_SetHardwareFilter", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetHardwareFilter(filter) ? 1 : 0); });
}

// value is forwarded as a whole int32_t, not folded to 0 or 1 like the QV_BOOL flags of other
// exports.
QV_API QV_BOOL QV_SetBlueLED(int32_t value) {
  return ExportFrame("QV_SetBlueLED", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetBlueLED(value) ? 1 : 0); });
}

// Same as QV_SetBlueLED: value is passed through whole.
QV_API QV_BOOL QV_SetLaserPermanent(int32_t value) {
  return ExportFrame("QV_SetLaserPermanent", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetLaserPermanent(value) ? 1 : 0); });
}

// duration is forwarded unchanged, with no unit or range imposed here.
QV_API QV_BOOL QV_SetExternalTriggerDuration(int32_t duration) {
  return ExportFrame("QV_SetExternalTriggerDuration", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetExternalTriggerDuration(duration) ? 1 : 0); });
}

QV_API QV_BOOL QV_GetSensorType(uint8_t* type) {
  return ExportFrame("QV_GetSensorType", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.GetSensorType(type) ? 1 : 0); });
}

QV_API QV_BOOL QV_SetSensorState(int32_t state) {
  return ExportFrame("QV_SetSensorState", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetSensorState(state) ? 1 : 0); });
}

QV_API QV_BOOL QV_OpenScannerPropertiesWindow(QV_HWND parent) {
  return ExportFrame("QV_OpenScannerPropertiesWindow", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.OpenScannerPropertiesWindow(parent) ? 1 : 0); });
}

QV_API QV_BOOL QV_SetOutput(int32_t value) {
  return ExportFrame("QV_SetOutput", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetOutput(value) ? 1 : 0); });
}

// input is the caller's out-pointer and is not checked for null here.
QV_API QV_BOOL QV_GetInput(uint8_t* input) {
  return ExportFrame("QV_GetInput", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.GetInput(input) ? 1 : 0); });
}

QV_API QV_BOOL QV_OpenDrawingParametersWindow(void) {
  return ExportFrame("QV_OpenDrawingParametersWindow", QV_BOOL{0},
                     [](CQVToolkitApp& app) { return QV_BOOL(app.OpenDrawingParametersWindow() ? 1 : 0); });
}

// The lambda ignores the application and reads GetHardwareFilter, a free function outside
// CQVToolkitApp. The cast keeps only its value modulo 256. QV_HARDWARE_FILTER_DEFAULT is the
// uint8_t given to ExportFrame alongside the call.
QV_API uint8_t QV_GetHardwareFilter(void) {
  return ExportFrame("QV_GetHardwareFilter", uint8_t{QV_HARDWARE_FILTER_DEFAULT},
                     [](CQVToolkitApp&) { return static_cast<uint8_t>(GetHardwareFilter()); });
}

}  // extern "C"
