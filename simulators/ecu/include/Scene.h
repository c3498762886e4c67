// What the scanner looks at: spheres and planes in the frame of the poses
// that the counter kinematics give, and the path along which the counters
// move while the unit streams.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "EcuProtocol.h"

namespace ecusim {

// A union of solids: balls, and half-spaces behind planes (the side opposite
// to the normal).
struct Scene {
  std::vector<CQV_Sphere> spheres;
  std::vector<CQV_Plane> planes;

  std::size_t ItemCount() const { return spheres.size() + planes.size(); }

  // Negative inside the union, positive outside, 0 on its surface; for a
  // single solid the value is the signed distance. +infinity for an empty
  // scene.
  double SignedDistance(const _S_point& p) const;
};

// One counter's scripted motion: it starts at start and moves by step each
// frame, turning back at min and max (a step of 0 keeps it still).
struct AxisSweep {
  double start = 0.0;
  double step = 0.0;
  double min = 0.0;
  double max = 0.0;
};

class CounterPath {
 public:
  CounterPath() = default;
  explicit CounterPath(const std::array<AxisSweep, kCounterCount>& axes);

  const std::array<double, kCounterCount>& Values() const { return m_values; }
  void Advance();  // one frame
  void Restart();  // back to the start values

 private:
  std::array<AxisSweep, kCounterCount> m_axes{};
  std::array<double, kCounterCount> m_values{};
  std::array<double, kCounterCount> m_steps{};
};

// A scene file: one item a line, numbers in the "C" form, '#' starts a comment.
//   sphere <cx> <cy> <cz> <radius>
//   plane  <ox> <oy> <oz> <nx> <ny> <nz>
//   sweep  <counter 1-6> <start> <step> <min> <max>
// Every image point of a line is tested against every sphere and plane: a
// scene file holds at most kMaxSceneItems of them.
inline constexpr std::size_t kMaxSceneItems = 64;
struct SceneDescription {
  Scene scene;
  std::array<AxisSweep, kCounterCount> sweeps{};
};

// Parses a scene text. On failure answers false, sets error to a text naming
// the line (the bytes it quotes escaped), and leaves out unchanged.
bool ParseScene(std::string_view text, SceneDescription& out, std::string& error);
// Reads and parses a scene file (at most 1 MiB).
bool LoadScene(const std::string& path, SceneDescription& out, std::string& error);

// The built-in scene, framed for the demo camera (DemoCamera.h): a wall at a
// depth of 130 mm with a 25 mm reference sphere resting against it, swept
// across by the third counter from -40 to 40 mm in steps of 0.25 mm.
SceneDescription DemoScene();

}  // namespace ecusim
