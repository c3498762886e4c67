/* The axis-correction plug-in interface: an optional library of a machine
 * maker, "QVPemAxisCorrection.so" in the core library's folder, that corrects
 * the six axis values of a counter machine before the pose is composed.
 *
 * It exports, with C linkage:
 *   int32_t Begin(void);                  -1: refuse (the core releases it)
 *   void End(void);                       called before the core releases it
 *   void DoCorrection(double* values);    raw counter values -> corrected
 *   void UnDoCorrection(double* values);  corrected -> raw counter values
 * values points to six doubles in the order X, Y, Z, A, B, C, changed in
 * place. The core keeps the plug-in only when all four are exported and
 * Begin does not answer -1. */
#ifndef XELTO_AXIS_CORRECTION_PLUGIN_H
#define XELTO_AXIS_CORRECTION_PLUGIN_H

#include <stdint.h>

#define QV_AXIS_CORRECTION_FILE "QVPemAxisCorrection.so"
#define QV_AXIS_CORRECTION_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*QV_AxisCorrectionBegin)(void);
typedef void (*QV_AxisCorrectionEnd)(void);
typedef void (*QV_AxisCorrectionApply)(double* values);

#ifdef __cplusplus
}
#endif

#endif /* XELTO_AXIS_CORRECTION_PLUGIN_H */
