// The exports of the scanning window.
#include "ExportFrame.h"

extern "C" {

// Unlike the positioning exports, visible stays an int32_t and is not folded to a bool before the
// call.
QV_API QV_BOOL QV_OpenScanWindowExt(const CQVToolkitIndex* indexes, uint8_t count, int32_t visible, QV_HWND* window) {
  return ExportFrame("QV_OpenScanWindowExt", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.OpenScanWindowExt(indexes, count, visible, window) ? 1 : 0);
  });
}

QV_API QV_BOOL QV_OpenScanWindow(const QV_INDEX* indexes, uint8_t count, int32_t visible, QV_HWND* window) {
  return ExportFrame("QV_OpenScanWindow", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.OpenScanWindow(indexes, count, visible, window) ? 1 : 0);
  });
}

// With no scanning window open, the acquisition tests expect 0 back, with pointCount, points and
// matrix left as they were and the last error still none.
QV_API QV_BOOL QV_GetLaserLine(int32_t stripe, int32_t* pointCount, double* points, double matrix[16]) {
  return ExportFrame("QV_GetLaserLine", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.GetLaserLine(stripe, pointCount, points, matrix) ? 1 : 0);
  });
}

}  // extern "C"
