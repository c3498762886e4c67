// The exports of the positioning window.
#include "ExportFrame.h"

extern "C" {

// Takes CQVToolkitIndex entries where QV_OpenPositioningWindow takes QV_INDEX ones. count is a
// uint8_t, so at most 255 entries can be described.
QV_API QV_BOOL QV_OpenPositioningWindowExt(QV_HWND parent, uint8_t scanMethod, const CQVToolkitIndex* indexes,
                                           uint8_t count, QV_BOOL visible, QV_HWND* window, uint8_t frequency,
                                           double sphereDiameter, QV_BOOL allowAddDelIndex,
                                           QV_BOOL displayOnOffButtons, QV_BOOL automatic, uint8_t supportDirection) {
  return ExportFrame("QV_OpenPositioningWindowExt", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    // Each QV_BOOL flag is compared with 0, so any nonzero value from C counts as true. window,
    // frequency, sphereDiameter and supportDirection go through unchanged.
    return QV_BOOL(app.OpenPositioningWindowExt(parent, scanMethod, indexes, count, visible != 0, window, frequency,
                                                sphereDiameter, allowAddDelIndex != 0, displayOnOffButtons != 0,
                                                automatic != 0, supportDirection)
                       ? 1
                       : 0);
  });
}

// Same forwarding as the Ext variant, flag by flag, but for an array of QV_INDEX.
QV_API QV_BOOL QV_OpenPositioningWindow(QV_HWND parent, uint8_t scanMethod, const QV_INDEX* indexes, uint8_t count,
                                        QV_BOOL visible, QV_HWND* window, uint8_t frequency, double sphereDiameter,
                                        QV_BOOL allowAddDelIndex, QV_BOOL displayOnOffButtons, QV_BOOL automatic,
                                        uint8_t supportDirection) {
  return ExportFrame("QV_OpenPositioningWindow", QV_BOOL{0}, [&](CQVToolkitApp& app) {
    return QV_BOOL(app.OpenPositioningWindow(parent, scanMethod, indexes, count, visible != 0, window, frequency,
                                             sphereDiameter, allowAddDelIndex != 0, displayOnOffButtons != 0,
                                             automatic != 0, supportDirection)
                       ? 1
                       : 0);
  });
}

// The high-level positioning tests use this to tell whether QVHL_Positioning opened its window and
// whether Escape closed it again.
QV_API QV_BOOL QV_IsPositioningWindowOpened(void) {
  return ExportFrame("QV_IsPositioningWindowOpened", QV_BOOL{0},
                     [](CQVToolkitApp& app) { return QV_BOOL(app.IsPositioningWindowOpened() ? 1 : 0); });
}

QV_API QV_BOOL QV_StartScannerAcquisitionInPositioning(void) {
  return ExportFrame("QV_StartScannerAcquisitionInPositioning", QV_BOOL{0}, [](CQVToolkitApp& app) {
    return QV_BOOL(app.StartScannerAcquisitionInPositioning() ? 1 : 0);
  });
}

// Returns nothing, so ExportFrameVoid is used and no value of a result type is given.
QV_API void QV_StopScan(void) {
  ExportFrameVoid("QV_StopScan", [](CQVToolkitApp& app) { app.StopScan(); });
}

}  // extern "C"
