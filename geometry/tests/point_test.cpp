/*
 * Unit tests of point and vector geometry: arithmetic, equality within MinimalEpsilon, matrix
 * transforms, centroids, projections, and vector products, parallelism and angles. The archive
 * tests fix the stored form of a point: a two-byte version word followed by three little-endian
 * doubles, 26 bytes in all. Subclasses store in this same form and report the point's runtime
 * class. A truncated archive must throw and leave the target point unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Archive.h"
#include "CQV_CameraPoint.h"
#include "CQV_Circle.h"
#include "CQV_Line.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "CQV_Vector.h"
#include "Tolerance.h"
#include "support/PointLists.h"

namespace {

using geometry_test::kPi;
using geometry_test::MakeList;

// Compares each coordinate separately within the tolerance; the 1e-12 default absorbs rounding,
// and a tolerance of 0 demands exact equality.
void ExpectPoint(const CQV_Point& p, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

// A default-constructed archive is a storing one, so Serialize writes here; the parameter is
// non-const because the same Serialize also loads.
std::vector<std::uint8_t> Stored(CQV_Point& point) {
  platform::Archive archive;
  point.Serialize(archive);
  return archive.Bytes();
}

// Builds the IEEE bit pattern least significant byte first, independently of the archive and of
// host byte order, so the golden bytes check the archive rather than repeat it.
std::vector<std::uint8_t> DoubleBytes(double value) {
  std::vector<std::uint8_t> bytes(8);
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return bytes;
}

TEST(PointTest, ConstructionAndArithmetic) {
  ExpectPoint(CQV_Point(), 0, 0, 0, 0);
  const float floats[3] = {1.5f, -2.25f, 0.1f};
  // Widening a float to double is exact, so z must equal the float 0.1f exactly, not 0.1.
  ExpectPoint(CQV_Point(floats), 1.5, -2.25, static_cast<double>(0.1f), 0);

  const CQV_Point a(1, 2, 3), b(4, -6, 8);
  ExpectPoint(a + b, 5, -4, 11);
  ExpectPoint(a - b, -3, 8, -5);
  ExpectPoint(a * 2.0, 2, 4, 6);
  ExpectPoint(b / 2.0, 2, -3, 4);
  // Middle is the average of each coordinate: (1+4)/2 = 2.5, (2−6)/2 = −2, (3+8)/2 = 5.5.
  ExpectPoint(a.Middle(b), 2.5, -2, 5.5);
  // The differences are 2, 3 and 6, so the distance is sqrt(49) = 7.
  EXPECT_DOUBLE_EQ(CQV_Point(1, 1, 1).Distance(CQV_Point(3, 4, 7)), std::sqrt(4.0 + 9.0 + 36.0));

  CQV_Point c = a;
  c += b;
  ExpectPoint(c, 5, -4, 11);
  c /= 0.0;  // a zero divisor leaves the point as it was
  // Tolerance 0 checks that the zero divisor changed nothing at all.
  ExpectPoint(c, 5, -4, 11, 0);
  c /= 5.0;
  // (5, −4, 11) / 5 = (1, −0.8, 2.2).
  ExpectPoint(c, 1, -0.8, 2.2);

  float narrowed[3];
  // 1e40 is beyond the float range, so narrowing it must give infinity; 0.1 becomes the nearest
  // float.
  CQV_Point(0.1, 1e40, -3).GetFloats(narrowed);
  EXPECT_EQ(narrowed[0], 0.1f);
  EXPECT_TRUE(std::isinf(narrowed[1]));
  EXPECT_EQ(narrowed[2], -3.0f);
}

TEST(PointTest, EqualityAllowsMinimalEpsilonPerCoordinate) {
  const double e = MinimalEpsilon();
  const CQV_Point origin;
  EXPECT_TRUE(origin == CQV_Point(e, 0, 0));
  // Each coordinate may be off by up to e, inclusive, even when two coordinates are off at once.
  EXPECT_TRUE(origin == CQV_Point(0, -e, e));
  EXPECT_FALSE(origin == CQV_Point(0, 0, 2 * e));
  EXPECT_TRUE(origin != CQV_Point(2 * e, 0, 0));
}

TEST(PointTest, TransformMapsThroughTheMatrix) {
  // Rotation by 90 degrees about Z, then a translation (10, 20, 30).
  const double elements[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  const CQV_Matrix m(elements);
  const CQV_Point p(1, 2, 3);
  // Taking the elements as rows and the point as a row vector: x = 2·(−1) + 10 = 8, y = 1·1 + 20 =
  // 21, z = 3 + 30 = 33.
  ExpectPoint(p * m, 8, 21, 33);
  // The operator answers a new point and leaves p as it was.
  ExpectPoint(p, 1, 2, 3, 0);
  CQV_CameraPoint flagged(1, 2, 3, 7);
  flagged.Transform(m);
  ExpectPoint(flagged, 8, 21, 33);
  // Transform moves only the coordinates; the flag passed as the fourth constructor argument
  // survives.
  EXPECT_EQ(flagged.m_flag, 7);
}

TEST(PointTest, CentroidOfListAndOfEmptyList) {
  CQV_Point centroid(5, 5, 5);
  centroid.SetCentroid(CQV_ListPoint());
  // An empty list sets the centroid to the origin, not to the point's previous value.
  ExpectPoint(centroid, 0, 0, 0, 0);
  centroid.SetCentroid(MakeList({{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 8}}));
  // Means of the four points: x (0+2+2+0)/4 = 1, y (0+0+4+4)/4 = 2, z 8/4 = 2.
  ExpectPoint(centroid, 1, 2, 2);

  CQV_ListPoint unfilled(2, true);
  // SetCentroid must refuse the list built by (2, true) with std::logic_error.
  EXPECT_THROW(centroid.SetCentroid(unfilled), std::logic_error);
}

TEST(PointTest, Projections) {
  const CQV_Line line(CQV_Point(1, 1, 0), CQV_Point(1, 1, 10));
  // The line is vertical through (1, 1), so the projection keeps only z = 4.
  ExpectPoint(CQV_Point(5, -3, 4).ProjectOnLine(line), 1, 1, 4);

  // Circle of radius 2 about (1, 0, 0), axis Z.
  const CQV_Circle circle(CQV_Point(1, 0, 0), CQV_Vector(0, 0, 2));
  // Relative to the centre the point is (3, 4, 0), with direction (0.6, 0.8); at radius 2 this
  // gives (2.2, 1.6, 0).
  ExpectPoint(CQV_Point(4, 4, 0).ProjectOnCircle(circle), 1 + 2 * 0.6, 2 * 0.8, 0);
  // Radial projection onto the circle's sphere, not onto its plane.
  ExpectPoint(CQV_Point(1, 0, 5).ProjectOnCircle(circle), 1, 0, 2);
  // The centre itself goes to a point of the circle, in its plane.
  const CQV_Point fromCenter = CQV_Point(1, 0, 0).ProjectOnCircle(circle);
  // The centre has no direction of its own, so the test accepts any point at radius 2 in the plane
  // z = 0.
  EXPECT_NEAR(fromCenter.Distance(CQV_Point(1, 0, 0)), 2.0, 1e-12);
  EXPECT_NEAR(fromCenter.z, 0.0, 1e-12);

  // A normal of any length measures true distances.
  const CQV_Plane plane(CQV_Point(0, 0, 1), CQV_Vector(0, 0, -5));
  // The offset from the plane point is (3, 3, −3); against the unit normal (0, 0, −1) this gives
  // 3, where the raw normal of length 5 would give 15.
  EXPECT_DOUBLE_EQ(CQV_Point(3, 3, -2).DistanceToPlane(plane), 3.0);
}

TEST(VectorTest, ProductsNormAndUnit) {
  const CQV_Vector a(1, 2, 3), b(-2, 0, 5);
  // 1·(−2) + 2·0 + 3·5 = 13.
  EXPECT_DOUBLE_EQ(a.Dot(b), 13.0);
  ExpectPoint(CQV_Vector(1, 0, 0).Cross(CQV_Vector(0, 1, 0)), 0, 0, 1, 0);
  // (2·5 − 3·0, 3·(−2) − 1·5, 1·0 − 2·(−2)) = (10, −11, 4).
  ExpectPoint(a.Cross(b), 10, -11, 4, 0);
  // A vector built from two points is the second minus the first.
  ExpectPoint(CQV_Vector(CQV_Point(1, 1, 1), CQV_Point(2, 3, 4)), 1, 2, 3, 0);
  EXPECT_DOUBLE_EQ(CQV_Vector(2, 3, 6).Norm(), 7.0);

  CQV_Vector scaled = a * 2.0;
  scaled *= 0.5;
  ExpectPoint(scaled, 1, 2, 3, 0);
  scaled.Negate();
  ExpectPoint(scaled, -1, -2, -3, 0);

  CQV_Vector zero;
  // A null vector cannot be normalised: Normalize answers false, and both the vector and its unit
  // stay zero.
  EXPECT_FALSE(zero.Normalize());
  ExpectPoint(zero, 0, 0, 0, 0);
  ExpectPoint(zero.GetUnit(), 0, 0, 0, 0);
  CQV_Vector v(0, 3, 4);
  EXPECT_TRUE(v.Normalize());
  // (0, 3, 4) has norm 5.
  ExpectPoint(v, 0, 0.6, 0.8);
  ExpectPoint(CQV_Vector(0, 0, -9).GetUnit(), 0, 0, -1, 0);
}

TEST(VectorTest, ParallelTest) {
  const struct {
    CQV_Vector u, v;
    double tolerance;
    bool expected;
  } cases[] = {
      {{1, 2, 3}, {2, 4, 6}, 1e-6, true},
      {{1, 2, 3}, {-0.5, -1, -1.5}, 1e-6, true},   // opposite
      {{1, 2, 3}, {0, 0, 0}, 1e-6, false},         // null other vector
      {{1, 2, 3}, {1, 2, 3.001}, 1e-6, false},
      {{1, 2, 3}, {1, 2, 3.001}, 0.01, true},
      {{0, 0, 5}, {0, 0, 1}, 1e-6, true},          // pivot z
      {{0, 5, 1}, {0, 1, 0}, 1e-6, false},         // pivot y, z remainder
      {{0, 0, 0}, {1, 0, 0}, 1e-6, true},          // a null vector is parallel to anything non-null
  };
  for (const auto& c : cases) {
    // The cases expect an asymmetry: a null argument is never parallel, while a null receiver is
    // parallel to any non-null vector.
    EXPECT_EQ(c.u.IsParallel(c.v, c.tolerance), c.expected)
        << "(" << c.u.x << "," << c.u.y << "," << c.u.z << ") vs (" << c.v.x << "," << c.v.y << "," << c.v.z << ")";
  }
  // With the default tolerance a z of 1e-7 still counts as parallel, while 1e-5 does not.
  EXPECT_TRUE(CQV_Vector(1, 1, 0).IsParallel(CQV_Vector(2, 2, 1e-7)));  // default tolerance 1e-6
  EXPECT_FALSE(CQV_Vector(1, 1, 0).IsParallel(CQV_Vector(2, 2, 1e-5)));
}

TEST(VectorTest, Angle) {
  double angle = -1.0;
  EXPECT_TRUE(CQV_Vector(1, 0, 0).Angle(CQV_Vector(0, 2, 0), angle, true));
  EXPECT_DOUBLE_EQ(angle, kPi / 2);
  EXPECT_TRUE(CQV_Vector(1, 1, 0).Angle(CQV_Vector(1, 0, 0), angle, true));
  EXPECT_DOUBLE_EQ(angle, kPi / 4);

  angle = -1.0;
  // With the flag true, parallel vectors are refused, and the angle keeps the −1 sentinel; with
  // false they give 0 or π.
  EXPECT_FALSE(CQV_Vector(1, 2, 3).Angle(CQV_Vector(2, 4, 6), angle, true));
  EXPECT_EQ(angle, -1.0);
  EXPECT_TRUE(CQV_Vector(1, 2, 3).Angle(CQV_Vector(2, 4, 6), angle, false));
  EXPECT_NEAR(angle, 0.0, 1e-15);
  EXPECT_TRUE(CQV_Vector(1, 2, 3).Angle(CQV_Vector(-1, -2, -3), angle, false));
  EXPECT_DOUBLE_EQ(angle, kPi);

  angle = -1.0;
  // A null vector on either side is refused, and the sentinel is left untouched.
  EXPECT_FALSE(CQV_Vector(1, 0, 0).Angle(CQV_Vector(0, 0, 0), angle, false));
  EXPECT_FALSE(CQV_Vector(0, 0, 0).Angle(CQV_Vector(1, 0, 0), angle, false));
  EXPECT_EQ(angle, -1.0);
}

TEST(PointArchiveTest, GoldenBytesAndRoundTrip) {
  CQV_Point point(1, 2, 3);
  // The version word 1 as 16 bits little-endian; the three 8-byte doubles follow, giving 2 + 24 =
  // 26 bytes.
  std::vector<std::uint8_t> expected = {0x01, 0x00};
  for (double v : {1.0, 2.0, 3.0}) {
    const auto bytes = DoubleBytes(v);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  const std::vector<std::uint8_t> bytes = Stored(point);
  ASSERT_EQ(bytes.size(), 26u);
  EXPECT_EQ(bytes, expected);

  // Any version word loads the three doubles.
  std::vector<std::uint8_t> otherVersion = bytes;
  // Changes the version word from 1 to 7; the load must still read all 26 bytes, leaving Remaining
  // at 0.
  otherVersion[0] = 7;
  platform::Archive loading(otherVersion);
  CQV_Point loaded;
  loaded.Serialize(loading);
  ExpectPoint(loaded, 1, 2, 3, 0);
  EXPECT_EQ(loading.Remaining(), 0u);
}

TEST(PointArchiveTest, SubclassesShareThePointForm) {
  CQV_CameraPoint flagged(4, 5, 6, 9);
  CQV_Sphere sphere(CQV_Point(7, 8, 9), 12.7);
  CQV_Vector vector(1, 0, 0);
  // Both subclasses and the vector report the point's runtime class, so object tags name CQV_Point
  // for them.
  EXPECT_EQ(flagged.GetRuntimeClass(), XELTO_RUNTIME_CLASS(CQV_Point));
  EXPECT_EQ(sphere.GetRuntimeClass(), XELTO_RUNTIME_CLASS(CQV_Point));
  EXPECT_EQ(vector.GetRuntimeClass(), XELTO_RUNTIME_CLASS(CQV_Point));

  // Both stay 26 bytes: neither the flag nor the radius is stored.
  EXPECT_EQ(Stored(flagged).size(), 26u);
  EXPECT_EQ(Stored(sphere).size(), 26u);

  // Through object tags the sphere comes back as a point: no radius.
  platform::Archive storing;
  storing.WriteObject(&sphere);
  platform::Archive loading(storing.Bytes());
  // ReadObject hands a new object to the caller, so unique_ptr takes ownership of it.
  std::unique_ptr<platform::Serializable> object(loading.ReadObject(XELTO_RUNTIME_CLASS(CQV_Point)));
  ASSERT_NE(object, nullptr);
  auto* point = dynamic_cast<CQV_Point*>(object.get());
  ASSERT_NE(point, nullptr);
  // The object created from the tag is a plain point, so the sphere's radius is lost.
  EXPECT_EQ(dynamic_cast<CQV_Sphere*>(object.get()), nullptr);
  ExpectPoint(*point, 7, 8, 9, 0);

  platform::Archive flagLoading(Stored(flagged));
  CQV_CameraPoint reloaded(0, 0, 0, 3);
  reloaded.Serialize(flagLoading);
  ExpectPoint(reloaded, 4, 5, 6, 0);
  EXPECT_EQ(reloaded.m_flag, 3);  // the flag is not stored
}

TEST(PointArchiveTest, ShortArchiveThrowsAndKeepsThePoint) {
  CQV_Point source(1, 2, 3);
  const std::vector<std::uint8_t> bytes = Stored(source);
  // Every cut from 0 to 25 bytes, including ones inside the version word or inside a double, must
  // throw and leave all three coordinates exactly as they were.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    platform::Archive loading(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length));
    CQV_Point target(-1, -1, -1);
    EXPECT_THROW(target.Serialize(loading), platform::ArchiveException) << length;
    ExpectPoint(target, -1, -1, -1, 0);
  }
}

}  // namespace
