// The models the simulator uses when it is given none: a camera whose laser
// plane is the scanner frame's XY plane, and a machine whose first three
// counters translate the scanner along X, Y and Z.
#pragma once

#include "LineRenderer.h"

namespace ecusim {

// Row number r (1 to 480) runs across the line, X from -40 to 40 mm; column c
// (0 to 640) runs in depth, Y from 80 to 160 mm; Z is 0. Columns outside
// [0, 640) and rows outside [1, 480] are outside the field.
ImageToPlane DemoCamera();

// The pose is the translation by counters 1, 2 and 3 (X, Y, Z); the other
// counters are ignored.
CounterKinematics TranslationKinematics();

}  // namespace ecusim
