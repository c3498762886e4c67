// The homogeneous 4x4 transform: 16 doubles m[0..15] in column-major order,
// element (row r, column c) at m[4c + r]. Columns 0, 1, 2 hold the X, Y, Z
// axes of the frame, column 3 the translation; a point p maps to M * (p, 1).
// The 16 elements in storage order are also the 128-byte pose that hosts,
// arm plug-ins and the server exchange.
//
// Archive form: a 16-bit version word (1), then m[0..15] as doubles. Loading
// a version other than 1 reads nothing further and keeps the matrix.
#pragma once

#include <cstdio>

#include "CQV_MachinePosition.h"
#include "CQV_Vector.h"
#include "Serializable.h"

class CQV_Matrix : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_Matrix)

  CQV_Matrix();  // identity
  explicit CQV_Matrix(const double elements[16]);
  CQV_Matrix(const CQV_Matrix& other);
  // Identity, then the rotation Rz(A) * Rx(B) * Rz(C) (angles in degrees:
  // A about Z, B about the new X, C about the new Z) and the translation (x, y, z).
  CQV_Matrix(double x, double y, double z, double A, double B, double C);
  CQV_Matrix& operator=(const CQV_Matrix& other);
  ~CQV_Matrix() override;

  void Serialize(platform::Archive& archive) override;

  double& operator[](int index) { return m[index]; }
  double operator[](int index) const { return m[index]; }
  const double* GetElements() const { return m; }

  void SetIdentity();
  bool IsIdentity() const;  // exact comparison of all 16 elements

  CQV_Matrix operator*(const CQV_Matrix& other) const;  // this * other
  CQV_Matrix& operator*=(const CQV_Matrix& other);      // this = this * other
  CQV_Point operator*(const CQV_Point& point) const;    // M * (p, 1)
  // The same product applied in place to 32-bit floats, computed in doubles.
  void TransformFloats(float xyz[3]) const;

  CQV_Vector GetTranslation() const;
  // True when each element of rows 0 to 2 differs by at most EpsilonCoincidence().
  bool IsEqual(const CQV_Matrix& other) const;

  // The rigid inverse: the adjugate of the 3x3 block (its transpose for a
  // rotation, not divided by the determinant) and the translation moved
  // through it. GetRigidInverse leaves out's bottom row as it was.
  void GetRigidInverse(CQV_Matrix& out) const;
  // Replaces the matrix by its rigid inverse; does nothing when the
  // determinant is null (IsNull).
  void InvertRigid();
  // Gaussian elimination with exchanges at null pivots (IsNull).
  double Determinant() const;

  // Sets the 3x3 block to Rz(C) * Ry(B) * Rx(A); translation and bottom row
  // unchanged.
  void SetRotationXYZ(double A, double B, double C, bool inDegrees);
  // The inverse of the angle constructor: translation and Z-X-Z angles in
  // degrees, A and C in (-180, 180], B in [0, 180]. Where B is 0 or 180 the
  // two Z rotations share one axis and the whole rotation goes to C (A = 0).
  // m[10] is clamped into [-1, 1] first, and the clamped value is kept.
  // A block that is no rotation prints "Matrix to Euler Conversion error".
  void GetEulerZXZ(CQV_MachinePosition& out);
  // True when the 3x3 block matches Rz(a1) * Rx(a2) * Rz(a3) (radians) term
  // by term within 0.001.
  bool IsEulerZXZ(double a1, double a2, double a3) const;

  // Sets the three axes to an orthonormal frame whose Z axis is the
  // direction; translation and bottom row unchanged. False for a null direction.
  bool SetFromAxis(const CQV_Point& direction);
  // New axes X' = Y, Y' = -X, Z' = Y x X; translation unchanged.
  void ReorientAxes();
  // Exchanges axes i and j (rows 0 to 2 of columns i and j, 0 to 3).
  void SwapAxes(int i, int j);
  // |X x X'| + |Y x Y'| + |Z x Z'| + |T' - T|.
  double GetDistance(const CQV_Matrix& other) const;

  // Prints the 4 rows with "%3.5e    " per element, to the file or to
  // standard output when none is given.
  void Print(std::FILE* file = nullptr) const;

 protected:
  double m[16];
};
