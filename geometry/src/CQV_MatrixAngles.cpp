// Rotations of CQV_Matrix given by three angles, and the Z-X-Z decomposition.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CQV_Matrix.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegree = 0.017453292519943295;
// Below this sine of B the two Z rotations share one axis.
constexpr double kGimbalSine = 1e-6;
constexpr double kEulerCheck = 0.001;

}  // namespace

CQV_Matrix::CQV_Matrix(double x, double y, double z, double A, double B, double C) {
  SetIdentity();
  const double a = A * kPi / 180.0;
  const double b = B * kPi / 180.0;
  const double c = C * kPi / 180.0;
  const double cA = std::cos(a), sA = std::sin(a);
  const double cB = std::cos(b), sB = std::sin(b);
  const double cC = std::cos(c), sC = std::sin(c);
  m[0] = cC * cA - cB * sA * sC;
  m[1] = sC * cB * cA + sA * cC;
  m[2] = sC * sB;
  m[4] = -cA * sC - cB * sA * cC;
  m[5] = cC * cB * cA - sA * sC;
  m[6] = cC * sB;
  m[8] = sA * sB;
  m[9] = -cA * sB;
  m[10] = cB;
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void CQV_Matrix::SetRotationXYZ(double A, double B, double C, bool inDegrees) {
  if (inDegrees) {
    A *= kDegree;
    B *= kDegree;
    C *= kDegree;
  }
  const double cA = std::cos(A), sA = std::sin(A);
  const double cB = std::cos(B), sB = std::sin(B);
  const double cC = std::cos(C), sC = std::sin(C);
  m[0] = cC * cB;
  m[1] = sC * cB;
  m[2] = -sB;
  m[4] = cC * sB * sA - sC * cA;
  m[5] = sC * sB * sA + cC * cA;
  m[6] = cB * sA;
  m[8] = cC * sB * cA + sC * sA;
  m[9] = sC * sB * cA - cC * sA;
  m[10] = cB * cA;
}

bool CQV_Matrix::IsEulerZXZ(double a1, double a2, double a3) const {
  const double c1 = std::cos(a1), s1 = std::sin(a1);
  const double c2 = std::cos(a2), s2 = std::sin(a2);
  const double c3 = std::cos(a3), s3 = std::sin(a3);
  const double expected[][2] = {
      {m[0], c3 * c1 - s3 * c2 * s1}, {m[4], -s3 * c1 - c3 * c2 * s1}, {m[9], -c1 * s2},
      {m[8], s1 * s2},                {m[1], c1 * c2 * s3 + s1 * c3},  {m[2], s2 * s3},
      {m[5], c3 * c1 * c2 - s1 * s3}, {m[6], c3 * s2},                 {m[10], c2},
  };
  for (const auto& term : expected) {
    if (!(std::fabs(term[0] - term[1]) < kEulerCheck)) return false;
  }
  return true;
}

void CQV_Matrix::GetEulerZXZ(CQV_MachinePosition& out) {
  // With R = Rz(A) Rx(B) Rz(C): m10 = cos B, (m8, m9) = sin B (sin A, -cos A),
  // (m2, m6) = sin B (sin C, cos C).
  m[10] = std::clamp(m[10], -1.0, 1.0);
  const double B = std::acos(m[10]);
  double A = 0.0;
  double C = 0.0;
  if (std::fabs(std::sin(B)) < kGimbalSine) {
    // B = 0: (m0, m1) = (cos(A + C), sin(A + C)); B = 180: (cos(C - A), -sin(C - A)).
    C = m[10] > 0.0 ? std::atan2(m[1], m[0]) : std::atan2(-m[1], m[0]);
  } else {
    A = std::atan2(m[8], -m[9]);
    C = std::atan2(m[2], m[6]);
  }
  if (!IsEulerZXZ(A, B, C)) std::fputs("Matrix to Euler Conversion error\n", stdout);
  out = {m[12], m[13], m[14], A * 180.0 / kPi, B * 180.0 / kPi, C * 180.0 / kPi};
}
