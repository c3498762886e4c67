// Test builds of the axis-correction plug-in, each installed as
// QVPemAxisCorrection.so in a folder of its own:
//   AXIS_CORRECTION_OFFSET      a plug-in the core keeps
//   AXIS_CORRECTION_REFUSING    Begin answers -1
//   AXIS_CORRECTION_INCOMPLETE  UnDoCorrection is missing
// DoCorrection adds (1, 2, 3) to X, Y, Z and UnDoCorrection takes it off, so
// a kept plug-in shows in every pose. Each call is reported as a line on the
// file descriptor named by XELTO_AXIS_CORRECTION_FD.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "AxisCorrectionPlugin.h"

namespace {

constexpr double kOffset[3] = {1.0, 2.0, 3.0};

void Report(const char* call) {
  if (const char* fd = std::getenv("XELTO_AXIS_CORRECTION_FD")) {
    (void)::write(std::atoi(fd), call, std::strlen(call));
  }
}

}  // namespace

extern "C" {

QV_AXIS_CORRECTION_EXPORT int32_t Begin(void) {
  Report("begin\n");
#ifdef AXIS_CORRECTION_REFUSING
  return -1;
#else
  return 0;
#endif
}

QV_AXIS_CORRECTION_EXPORT void End(void) { Report("end\n"); }

QV_AXIS_CORRECTION_EXPORT void DoCorrection(double* values) {
  Report("do\n");
  for (int i = 0; i < 3; ++i) values[i] += kOffset[i];
}

#ifndef AXIS_CORRECTION_INCOMPLETE
QV_AXIS_CORRECTION_EXPORT void UnDoCorrection(double* values) {
  Report("undo\n");
  for (int i = 0; i < 3; ++i) values[i] -= kOffset[i];
}
#endif

}  // extern "C"
