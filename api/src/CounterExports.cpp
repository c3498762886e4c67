// The exports of the counter presets.
#include "ExportFrame.h"

extern "C" {

// Both pass the six values straight to the application and answer 1 on success, 0 on failure or
// exception.
QV_API QV_BOOL QV_SetPresetAxis(const double values[6]) {
  return ExportFrame("QV_SetPresetAxis", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.SetPresetAxis(values) ? 1 : 0); });
}

QV_API QV_BOOL QV_GetPresetAxis(double values[6]) {
  return ExportFrame("QV_GetPresetAxis", QV_BOOL{0},
                     [&](CQVToolkitApp& app) { return QV_BOOL(app.GetPresetAxis(values) ? 1 : 0); });
}

}  // extern "C"
