// CQV_Axis: the value matrix, the frame calibrated from three points of a
// circle of known plane and centre, and the 349-byte archive record.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CQV_Axis.h"
#include "support/MachineTestSupport.h"

namespace {

// Column c of a column-major matrix: elements 4c to 4c+2.
CQV_Vector Column(const CQV_Matrix& m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

void ExpectNear(const CQV_Vector& actual, const CQV_Vector& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A proper rotation: unit, orthogonal columns with a positive orientation.
void ExpectRotation(const CQV_Matrix& m) {
  const CQV_Vector x = Column(m, 0), y = Column(m, 1), z = Column(m, 2);
  EXPECT_NEAR(x.Norm(), 1.0, 1e-12);
  EXPECT_NEAR(y.Norm(), 1.0, 1e-12);
  EXPECT_NEAR(z.Norm(), 1.0, 1e-12);
  EXPECT_NEAR(x.Dot(y), 0.0, 1e-12);
  EXPECT_NEAR(x.Dot(z), 0.0, 1e-12);
  // x cross y equal to z rules out a reflection, whose third column would be -z.
  ExpectNear(x.Cross(y), z, 1e-12);
}

// The point at angle degrees on the circle of centre c and radius r spanned
// by the unit vectors e1, e2 (counter-clockwise about e1 x e2).
CQV_Point OnCircle(const CQV_Point& c, double r, const CQV_Vector& e1, const CQV_Vector& e2, double degrees) {
  // Degrees become radians before cos and sin; 0 degrees lands on c + r e1.
  const double a = degrees * std::numbers::pi / 180.0;
  return c + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a));
}

TEST(AxisValue, LettersSelectTranslationOrRotationAboutX) {
  const double s = std::sin(30.0 * std::numbers::pi / 180.0), c = std::cos(30.0 * std::numbers::pi / 180.0);
  // X, Y and Z put the value in translation elements 12, 13 and 14; every other letter shown, A,
  // C, Q and the null letter, turns about X.
  const struct {
    char letter;
    bool linear;
    int element;  // the element that takes the value for a linear axis
  } cases[] = {{'X', true, 12}, {'Y', true, 13}, {'Z', true, 14}, {'A', false, 0},
               {'C', false, 0}, {'Q', false, 0},  {'\0', false, 0}};
  for (const auto& t : cases) {
    CQV_Axis axis;
    axis.SetLetter(t.letter);
    EXPECT_EQ(axis.IsLinear(), t.linear) << t.letter;
    axis.SetValue(30.0);
    EXPECT_EQ(axis.GetValue(), 30.0);
    CQV_Matrix expected;
    if (t.linear) {
      expected[t.element] = 30.0;
    } else {
      // 30 degrees about X: sin 0.5 and cos about 0.866 fill elements 5, 6, 9 and 10, so column 1
      // becomes (0, c, s) and column 2 becomes (0, -s, c).
      expected[5] = c;
      expected[6] = s;
      expected[9] = -s;
      expected[10] = c;
    }
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(axis.GetValueMatrix()[i], expected[i], 1e-15) << t.letter << " " << i;
  }
}

TEST(AxisValue, RenamedAxisKeepsNoMotionOfItsFormerLetter) {
  CQV_Axis axis;
  axis.SetLetter('X');
  axis.SetValue(10.0);
  axis.SetLetter('Z');
  axis.SetValue(30.0);
  // Only Z's 30 remains: the earlier 10 along X does not carry over after the rename.
  EXPECT_TRUE(axis.GetValueMatrix().IsEqual(CQV_Matrix(0, 0, 30, 0, 0, 0)));
  axis.SetLetter('A');
  axis.SetValue(0.0);
  // Back on a rotary letter with value 0, nothing of the Z translation is left.
  EXPECT_TRUE(axis.GetValueMatrix().IsIdentity());
}

TEST(AxisCalibration, FrameTurnsXOntoTheCircleNormalAndSitsAtItsCentre) {
  const CQV_Point centre(5.0, -3.0, 2.0);
  const CQV_Vector normal(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
  const CQV_Vector e1 = CQV_Vector(2.0, -1.0, 0.0).GetUnit();
  // e2 = normal x e1, so e1 x e2 gives the normal and the angles run counter-clockwise about it.
  const CQV_Vector e2 = normal.Cross(e1);
  const CQV_Point p1 = OnCircle(centre, 7.0, e1, e2, 0.0);
  const CQV_Point p2 = OnCircle(centre, 7.0, e1, e2, 100.0);
  const CQV_Point p3 = OnCircle(centre, 7.0, e1, e2, 230.0);

  CQV_Axis axis;
  axis.SetLetter('A');
  // The points go in negated, and the frame comes out at the un-negated centre (5, -3, 2).
  ASSERT_TRUE(axis.CalibrateFromPoints(p1 * -1.0, p2 * -1.0, p3 * -1.0));
  EXPECT_TRUE(axis.IsCalibrated());
  const CQV_Matrix& frame = axis.GetFrame();
  ExpectRotation(frame);
  ExpectNear(Column(frame, 0), normal);
  ExpectNear(frame.GetTranslation(), centre);
  // The inverse frame must undo the frame within 1e-12.
  const CQV_Matrix product = axis.GetInverseFrame() * frame;
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], CQV_Matrix()[i], 1e-12) << i;
}

TEST(AxisCalibration, NormalOppositeToXGivesAHalfTurn) {
  const CQV_Point centre(4.0, 1.0, 1.0);
  const CQV_Vector y(0, 1, 0), z(0, 0, 1);
  // Clockwise about X: the circle's normal is -X.
  CQV_Axis axis;
  // Points given as they are, not negated: the frame's translation is the centre negated, (-4, -1,
  // -1).
  ASSERT_TRUE(axis.CalibrateFromPoints(OnCircle(centre, 2.0, y, z, 0.0), OnCircle(centre, 2.0, y, z, -100.0),
                                       OnCircle(centre, 2.0, y, z, -230.0)));
  ExpectRotation(axis.GetFrame());
  ExpectNear(Column(axis.GetFrame(), 0), CQV_Vector(-1.0, 0.0, 0.0));
  ExpectNear(axis.GetFrame().GetTranslation(), centre * -1.0);
}

TEST(AxisCalibration, AlignedOrEqualPointsKeepTheFrameUncalibrated) {
  const CQV_Vector y(0, 1, 0), z(0, 0, 1);
  CQV_Axis axis;
  ASSERT_TRUE(axis.CalibrateFromPoints(OnCircle({}, 1.0, y, z, 0), OnCircle({}, 1.0, y, z, 90),
                                       OnCircle({}, 1.0, y, z, 180)));
  // A calibrated frame to compare with after the failed calls.
  const CQV_Matrix before = axis.GetFrame();
  // Points on one line define no circle: the call fails and clears the calibrated flag.
  EXPECT_FALSE(axis.CalibrateFromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
  EXPECT_FALSE(axis.IsCalibrated());
  EXPECT_FALSE(axis.CalibrateFromPoints({1, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  // Both failures keep the earlier frame bit for bit, though the axis reports itself uncalibrated.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(axis.GetFrame()[i], before[i]) << i;
}

TEST(AxisRecord, Holds349BytesAndReadsBackEveryField) {
  CQV_Axis axis;
  platform::Archive empty;
  axis.Serialize(empty);
  // A default axis writes the same fixed size as a filled one.
  EXPECT_EQ(empty.Bytes().size(), CQV_Axis::kArchiveBytes);
  EXPECT_EQ(empty.Bytes().size(), 349u);

  axis.SetLetter('B');
  axis.SetValue(45.0);
  axis.SetFrame(CQV_Matrix(10, 20, 30, 90, 45, 0));
  axis.m_plugNumber = 5;
  axis.m_counterFactor = 0.001;
  axis.m_counterFactorSign = true;
  axis.m_driverFactor = -2.5;
  axis.m_driverFactorSign = false;
  axis.m_axisSpeed = 12.0;
  for (int i = 0; i < 5; ++i) axis.m_driverParameters[i] = 2.0 + i;
  platform::Archive stored;
  axis.Serialize(stored);
  ASSERT_EQ(stored.Bytes().size(), 349u);
  EXPECT_EQ(stored.Bytes()[0], 'B');
  // Counter factor sign at 1 + 130 + 8 + 130 + 4 + 4 + 8 = 285: an int32 1.
  EXPECT_EQ(stored.Bytes()[285], 1);

  // An archive built from bytes makes Serialize read them; Remaining 0 shows the record is
  // consumed exactly.
  platform::Archive loading(stored.Bytes());
  CQV_Axis loaded;
  loaded.Serialize(loading);
  EXPECT_EQ(loading.Remaining(), 0u);
  EXPECT_EQ(loaded.GetLetter(), 'B');
  EXPECT_EQ(loaded.GetValue(), 45.0);
  EXPECT_TRUE(loaded.GetValueMatrix().IsEqual(axis.GetValueMatrix()));
  EXPECT_TRUE(loaded.GetFrame().IsEqual(axis.GetFrame()));
  // The inverse frame read back must still undo the frame.
  const CQV_Matrix product = loaded.GetInverseFrame() * loaded.GetFrame();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], CQV_Matrix()[i], 1e-12) << i;
  EXPECT_EQ(loaded.m_plugNumber, 5);
  EXPECT_EQ(loaded.m_counterFactor, 0.001);
  EXPECT_TRUE(loaded.m_counterFactorSign);
  EXPECT_EQ(loaded.m_driverFactor, -2.5);
  EXPECT_FALSE(loaded.m_driverFactorSign);
  EXPECT_EQ(loaded.m_axisSpeed, 12.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(loaded.m_driverParameters[i], 2.0 + i);
}

TEST(AxisRecord, FlagsReadAsTheFileFormatSays) {
  // Starts from a default record and patches single bytes of two int32 flags.
  platform::Archive stored;
  CQV_Axis().Serialize(stored);
  Bytes bytes = stored.Bytes();
  bytes[273] = 7;  // calibrated: any non-zero value
  bytes[285] = 2;  // counter factor sign: only 1 is true
  platform::Archive loading(bytes);
  CQV_Axis loaded;
  loaded.Serialize(loading);
  EXPECT_TRUE(loaded.IsCalibrated());
  EXPECT_FALSE(loaded.m_counterFactorSign);
}

TEST(AxisRecord, MatrixOfAnotherVersionOrShortRecordIsAnArchiveError) {
  platform::Archive stored;
  CQV_Axis().Serialize(stored);
  Bytes otherVersion = stored.Bytes();
  otherVersion[1] = 2;  // the value matrix's version word
  Bytes shortRecord = stored.Bytes();
  // 348 bytes is one short of the record.
  shortRecord.resize(348);
  for (const Bytes& bytes : {otherVersion, shortRecord}) {
    platform::Archive loading(bytes);
    CQV_Axis loaded;
    // Both cases throw rather than answer false, so a caller must catch ArchiveException.
    EXPECT_THROW(loaded.Serialize(loading), platform::ArchiveException);
  }
}

}  // namespace
