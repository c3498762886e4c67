// The whole chain against the scene's truth: lines rendered through the kit's
// scanner calibration (CQV_CalibQD read from a .cal file) and mapped back by
// the kit's own steps land on the scene's surfaces.
#include <cmath>
#include <cstdio>
#include <memory>

#include "CQV_CalibQD.h"
#include "DemoModels.h"
#include "EcuTestFixture.h"
#include "TestFiles.h"
#include "Text.h"

namespace ecusim::test {
namespace {

class ThroughCalibration : public UnitTest {
 protected:
  ThroughCalibration() : UnitTest(0.05) {}
};

TEST_F(ThroughCalibration, DecodedPointsLieOnTheScene) {
  const std::string path = WriteTempFile("ecusim_one_quad.cal", OneQuadCalibration());
  auto calibration = std::make_shared<CQV_CalibQD>();
  ASSERT_TRUE(calibration->Read(platform::Utf8ToWide(path), false));
  // The file is not used again once Read has succeeded.
  std::remove(path.c_str());
  // The simulator renders spots through the same calibration the test decodes with, so a mismatch
  // anywhere in the chain shows as distance from the surfaces; the shared_ptr capture keeps the
  // calibration alive for the simulator's calls.
  sim.SetImageToPlane([calibration](double row, double column) {
    return calibration->CameraToLaser(float(row), float(column));
  });

  SceneDescription d;
  d.scene.planes.emplace_back(CQV_Point(0, 100, 0), CQV_Vector(0.1, -1, 0).GetUnit());
  d.scene.spheres.emplace_back(CQV_Point(3, 90, 0), 10.0);
  d.sweeps[0] = {2.0, 0.0, 2.0, 2.0};
  d.sweeps[2] = {-4.0, 2.0, -4.0, 4.0};
  sim.SetScene(d);
  const CounterKinematics kinematics = TranslationKinematics();

  // Starts the continuous stream; each line then arrives as an FE 87 frame.
  ASSERT_EQ(client.Ask({0xFD, 0x82, 0x01, 0x02, 0x01, 0x01}, 4), (Bytes{0xFE, 0x82, 1, 1}));
  int onSphere = 0;
  for (int n = 0; n < 5; ++n) {
    const auto line = client.ReadLine();
    ASSERT_TRUE(line);
    const CQV_Matrix pose = kinematics(line->counters);
    int points = 0;
    for (int k = 1; k <= 480; ++k) {
      // Row k is in word k-1; 0xFFE0 marks a row without a spot, and the low 15 bits give the
      // column in 1/32 pixel, so 0x8000 | 12800 gives column 400.
      const std::uint16_t w = line->words[k - 1];
      if (w == 0xFFE0) continue;
      const CQV_Point p = pose * calibration->CameraToLaser(float(k), float((w & 0x7FFF) / 32.0));
      const double toSphere = std::abs(p.Distance(d.scene.spheres[0]) - 10.0);
      const double toPlane = d.scene.planes[0].Distance(p);
      // Each decoded point must lie within 0.01 of the nearer surface.
      ASSERT_LT(std::min(toSphere, toPlane), 0.01) << "line " << n << " row " << k;
      onSphere += toSphere < toPlane;
      ++points;
    }
    EXPECT_GT(points, 400) << "line " << n;
  }
  // Over five lines more than 200 points must fall nearer the sphere, so it is really hit and not
  // only the plane.
  EXPECT_GT(onSphere, 200);
}

}  // namespace
}  // namespace ecusim::test
