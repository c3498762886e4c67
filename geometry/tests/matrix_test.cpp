/*
 * Tests CQV_Matrix, a 4x4 transform of 16 doubles stored column by column with the translation in
 * elements 12 to 14, and CQV_Reference, which adds a name and a text to a matrix. The helper
 * rotations are written out element by element, so products, the XYZ and ZXZ angle forms and the
 * Euler decomposition can be checked against them. Further tests cover exact versus tolerant
 * equality, rigid inversion, determinants, frames built from an axis, axis swaps, printed output
 * and archive layout, including how loading reacts to an unknown version or a truncated buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Archive.h"
#include "CQV_Matrix.h"
#include "CQV_Reference.h"
#include "support/PointLists.h"

namespace {

using geometry_test::kPi;

// Converts degrees to radians for the helpers and for the calls that take radians.
constexpr double kDeg = kPi / 180.0;

// Elementary rotations built from their textbook definitions (truth for the
// angle forms).
CQV_Matrix RotationX(double degrees) {
  const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  // Columns are X (1,0,0), Y (0,c,s) and Z (0,-s,c), so a positive angle turns Y toward Z.
  const double e[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  return CQV_Matrix(e);
}

CQV_Matrix RotationY(double degrees) {
  const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  // Column X is (c,0,-s), so a positive angle turns Z toward X.
  const double e[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
  return CQV_Matrix(e);
}

CQV_Matrix RotationZ(double degrees) {
  const double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  // Column X is (c,s,0): at +90 degrees X maps to Y.
  const double e[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  return CQV_Matrix(e);
}

CQV_Matrix Translation(double x, double y, double z) {
  // The last column holds the offset; the bottom row stays 0 0 0 1.
  const double e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  return CQV_Matrix(e);
}

// Compares all 16 elements, the bottom row included, unlike IsEqual.
void ExpectNearMatrix(const CQV_Matrix& a, const CQV_Matrix& b, double tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// Angle difference folded into (-180, 180].
double AngleGap(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(MatrixTest, IdentityAndEquality) {
  CQV_Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  // IsIdentity is exact, so 1e-12 already breaks it; IsEqual still accepts that but rejects a
  // further 2e-6.
  m[13] += 1e-12;
  EXPECT_FALSE(m.IsIdentity());
  EXPECT_TRUE(m.IsEqual(CQV_Matrix()));
  m[13] += 2e-6;
  EXPECT_FALSE(m.IsEqual(CQV_Matrix()));
  m[15] = 5;  // the bottom row is not compared
  m[13] = 0;
  EXPECT_TRUE(m.IsEqual(CQV_Matrix()));
  m.SetIdentity();
  EXPECT_TRUE(m.IsIdentity());
}

TEST(MatrixTest, ProductsFollowColumnMajorComposition) {
  const CQV_Matrix R = RotationZ(90);
  const CQV_Matrix T = Translation(1, 0, 0);
  // R * T moves the translation through R; T * R does not.
  const CQV_Vector rt = (R * T).GetTranslation();
  const CQV_Vector tr = (T * R).GetTranslation();
  EXPECT_NEAR(rt.x, 0, 1e-15);
  EXPECT_NEAR(rt.y, 1, 1e-15);
  EXPECT_EQ(tr.x, 1);
  EXPECT_EQ(tr.y, 0);

  CQV_Matrix m = R;
  // *= multiplies on the right, matching R * T exactly.
  m *= T;
  ExpectNearMatrix(m, R * T, 0);

  const CQV_Point p = (R * T) * CQV_Point(1, 2, 3);  // first translate, then rotate
  // (1,2,3) + (1,0,0) = (2,2,3), and (x,y) -> (-y,x) gives (-2,2,3).
  EXPECT_NEAR(p.x, -2, 1e-15);
  EXPECT_NEAR(p.y, 2, 1e-15);
  EXPECT_NEAR(p.z, 3, 1e-15);

  float xyz[3] = {1, 2, 3};
  (R * T).TransformFloats(xyz);
  EXPECT_FLOAT_EQ(xyz[0], -2);
  EXPECT_FLOAT_EQ(xyz[1], 2);
  EXPECT_FLOAT_EQ(xyz[2], 3);
}

TEST(MatrixTest, SetRotationXYZIsRzRyRx) {
  const double angles[][3] = {{10, 20, 30}, {-75, 45, 160}, {0, 90, 0}, {180, -30, 270}};
  for (const auto& a : angles) {
    CQV_Matrix m = Translation(4, 5, 6);
    // The rotation block is replaced but the translation (4,5,6) stays, hence the leading
    // Translation in the expectation; true means degrees, false radians.
    m.SetRotationXYZ(a[0], a[1], a[2], true);
    ExpectNearMatrix(m, Translation(4, 5, 6) * RotationZ(a[2]) * RotationY(a[1]) * RotationX(a[0]), 1e-14);
    CQV_Matrix radians;
    radians.SetRotationXYZ(a[0] * kDeg, a[1] * kDeg, a[2] * kDeg, false);
    ExpectNearMatrix(radians, RotationZ(a[2]) * RotationY(a[1]) * RotationX(a[0]), 1e-14);
  }
}

TEST(MatrixTest, AngleConstructorIsRzRxRz) {
  const CQV_Matrix m(1, 2, 3, 30, 40, 50);
  // The six-number constructor is the translation followed by Rz(A)·Rx(B)·Rz(C) in degrees;
  // IsEulerZXZ takes radians and tells 50 from 50.1 degrees.
  ExpectNearMatrix(m, Translation(1, 2, 3) * RotationZ(30) * RotationX(40) * RotationZ(50), 1e-14);
  EXPECT_TRUE(m.IsEulerZXZ(30 * kDeg, 40 * kDeg, 50 * kDeg));
  EXPECT_FALSE(m.IsEulerZXZ(30 * kDeg, 40 * kDeg, 50.1 * kDeg));
}

TEST(MatrixTest, EulerDecompositionRoundTripsOverAGrid) {
  const double bs[] = {0, 1e-5, 0.5, 30, 89.9, 90, 135, 179.5, 180};
  // The grid covers 24 values of A and 15 of C, and nine of B, including both gimbal ends and
  // values just off them.
  for (double A = -165; A <= 180; A += 15) {
    for (double B : bs) {
      for (double C = -170; C <= 180; C += 25) {
        CQV_Matrix m(1, -2, 3, A, B, C);
        CQV_MachinePosition out{};
        testing::internal::CaptureStdout();
        // Output is captured because a failed decomposition prints to stdout, and a valid rotation
        // must print nothing.
        m.GetEulerZXZ(out);
        const std::string printed = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(testing::Message() << "A=" << A << " B=" << B << " C=" << C);
        EXPECT_EQ(printed, "");
        // The translation is copied exactly.
        EXPECT_EQ(out.X, 1);
        EXPECT_EQ(out.Y, -2);
        EXPECT_EQ(out.Z, 3);
        EXPECT_NEAR(out.B, B, 1e-6);
        // The angles rebuild the same rotation; within sin B < 1e-6 of the
        // gimbal positions, B's sine is dropped and the elements move by as much.
        const bool gimbal = std::sin(B * kDeg) < 1e-6;
        ExpectNearMatrix(CQV_Matrix(1, -2, 3, out.A, out.B, out.C), m, gimbal ? 2e-6 : 1e-9);
        // At B exactly 0 or 180, A is pinned to 0 and C carries the combined turn, A + C at 0 and
        // C - A at 180; for 0 < B <= 1e-3 only the rebuilt matrix is checked.
        if (B == 0 || B == 180) {
          EXPECT_EQ(out.A, 0);
          EXPECT_NEAR(AngleGap(out.C, B == 0 ? A + C : C - A), 0, 1e-9);
        } else if (B > 1e-3) {
          EXPECT_NEAR(AngleGap(out.A, A), 0, 1e-9);
          EXPECT_NEAR(AngleGap(out.C, C), 0, 1e-9);
        }
      }
    }
  }
}

TEST(MatrixTest, EulerDecompositionHandCases) {
  CQV_MachinePosition out{};
  CQV_Matrix(1, 2, 3, 30, 40, 50).GetEulerZXZ(out);
  EXPECT_NEAR(out.A, 30, 1e-12);
  EXPECT_NEAR(out.B, 40, 1e-12);
  EXPECT_NEAR(out.C, 50, 1e-12);

  CQV_Matrix(0, 0, 0, 0, 180, 37).GetEulerZXZ(out);
  EXPECT_NEAR(out.A, 0, 1e-12);
  EXPECT_NEAR(out.B, 180, 1e-12);
  EXPECT_NEAR(out.C, 37, 1e-12);

  // B = 0: the whole rotation about Z goes to C.
  CQV_Matrix flat = RotationZ(70);
  flat.GetEulerZXZ(out);
  EXPECT_EQ(out.A, 0);
  EXPECT_EQ(out.B, 0);
  EXPECT_NEAR(out.C, 70, 1e-12);

  // m10 slightly above 1 is clamped, and stays clamped.
  CQV_Matrix over;
  // For this form element 10 is cos B; a value just above 1 is written back as 1 in the matrix
  // itself and gives B = 0.
  over[10] = 1.0000001;
  over.GetEulerZXZ(out);
  EXPECT_EQ(over[10], 1.0);
  EXPECT_EQ(out.B, 0);

  // A block that is no rotation cannot be decomposed.
  CQV_Matrix scaled = RotationZ(20);
  // Doubling one element makes the block no rotation, which is reported only through the printed
  // message.
  scaled[0] *= 2;
  testing::internal::CaptureStdout();
  scaled.GetEulerZXZ(out);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Matrix to Euler Conversion error\n");
}

TEST(MatrixTest, RigidInverse) {
  const CQV_Matrix m = CQV_Matrix(10, -20, 30, 25, 60, -110);
  CQV_Matrix inverse;
  // GetRigidInverse leaves element 15 as it was, so it is reset to 1 before the products are
  // checked.
  inverse[15] = 7;  // left as it was
  m.GetRigidInverse(inverse);
  EXPECT_EQ(inverse[15], 7);
  inverse[15] = 1;
  ExpectNearMatrix(m * inverse, CQV_Matrix(), 1e-13);
  ExpectNearMatrix(inverse * m, CQV_Matrix(), 1e-13);

  CQV_Matrix twice = m;
  // InvertRigid works in place and matches GetRigidInverse; applying it twice restores m.
  twice.InvertRigid();
  ExpectNearMatrix(twice, inverse, 1e-15);
  twice.InvertRigid();
  ExpectNearMatrix(twice, m, 1e-13);

  const double zeros[16] = {};
  CQV_Matrix singular(zeros);
  singular[12] = 5;
  // An all-zero block is left unchanged: element 12 stays 5 and element 0 stays 0.
  singular.InvertRigid();
  EXPECT_EQ(singular[12], 5);
  EXPECT_EQ(singular[0], 0);
}

TEST(MatrixTest, Determinant) {
  EXPECT_NEAR(CQV_Matrix(1, 2, 3, 10, 20, 30).Determinant(), 1.0, 1e-14);
  const double diagonal[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 9, 9, 9, 1};
  // The translation 9s do not affect the result: 2·3·4·1 = 24.
  EXPECT_DOUBLE_EQ(CQV_Matrix(diagonal).Determinant(), 24.0);
  // Zero pivots need row exchanges: a permutation of the axes has determinant -1.
  const double swapped[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_DOUBLE_EQ(CQV_Matrix(swapped).Determinant(), -1.0);
  const double general[16] = {2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 0, 0, 0, 0, 2};
  // The 3x3 block [[2,1,0],[1,3,1],[0,1,4]] has determinant 2(12-1) - 1(4-0) = 18, and element 15
  // = 2 makes it 36, so the bottom row counts too.
  EXPECT_NEAR(CQV_Matrix(general).Determinant(), 2 * (2 * (12 - 1) - 1 * (4 - 0)), 1e-12);
  const double zeros[16] = {};
  EXPECT_EQ(CQV_Matrix(zeros).Determinant(), 0.0);
}

TEST(MatrixTest, SetFromAxis) {
  CQV_Matrix m = Translation(7, 8, 9);
  // For (0,0,5), Z becomes (0,0,1), X (0,1,0) and Y (-1,0,0), and the translation (7,8,9) stays.
  ASSERT_TRUE(m.SetFromAxis(CQV_Point(0, 0, 5)));
  const double expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
  ExpectNearMatrix(m, CQV_Matrix(expected), 0);

  for (const CQV_Point& d : {CQV_Point(1, 2, 3), CQV_Point(-4, 0.5, 0.1), CQV_Point(0, -3, 0)}) {
    CQV_Matrix frame;
    ASSERT_TRUE(frame.SetFromAxis(d));
    const CQV_Vector x(frame[0], frame[1], frame[2]), y(frame[4], frame[5], frame[6]), z(frame[8], frame[9], frame[10]);
    const CQV_Vector unit = CQV_Vector(d).GetUnit();
    // For each non-zero direction, Z is its unit vector, X is unit length and orthogonal to Z, and
    // X x Y = Z.
    EXPECT_NEAR(z.Distance(unit), 0, 1e-15);
    EXPECT_NEAR(x.Norm(), 1, 1e-15);
    EXPECT_NEAR(x.Dot(z), 0, 1e-15);
    EXPECT_NEAR(x.Cross(y).Distance(z), 0, 1e-15);  // right-handed
    EXPECT_NEAR(frame.Determinant(), 1, 1e-14);
  }
  CQV_Matrix untouched;
  // A zero direction is refused and the matrix is left as identity.
  EXPECT_FALSE(untouched.SetFromAxis(CQV_Point(0, 0, 0)));
  EXPECT_TRUE(untouched.IsIdentity());
}

TEST(MatrixTest, AxisOperations) {
  CQV_Matrix m(5, 6, 7, 20, 30, 40);
  const CQV_Matrix before = m;
  // ReorientAxes sets X' = Y, Y' = -X and Z' = old Y x old X, keeping the translation.
  m.ReorientAxes();
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(m[r], before[4 + r]);        // X' = Y
    EXPECT_EQ(m[4 + r], -before[r]);       // Y' = -X
    EXPECT_EQ(m[12 + r], before[12 + r]);  // translation kept
  }
  const CQV_Vector z = CQV_Vector(before[4], before[5], before[6]).Cross(CQV_Vector(before[0], before[1], before[2]));
  EXPECT_NEAR(m[8], z.x, 1e-15);
  EXPECT_NEAR(m[9], z.y, 1e-15);
  EXPECT_NEAR(m[10], z.z, 1e-15);

  CQV_Matrix swapped = before;
  // Swapping columns 0 and 2 leaves bottom-row elements such as element 3 alone; an axis index of
  // 4 throws.
  swapped.SwapAxes(0, 2);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(swapped[r], before[8 + r]);
    EXPECT_EQ(swapped[8 + r], before[r]);
  }
  EXPECT_EQ(swapped[3], before[3]);
  EXPECT_THROW(swapped.SwapAxes(0, 4), std::out_of_range);

  EXPECT_EQ(before.GetDistance(before), 0.0);
  // Translation(3,4,0) * before shifts only the translation, by a 3-4-5 distance.
  EXPECT_DOUBLE_EQ(before.GetDistance(Translation(3, 4, 0) * before), 5.0);
  EXPECT_NEAR(CQV_Matrix().GetDistance(RotationZ(90)), 2.0, 1e-15);  // |X x Y| + |Y x -X|
}

TEST(MatrixTest, PrintWritesFourRows) {
  CQV_Matrix m = Translation(-2.5, 0, 1234.5);
  testing::internal::CaptureStdout();
  // Each row prints as four values in %.5e form, each followed by four spaces; the last column
  // shows the translation.
  m.Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1.00000e+00    0.00000e+00    0.00000e+00    -2.50000e+00    \n"
            "0.00000e+00    1.00000e+00    0.00000e+00    0.00000e+00    \n"
            "0.00000e+00    0.00000e+00    1.00000e+00    1.23450e+03    \n"
            "0.00000e+00    0.00000e+00    0.00000e+00    1.00000e+00    \n");
}

TEST(MatrixArchiveTest, GoldenSizeRoundTripAndUnknownVersion) {
  CQV_Matrix m(1, 2, 3, 30, 40, 50);
  platform::Archive storing;
  m.Serialize(storing);
  const std::vector<std::uint8_t> bytes = storing.Bytes();
  // 130 bytes: a two-byte version, here 1, then 16 doubles of 8 bytes each; element 12 lies at
  // offset 2 + 12·8.
  ASSERT_EQ(bytes.size(), 130u);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  double m12;
  std::memcpy(&m12, bytes.data() + 2 + 12 * 8, 8);
  EXPECT_EQ(m12, 1.0);

  platform::Archive loading(bytes);
  CQV_Matrix loaded;
  // Serialize on a loading archive reads into the matrix instead of writing.
  loaded.Serialize(loading);
  ExpectNearMatrix(loaded, m, 0);

  std::vector<std::uint8_t> version2 = bytes;
  // An unknown version leaves the matrix as it was and consumes only the two version bytes.
  version2[0] = 2;
  platform::Archive unknown(version2);
  CQV_Matrix kept;
  kept.Serialize(unknown);
  EXPECT_TRUE(kept.IsIdentity());
  EXPECT_EQ(unknown.Position(), 2u);

  platform::Archive shortArchive(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
  // A buffer one byte short throws ArchiveException, and the matrix still reads as exact identity,
  // so none of the values read before the failure were kept.
  EXPECT_THROW(kept.Serialize(shortArchive), platform::ArchiveException);
  EXPECT_TRUE(kept.IsIdentity());
}

TEST(ReferenceTest, ArchiveGoldenBytesAndRoundTrip) {
  CQV_Reference ref(CQV_Matrix(1, 2, 3, 0, 90, 0), L"Ref", L"");
  platform::Archive storing;
  ref.Serialize(storing);
  const std::vector<std::uint8_t>& bytes = storing.Bytes();
  // 146 bytes: the matrix's 130, then 16 more that start with the reference's own version at
  // offset 130.
  ASSERT_EQ(bytes.size(), 146u);
  const std::vector<std::uint8_t> tail = {0x01, 0x00, 0xff, 0xfe, 0xff, 0x03, 0x52, 0x00,
                                          0x65, 0x00, 0x66, 0x00, 0xff, 0xfe, 0xff, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 16, bytes.end()), tail);

  platform::Archive loading(bytes);
  CQV_Reference loaded;
  loaded.Serialize(loading);
  // == compares frame, name and text, and the round trip restores all three.
  EXPECT_TRUE(loaded == ref);
  EXPECT_EQ(loaded.m_name, L"Ref");

  // An unknown second version leaves the texts unread.
  std::vector<std::uint8_t> version2 = bytes;
  version2[130] = 2;
  platform::Archive unknown(version2);
  CQV_Reference named(CQV_Matrix(), L"Old", L"Text");
  // With the second version unknown, the frame is still loaded but the name and text keep their
  // old values.
  named.Serialize(unknown);
  EXPECT_EQ(named.m_name, L"Old");
  EXPECT_EQ(named.m_text, L"Text");
  EXPECT_TRUE(named.IsEqual(ref));

  // A short archive leaves the frame whole.
  platform::Archive shortArchive(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 3));
  CQV_Reference intact(CQV_Matrix(), L"Keep", L"Me");
  // Cutting 3 bytes off the texts throws and leaves both the frame and the name as they were.
  EXPECT_THROW(intact.Serialize(shortArchive), platform::ArchiveException);
  EXPECT_TRUE(intact.IsIdentity());
  EXPECT_EQ(intact.m_name, L"Keep");

  // Through object tags the run-time class comes back.
  platform::Archive tagged;
  // WriteObject records the run-time class, so ReadObject, asked for a CQV_Matrix, returns a
  // CQV_Reference.
  tagged.WriteObject(&ref);
  platform::Archive tagLoading(tagged.Bytes());
  std::unique_ptr<platform::Serializable> object(tagLoading.ReadObject(XELTO_RUNTIME_CLASS(CQV_Matrix)));
  auto* back = dynamic_cast<CQV_Reference*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(*back == ref);
}

TEST(ReferenceTest, EqualityIsStrictAndCaseSensitive) {
  const CQV_Reference a(CQV_Matrix(), L"Frame", L"x");
  CQV_Reference b = a;
  EXPECT_TRUE(a == b);
  // A frame difference of 0.5e-9 still counts as equal.
  b[12] = 0.5e-9;
  EXPECT_TRUE(a == b);
  b[12] = 1e-9;  // not strictly below MinimalEpsilon
  EXPECT_FALSE(a == b);
  b[12] = 0;
  // Names compare case-sensitively, and a different text alone also breaks equality.
  b.m_name = L"frame";
  EXPECT_FALSE(a == b);
  b.m_name = L"Frame";
  b.m_text = L"y";
  EXPECT_TRUE(a != b);
}

}  // namespace
