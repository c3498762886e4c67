/*
 * Demo models: a camera that maps each image pixel linearly onto a rectangle of the z = 0 plane,
 * and kinematics that only translate by the first three counters.
 */
#include "DemoModels.h"

namespace ecusim {

ImageToPlane DemoCamera() {
  return [](double row, double column) {
    if (row < 1.0 || row > kImageRows || column < 0.0 || column >= kImageColumns) return CQV_Point();
    // Row 1 gives x = -40 and the last row gives x = 40.
    const double x = -40.0 + 80.0 * (row - 1.0) / (kImageRows - 1);
    const double y = 80.0 + 80.0 * column / kImageColumns;
    return CQV_Point(x, y, 0.0);
  };
}

CounterKinematics TranslationKinematics() {
  return [](const std::array<double, kCounterCount>& counters) {
    CQV_Matrix pose;
    pose[12] = counters[0];
    pose[13] = counters[1];
    pose[14] = counters[2];
    return pose;
  };
}

}  // namespace ecusim
