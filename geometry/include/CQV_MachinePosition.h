// A machine or arm position: translation X, Y, Z and angles A, B, C. It is
// also the record in which CQV_Matrix gives its Euler decomposition.
#pragma once

struct CQV_MachinePosition {
  double X;
  double Y;
  double Z;
  double A;
  double B;
  double C;
};

static_assert(sizeof(CQV_MachinePosition) == 48, "six doubles, no padding");
