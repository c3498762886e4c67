// The exports of the high-level mode.
#include "ExportFrame.h"

extern "C" {

// Unlike QV_InitXELTO, this passes the reserved argument on to the application. The application's
// bool answer is folded to exactly 1 or 0 for C callers.
QV_API QV_BOOL QVHL_InitializeXeltoToolkit(QV_HWND hostWindow, uint32_t reserved, QV_HWND highLevelWindow) {
  return ExportFrame("QVHL_InitializeXeltoToolkit", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.InitializeXeltoToolkit(hostWindow, reserved, highLevelWindow) ? 1 : 0);
  });
}

QV_API void QVHL_VideoSetup(void) {
  ExportFrameVoid("QVHL_VideoSetup", [](CQVToolkitApp& app) { app.HighLevelVideoSetup(); });
}

QV_API void QVHL_Positioning(void) {
  ExportFrameVoid("QVHL_Positioning", [](CQVToolkitApp& app) { app.HighLevelPositioning(); });
}

// The callback pointer is handed on unchanged; the high-level scan tests expect it to be called at
// most once per session.
QV_API void QVHL_Scan(QVHL_SCAN_FINISHED_CALLBACK callback) {
  ExportFrameVoid("QVHL_Scan", [&](CQVToolkitApp& app) { app.HighLevelScan(callback); });
}

// reinitialise stays an int32_t here and is not reduced to 0 or 1.
QV_API void QVHL_Options(int32_t reinitialise) {
  ExportFrameVoid("QVHL_Options", [&](CQVToolkitApp& app) { app.HighLevelOptions(reinitialise); });
}

}  // extern "C"
