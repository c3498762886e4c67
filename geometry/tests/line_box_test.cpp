/*
 * Exercises CQV_Line through its construction forms (two points, origin plus direction numbers, 2D
 * arrays), plane hits, perpendicular bisectors and line-to-line nearest points, then
 * CQV_BoundingBox growth, union, inflation, measures and corner listing. Each test builds fresh
 * values and compares coordinates through ExpectPoint, mostly with zero tolerance, so those
 * results must be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CQV_BoundingBox.h"
#include "CQV_Line.h"
#include "CQV_Plane.h"

namespace {

// Checks each coordinate separately; a tolerance of 0 demands bit-exact results, while the 1e-12
// default allows rounding.
void ExpectPoint(const CQV_Point& p, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(LineTest, Construction) {
  const CQV_Line line(CQV_Point(1, 2, 3), CQV_Point(4, 6, 3));
  ExpectPoint(line.GetOrigin(), 1, 2, 3, 0);
  // The two-point form stores end minus start, (4-1, 6-2, 3-3) = (3, 4, 0), and the length is that
  // vector's norm, 5.
  ExpectPoint(line.GetDirection(), 3, 4, 0, 0);
  EXPECT_EQ(line.GetLength(), 5);
  const double a[2] = {1, 1}, b[2] = {1, 3};
  // Two-element arrays give a planar line whose z is 0.
  const CQV_Line planar(a, b);
  ExpectPoint(planar.GetDirection(), 0, 2, 0, 0);
  EXPECT_EQ(planar.GetOrigin().z, 0);
  EXPECT_EQ(planar.GetLength(), 2);
  // The six-number form takes origin and direction and leaves the length at 0, even though the
  // direction (1, 1, 1) is not zero.
  EXPECT_EQ(CQV_Line(0, 0, 0, 1, 1, 1).GetLength(), 0);
}

TEST(LineTest, IntersectPlane) {
  const CQV_Plane plane(CQV_Point(0, 0, 5), CQV_Vector(0, 0, 2));
  // Origin (1, 2, 0) plus t(1, 1, 1) reaches z = 5 at t = 5, giving (6, 7, 5); the plane normal
  // (0, 0, 2) need not be unit length.
  const std::optional<CQV_Point> hit = CQV_Line(1, 2, 0, 1, 1, 1).IntersectPlane(plane);
  ASSERT_TRUE(hit);
  ExpectPoint(*hit, 6, 7, 5);
  EXPECT_FALSE(CQV_Line(1, 2, 0, 1, 1, 0).IntersectPlane(plane));  // parallel
  EXPECT_FALSE(CQV_Line(1, 2, 0, 0, 0, 0).IntersectPlane(plane));  // no direction

  // Coordinates below MinimalEpsilon lose their sign.
  const std::optional<CQV_Point> nearZero =
      CQV_Line(-1e-12, 0, 1, 0, 0, -1).IntersectPlane(CQV_Plane(CQV_Point(0, 0, 0), CQV_Vector(0, 0, 1)));
  // The geometric hit is (-1e-12, 0, 0), yet the test expects +1e-12 and a z without a negative
  // sign.
  ASSERT_TRUE(nearZero);
  EXPECT_EQ(nearZero->x, 1e-12);
  EXPECT_FALSE(std::signbit(nearZero->z));
}

TEST(LineTest, Bisector) {
  const CQV_Plane plane(CQV_Point(0, 0, 0), CQV_Vector(0, 0, 1));
  CQV_Line line(CQV_Point(9, 9, 9), CQV_Point(9, 9, 19));
  // The midpoint of (0,0,0) and (4,0,0) is (2,0,0); (4,0,0) x (0,0,1) = (0,-4,0), normalised to
  // (0,-1,0), and the old length 10 from (9,9,9)-(9,9,19) survives.
  ASSERT_TRUE(line.SetBisector(CQV_Point(0, 0, 0), CQV_Point(4, 0, 0), plane));
  ExpectPoint(line.GetOrigin(), 2, 0, 0);
  ExpectPoint(line.GetDirection(), 0, -1, 0);  // (B - A) x n
  EXPECT_EQ(line.GetLength(), 10);             // kept

  // Equal points fail, and so do points whose difference leaves the plane; the check after them
  // shows the origin from the successful call stays.
  EXPECT_FALSE(line.SetBisector(CQV_Point(1, 1, 0), CQV_Point(1, 1, 0), plane));
  EXPECT_FALSE(line.SetBisector(CQV_Point(0, 0, 0), CQV_Point(1, 0, 1), plane));
  ExpectPoint(line.GetOrigin(), 2, 0, 0);
}

TEST(LineTest, IntersectLines) {
  // Skew lines: the X axis, and a line along Y through (3, 0, 2). The answer
  // is the point of the other line nearest to this one.
  const CQV_Line xAxis(0, 0, 0, 1, 0, 0);
  const std::optional<CQV_Point> p = xAxis.Intersect(CQV_Line(3, -5, 2, 0, 2, 0));
  ASSERT_TRUE(p);
  ExpectPoint(*p, 3, 0, 2);

  // Origins (0,0,0) and (4,0,0) with directions (1,1,0) and (-1,1,0) meet at t = 2.
  const std::optional<CQV_Point> crossing = CQV_Line(0, 0, 0, 1, 1, 0).Intersect(CQV_Line(4, 0, 0, -1, 1, 0));
  ASSERT_TRUE(crossing);
  ExpectPoint(*crossing, 2, 2, 0);

  // Direction (-3, 0, 0) is parallel to the X axis, so there is no answer.
  EXPECT_FALSE(xAxis.Intersect(CQV_Line(0, 1, 0, -3, 0, 0)));
}

TEST(BoundingBoxTest, ExtendUnionInflate) {
  // A default box spans only the origin, so extending by (5, -5, 0) keeps 0 as the low x and the
  // high y.
  CQV_BoundingBox box;
  box.Extend(CQV_Point(5, -5, 0));
  ExpectPoint(box.m_min, 0, -5, 0, 0);
  ExpectPoint(box.m_max, 5, 0, 0, 0);
  const float floats[3] = {-1, 2, 3};
  // The float overload grows the box just like the point overload.
  box.Extend(floats);
  ExpectPoint(box.m_min, -1, -5, 0, 0);
  ExpectPoint(box.m_max, 5, 2, 3, 0);

  CQV_BoundingBox other(CQV_Point(-3, 0, 1), CQV_Point(0, 10, 2));
  box.Union(other);
  ExpectPoint(box.m_min, -3, -5, 0, 0);
  ExpectPoint(box.m_max, 5, 10, 3, 0);
  // Inflate moves every face outward by the amount, here 1.
  box.Inflate(1);
  ExpectPoint(box.m_min, -4, -6, -1, 0);
  ExpectPoint(box.m_max, 6, 11, 4, 0);

  const CQV_BoundingBox small(CQV_Point(0, 0, 0), CQV_Point(2, 3, 6));
  // sqrt(2² + 3² + 6²) = sqrt(49) = 7.
  EXPECT_DOUBLE_EQ(small.GetDiagonal(), 7);
  ExpectPoint(small.GetCenter(), 1, 1.5, 3, 0);

  const CQV_BoundingBox copy(&small);
  ExpectPoint(copy.m_max, 2, 3, 6, 0);
  // Copying from a null pointer yields the all-zero box.
  const CQV_BoundingBox none(static_cast<const CQV_BoundingBox*>(nullptr));
  ExpectPoint(none.m_max, 0, 0, 0, 0);
  const float lo[3] = {1, 2, 3}, hi[3] = {4, 5, 6};
  ExpectPoint(CQV_BoundingBox(lo, hi).m_max, 4, 5, 6, 0);
}

TEST(BoundingBoxTest, Corners) {
  const CQV_BoundingBox box(CQV_Point(0, 0, 0), CQV_Point(2, 4, 6));
  int count = 0;
  // The order is the four corners at high y, starting from m_max, then the same four at low y.
  const std::vector<CQV_Point> corners = box.GetCorners(&count);
  ASSERT_EQ(count, 8);
  ASSERT_EQ(corners.size(), 8u);
  const double expected[8][3] = {{2, 4, 6}, {0, 4, 6}, {0, 4, 0}, {2, 4, 0},
                                 {2, 0, 6}, {0, 0, 6}, {0, 0, 0}, {2, 0, 0}};
  for (int i = 0; i < 8; ++i) ExpectPoint(corners[i], expected[i][0], expected[i][1], expected[i][2], 0);

  const CQV_BoundingBox flat(CQV_Point(0, 1, 0), CQV_Point(2, 1, 6));
  // A box with equal low and high y reports only its 4 distinct corners when a count pointer is
  // passed; without one, all 8 slots come back.
  EXPECT_EQ(flat.GetCorners(&count).size(), 4u);
  EXPECT_EQ(count, 4);
  ExpectPoint(flat.GetCorners(&count)[2], 0, 1, 0, 0);
  EXPECT_EQ(flat.GetCorners().size(), 8u);
}

}  // namespace
