// Scene files and the counter path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "Scene.h"
#include "TestFiles.h"

namespace ecusim {
namespace {

TEST(SceneFile, ReadsSpheresPlanesAndSweeps) {
  SceneDescription d;
  std::string error;
  // The text mixes a comment line, a CRLF line end, extra spaces, a trailing comment and a blank
  // line, all of which the parser must skip.
  ASSERT_TRUE(ParseScene("# a wall and a ball\n"
                         "plane 0 130 0  0 -2 0\r\n"
                         "sphere 1.5 117.5 -2 12.5   # reference sphere\n"
                         "\n"
                         "sweep 3 -40 0.25 -40 40\n",
                         d, error))
      << error;
  ASSERT_EQ(d.scene.planes.size(), 1u);
  // The normal was written as (0, -2, 0).
  EXPECT_DOUBLE_EQ(d.scene.planes[0].GetNormal().y, -1.0);  // made unit
  ASSERT_EQ(d.scene.spheres.size(), 1u);
  EXPECT_DOUBLE_EQ(d.scene.spheres[0].x, 1.5);
  EXPECT_DOUBLE_EQ(d.scene.spheres[0].GetDiameter(), 25.0);
  // Sweep fields are counter, start, step, min and max; counter 3 is stored at index 2.
  EXPECT_DOUBLE_EQ(d.sweeps[2].step, 0.25);
  // Inside a sphere the distance is negative: at the centre it is -R.
  EXPECT_DOUBLE_EQ(d.scene.SignedDistance(CQV_Point(1.5, 117.5, -2)), -12.5);
  // At y = 90 the plane at y = 130 with normal -y is 40 away and the sphere's surface 27.5 - 12.5
  // = 15 away; the smaller, 15, is the scene's distance.
  EXPECT_DOUBLE_EQ(d.scene.SignedDistance(CQV_Point(1.5, 90, -2)), 15.0);
}

TEST(SceneFile, RefusesBadItemsWithTheirLineAndKeepsTheOldScene) {
  const std::pair<const char*, const char*> cases[] = {
      {"sphere 0 0 0\n", "line 1: sphere takes 4 numbers"},
      {"\nsphere 0 0 0 -1\n", "line 2: a sphere's radius must be positive"},
      {"plane 0 0 0 0 0 0\n", "line 1: a plane's normal must not be null"},
      {"plane 0 0 0 0 1,5 0\n", "line 1: expected numbers"},
      {"sphere 0 0 0 nan\n", "line 1: expected numbers"},
      {"sweep 7 0 1 0 1\n", "line 1: a sweep's counter is 1 to 6"},
      {"sweep 2.5 0 1 0 1\n", "line 1: a sweep's counter is 1 to 6"},
      {"sweep 1 5 1 0 1\n", "line 1: a sweep needs min <= start <= max"},
      {"cube 1 2 3\n", "line 1: unknown item \"cube\""},
      // Bytes of the file are quoted escaped, and a long token is cut.
      {"\x01\xff\"q\\ 1\n", "line 1: unknown item \"\\x01\\xff\\\"q\\\\\"\n"},
      {"sphere\x1b[2J 0 0 0 1\n", "line 1: unknown item \"sphere\\x1b[2J\"\n"},
      {"abcdefghijklmnopqrstuvwxyz0123456789 1\n",
       "line 1: unknown item \"abcdefghijklmnopqrstuvwxyz012345...\"\n"},
  };
  for (const auto& [text, message] : cases) {
    // Each parse starts from the demo scene with its one sphere, so a failure can be seen to leave
    // it unchanged.
    SceneDescription d = DemoScene();
    std::string error;
    EXPECT_FALSE(ParseScene(text, d, error)) << text;
    // A message ending in a line end is the whole error.
    const std::string_view expected(message);
    // Other messages are only a prefix, checked by rfind at position 0.
    if (expected.ends_with('\n'))
      EXPECT_EQ(error + '\n', expected);
    else
      EXPECT_EQ(error.rfind(message, 0), 0u) << error;
    EXPECT_EQ(d.scene.spheres.size(), 1u);
  }
}

TEST(SceneFile, HoldsAtMost64SpheresAndPlanes) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "sphere " + std::to_string(i) + " 100 0 12.5\n";
  SceneDescription d = DemoScene();
  std::string error;
  EXPECT_FALSE(ParseScene(text, d, error));
  EXPECT_EQ(error, "line 65: a scene holds at most 64 spheres and planes");
  EXPECT_EQ(d.scene.spheres.size(), 1u);

  // 63 spheres and a plane are fine; one more plane is not.
  std::string full;
  // Spheres and planes count together against the limit of 64.
  for (int i = 0; i < 63; ++i) full += "sphere " + std::to_string(i) + " 100 0 12.5\n";
  full += "plane 0 130 0 0 -1 0\n";
  ASSERT_TRUE(ParseScene(full, d, error)) << error;
  EXPECT_EQ(d.scene.ItemCount(), 64u);
  EXPECT_FALSE(ParseScene(full + "plane 0 140 0 0 -1 0\n", d, error));
  EXPECT_EQ(error, "line 65: a scene holds at most 64 spheres and planes");
}

TEST(SceneFile, TinyAndHugeNormalsAreMadeUnit) {
  SceneDescription d;
  std::string error;
  // Squared, -1e-200 and 1e-320 underflow to zero and 1e300 overflows, yet each normal must come
  // out exactly unit.
  ASSERT_TRUE(ParseScene("plane 0 130 0 0 -1e-200 0\n"
                         "plane 0 0 0 1e-320 0 0\n"  // subnormal
                         "plane 0 0 0 0 -1e300 1e300\n",
                         d, error))
      << error;
  ASSERT_EQ(d.scene.planes.size(), 3u);
  EXPECT_EQ(d.scene.planes[0].GetNormal().y, -1.0);
  EXPECT_EQ(d.scene.planes[1].GetNormal().x, 1.0);
  EXPECT_NEAR(d.scene.planes[2].GetNormal().y, -std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(d.scene.planes[2].GetNormal().z, std::sqrt(0.5), 1e-15);
  // The wall behind the tiny normal is where it was written.
  Scene wall;
  wall.planes.push_back(d.scene.planes[0]);
  // Making the normal unit kept the plane's origin: the point at y = 100 is 30 from the wall at y
  // = 130.
  EXPECT_DOUBLE_EQ(wall.SignedDistance(CQV_Point(0, 100, 0)), 30.0);
}

TEST(SceneFile, LoadNamesTheFileInItsErrors) {
  SceneDescription d;
  std::string error;
  EXPECT_FALSE(LoadScene("/nonexistent/scene.txt", d, error));
  EXPECT_EQ(error, "cannot open /nonexistent/scene.txt");
  // The second line is a plane with no numbers.
  const std::string path = test::WriteTempFile("ecusim_scene.txt", std::string("sphere 0 0 0 1\nplane\n"));
  EXPECT_FALSE(LoadScene(path, d, error));
  // Errors from the file's text gain the path as a prefix.
  EXPECT_EQ(error, path + ", line 2: plane takes 6 numbers: ox oy oz nx ny nz");
  std::remove(path.c_str());
}

TEST(CounterPath, SweepsBackAndForthBetweenItsLimits) {
  std::array<AxisSweep, kCounterCount> axes{};
  // Counter 1 starts at 0 and steps 0.4 between -1 and 1; counter 6 has step 0 and a zero-width
  // range, so it never moves.
  axes[0] = {0.0, 0.4, -1.0, 1.0};
  axes[5] = {2.0, 0.0, 2.0, 2.0};
  CounterPath path(axes);
  // 0.8 + 0.4 would pass 1, so the value stays at 0.8 for one step and turns back; the same
  // happens at -0.8.
  const double expected[] = {0.0, 0.4, 0.8, 0.8, 0.4, 0.0, -0.4, -0.8, -0.8, -0.4};
  for (double x : expected) {
    EXPECT_NEAR(path.Values()[0], x, 1e-12);
    EXPECT_EQ(path.Values()[5], 2.0);
    path.Advance();
  }
  // Restart puts the counter back at its start, 0.
  path.Restart();
  EXPECT_EQ(path.Values()[0], 0.0);
}

}  // namespace
}  // namespace ecusim
