// The exports of the sphere calibration and the positioning toolpaths.
#include "ExportFrame.h"

extern "C" {

// centre and mounting reach the application as pointers to 3 and 16 doubles. orientation is folded
// to bool, while capSide and diameter pass as given.
QV_API QV_BOOL QV_SphereCalibration(const QV_LINE_NODE* lines, double centre[3], double* residual,
                                    double mounting[16], QV_BOOL orientation, int32_t capSide, double diameter) {
  return ExportFrame("QV_SphereCalibration", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.SphereCalibration(lines, centre, residual, mounting, orientation != 0, capSide, diameter) ? 1
                                                                                                               : 0);
  });
}

// rowCount and rows are out-pointers forwarded unchanged, and diameter is not checked here.
QV_API QV_BOOL QV_GetPositioningToolpath(double diameter, int32_t* rowCount, double* rows) {
  return ExportFrame("QV_GetPositioningToolpath", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.GetPositioningToolpath(diameter, rowCount, rows) ? 1 : 0);
  });
}

}  // extern "C"
