// Two-camera fusion: the settings file, the set-up against a generated head
// of known geometry, the correction map, and fused profiles against the
// generator's true profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CQV_CameraPoint.h"
#include "CQV_ListPoint.h"
#include "CQV_Reference.h"
#include "FusionFixture.h"
#include "IniProfile.h"

namespace {

using namespace fusiontest;
using synthetic::TwoCameraOptions;
using synthetic::TwoCameraRig;

TEST(FusionSettingsTest, EveryKeyIsTakenOnlyWithinItsRange) {
  struct Case {
    const char* line;
    bool read;
    double FusionSettings::*real;
    int FusionSettings::*integer;
    double expected;
    int gapLimit = -1;  // 0 or 1: the value is that model's gap limit
  };
  using S = FusionSettings;
  const Case cases[] = {
      {"BOTTOM_FIELD_TOLERANCE=4094.5", true, &S::bottomTolerance, nullptr, 4094.5},
      {"BOTTOM_FIELD_TOLERANCE=4095", false, &S::bottomTolerance, nullptr, 5},
      {"BOTTOM_FIELD_TOLERANCE=0", false, &S::bottomTolerance, nullptr, 5},
      {"BOTTOM_FIELD_TOLERANCE=abc", false, &S::bottomTolerance, nullptr, 5},
      {"BOTTOM_FIELD_TOLERANCE=", false, &S::bottomTolerance, nullptr, 5},
      {"BOTTOM_FIELD_TOLERANCE=1e2", false, &S::bottomTolerance, nullptr, 5},
      {"ANGLE_PARASITE=89.5", true, &S::parasiteAngle, nullptr, 89.5},
      {"ANGLE_PARASITE=90", false, &S::parasiteAngle, nullptr, 40},
      {"DEBUG_MODE=2", false, nullptr, &S::debugMode, 0},
      {"DEBUG_STRIPE_NUMBER=-7", true, nullptr, &S::debugStripeNumber, -7},
      {"COMPRESS_PERCENT=1", false, &S::compressPercent, nullptr, 99},
      {"COMPRESS_PERCENT=1.5", true, &S::compressPercent, nullptr, 1.5},
      {"COMPRESS_PERCENT=100", true, &S::compressPercent, nullptr, 100},
      {"COMPRESS_PERCENT=100.5", false, &S::compressPercent, nullptr, 99},
      {"SOURCE=1", true, nullptr, &S::sourceMode, 1},
      {"SOURCE=2", false, nullptr, &S::sourceMode, 0},
      {"U_MAP_SIZE=5", true, nullptr, &S::radiusCells, 5},
      {"V_MAP_SIZE=7", true, nullptr, &S::angleCells, 7},
      {"U_MAP_SIZE=254", true, nullptr, &S::radiusCells, 254},
      {"U_MAP_SIZE=255", false, nullptr, &S::radiusCells, 10},
      {"V_MAP_SIZE=1", false, nullptr, &S::angleCells, 10},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=15", false, nullptr, nullptr, 0.7, 1},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=14.5", true, nullptr, nullptr, 14.5, 1},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=0", false, nullptr, nullptr, 0.7, 1},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSA=2.5", true, nullptr, nullptr, 2.5, 0},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSA=15", false, nullptr, nullptr, 0.4, 0},
      {"WEIGHTS_LIMIT=2", false, &S::weightLimit, nullptr, 100},
      {"WEIGHTS_LIMIT=3", true, &S::weightLimit, nullptr, 3},
      {"DECIMATION=99", true, nullptr, &S::decimation, 99},
      {"DECIMATION=100", false, nullptr, &S::decimation, 1},
      {"DECIMATION=0", false, nullptr, &S::decimation, 1},
  };
  HardwareFolder hardware;
  for (const Case& c : cases) {
    const auto valueOf = [&c](const FusionSettings& s) {
      if (c.gapLimit >= 0) return s.gapLimit[c.gapLimit];
      return c.real ? s.*c.real : s.*c.integer;
    };
    hardware.WriteSettings(std::string(c.line) + "\n");
    CQV_Fusion fusion(nullptr, 99.0, 0);
    EXPECT_EQ(fusion.ReadIniFile(), c.read) << c.line;
    EXPECT_EQ(valueOf(fusion.GetSettings()), c.expected) << c.line;
    // The same settings given as bytes.
    CQV_Fusion fromBytes(nullptr, 99.0, 0);
    EXPECT_EQ(fromBytes.ReadSettings(platform::IniReader::FromBytes("[FUSION]\n" + std::string(c.line))), c.read);
    EXPECT_EQ(valueOf(fromBytes.GetSettings()), c.expected) << c.line;
  }
  // Settings given as bytes are not read again from the file at the set-up.
  hardware.WriteSettings("DECIMATION=4\n");
  CQV_Fusion given(nullptr, 99.0, 0);
  EXPECT_TRUE(given.ReadSettings(platform::IniReader::FromBytes("[FUSION]\nDECIMATION=7\n")));
  const std::vector<double> head = TwoCameraRig(TwoCameraOptions{}).Coefficients();
  EXPECT_TRUE(given.Init(10, head.data()));
  EXPECT_EQ(given.GetSettings().decimation, 7);
  hardware.WriteSettings("DISTANCE_SOURCE_FOR_NDSA=500\nGAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=14.9\nCLEAN_MODE=1\n");
  CQV_Fusion fusion(nullptr, 98.0, 0);
  EXPECT_TRUE(fusion.ReadIniFile());
  EXPECT_EQ(fusion.GetSettings().sourceDistance[0], 500.0);
  EXPECT_EQ(fusion.GetSettings().gapLimit[1], 14.9);
  EXPECT_TRUE(fusion.GetSettings().cleanMode);
  EXPECT_EQ(fusion.GetSettings().compressPercent, 98.0);
  hardware.WriteSettings("CLEAN_MODE=2\n");
  EXPECT_TRUE(fusion.ReadIniFile());
  EXPECT_FALSE(fusion.GetSettings().cleanMode);
}

TEST(FusionSettingsTest, FileIsFoundInTheHardwareFolderWithoutRegardToCase) {
  HardwareFolder hardware;
  CQV_Fusion missing(nullptr, 99.0, 0);
  EXPECT_FALSE(missing.ReadIniFile());
  hardware.WriteSettings("DECIMATION=4\n", "vfusion.ini");
  CQV_Fusion fusion(nullptr, 99.0, 0);
  EXPECT_TRUE(fusion.ReadIniFile());
  EXPECT_EQ(fusion.GetSettings().decimation, 4);
  EXPECT_EQ(CQV_Fusion::SettingsFilePath(), hardware.folder / "vfusion.ini");
}

// U_MAP_SIZE sizes the map along the radius (U, index i) and V_MAP_SIZE
// along the angle (V, index j).
TEST(FusionMapTest, USizesTheRadiusAndVTheAngle) {
  HardwareFolder hardware;
  hardware.WriteSettings("U_MAP_SIZE=5\nV_MAP_SIZE=7\nDEBUG_MODE=1\n");
  CQV_File file;
  const TwoCameraRig rig(TwoCameraOptions{});
  const auto fusion = MakeFusion(file, rig);
  int U = 0;
  int V = 0;
  const FusionMapCell* cells = fusion->GetMap(U, V);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(U, 5);
  EXPECT_EQ(V, 7);
  EXPECT_NEAR(cells[0].radius, fusion->GetMinRadius(), 1e-9);
  EXPECT_NEAR(cells[4].radius, fusion->GetMaxRadius(), 1e-9);
  EXPECT_EQ(cells[4].angle, cells[0].angle);
  EXPECT_NEAR(cells[6 * 5].angle, fusion->GetMaxAngle(), 1e-12);
  EXPECT_EQ(cells[6 * 5].radius, cells[0].radius);
  const std::string log = hardware.Log();
  EXPECT_NE(log.find("Rayon : \nTaille de la nappe : 5\n"), std::string::npos);
  EXPECT_NE(log.find("Theta : \nTaille de la nappe: 7\n"), std::string::npos);
}

// The set-up finds the head's geometry: model, depth axis, laser source,
// sampling range; for every orientation of the field in the plane.
TEST(FusionSetupTest, ModelAxisAndSourceOfGeneratedHeads) {
  struct Case {
    double farWidth;
    double sourceDistance;
    int orientation;
    CQV_Fusion::Model model;
    CQV_Fusion::Axis axis;
    double gapLimit;
  };
  const Case cases[] = {
      {25.0, 407.6, 0, CQV_Fusion::modelNDSA, CQV_Fusion::axisUDecreasing, 0.4},
      {25.0, 407.6, 1, CQV_Fusion::modelNDSA, CQV_Fusion::axisUIncreasing, 0.4},
      {25.0, 407.6, 2, CQV_Fusion::modelNDSA, CQV_Fusion::axisVDecreasing, 0.4},
      {25.0, 407.6, 3, CQV_Fusion::modelNDSA, CQV_Fusion::axisVIncreasing, 0.4},
      {29.0, 407.6, 0, CQV_Fusion::modelNDSA, CQV_Fusion::axisUDecreasing, 0.4},
      {70.0, 552.6, 1, CQV_Fusion::modelNDSB, CQV_Fusion::axisUIncreasing, 0.7},
      {66.0, 552.6, 3, CQV_Fusion::modelNDSB, CQV_Fusion::axisVIncreasing, 0.7},
  };
  HardwareFolder hardware;
  for (const Case& c : cases) {
    TwoCameraOptions options;
    options.farWidth = c.farWidth;
    options.sourceDistance = c.sourceDistance;
    options.fieldDepth = c.farWidth + 15.0;
    options.orientation = c.orientation;
    const TwoCameraRig rig(options);
    CQV_File file;
    const auto fusion = MakeFusion(file, rig, 100.0);
    ASSERT_NE(fusion, nullptr);
    const std::string what = "width " + std::to_string(c.farWidth) + " orientation " + std::to_string(c.orientation);
    EXPECT_EQ(fusion->GetModel(), c.model) << what;
    EXPECT_EQ(fusion->GetAxis(), c.axis) << what;
    EXPECT_EQ(fusion->GetGapLimit(), c.gapLimit) << what;
    EXPECT_NEAR(fusion->GetFarWidth(), c.farWidth, 1e-9) << what;
    EXPECT_NEAR(fusion->GetOrigin().u, rig.Source().u, 1e-9) << what;
    EXPECT_NEAR(fusion->GetOrigin().v, rig.Source().v, 1e-9) << what;
    // The angle range spans camera 1's fan (camera 2's is wider), and the
    // radius range the field's depth plus 1 mm on each side.
    const double halfFan = std::atan(c.farWidth / 2.0 / (c.sourceDistance + options.fieldDepth / 2.0));
    EXPECT_NEAR(fusion->GetMaxAngle(), 2.0 * halfFan, 1e-9) << what;
    const double near = options.sourceDistance - options.fieldDepth * options.secondDepth / 2.0;
    const double far = options.sourceDistance + options.fieldDepth * options.secondDepth / 2.0;
    EXPECT_NEAR(fusion->GetMinRadius(), near / std::cos(halfFan) - 1.0, 1e-9) << what;
    EXPECT_NEAR(fusion->GetMaxRadius(), far / std::cos(halfFan) + 1.0, 1e-9) << what;
  }
}

// Each model fuses with the gap limit of its own key; a value out of range
// leaves the model's default.
TEST(FusionSetupTest, EachModelTakesTheGapLimitOfItsKey) {
  struct Case {
    const char* settings;
    double farWidth;
    double sourceDistance;
    double gapLimit;
  };
  const Case cases[] = {
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=3.5\n", 70.0, 552.6, 3.5},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=3.5\n", 25.0, 407.6, 0.4},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB=15\n", 70.0, 552.6, 0.7},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSA=1.25\n", 25.0, 407.6, 1.25},
      {"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSA=1.25\n", 70.0, 552.6, 0.7},
  };
  HardwareFolder hardware;
  for (const Case& c : cases) {
    hardware.WriteSettings(c.settings);
    TwoCameraOptions options;
    options.farWidth = c.farWidth;
    options.sourceDistance = c.sourceDistance;
    options.fieldDepth = c.farWidth + 15.0;
    CQV_File file;
    const auto fusion = MakeFusion(file, TwoCameraRig(options), 100.0);
    ASSERT_NE(fusion, nullptr);
    EXPECT_EQ(fusion->GetGapLimit(), c.gapLimit) << c.settings << " width " << c.farWidth;
  }
}

// An unknown model has no source and no gap limit: it refuses to fuse.
TEST(FusionSetupTest, UnknownModelRefusesToFuse) {
  HardwareFolder hardware;
  hardware.WriteSettings("DEBUG_MODE=1\n");
  TwoCameraOptions options;
  options.farWidth = 45.0;
  options.fieldDepth = 60.0;
  TwoCameraRig rig(options);
  CQV_File file;
  const auto fusion = MakeFusion(file, rig);
  EXPECT_TRUE(fusion->IsSetUp());
  EXPECT_EQ(fusion->GetModel(), CQV_Fusion::modelUnknown);
  EXPECT_EQ(fusion->GetGapLimit(), 0.0);
  // No shift from the field centre.
  EXPECT_NEAR(fusion->GetOrigin().u, rig.Centre().u, 1e-9);
  EXPECT_NE(hardware.Log().find("Modele Inconnu !!\n"), std::string::npos);
  const synthetic::Profile profile = synthetic::StraightProfile(options.sourceDistance);
  int quality = 0;
  EXPECT_EQ(fusion->Fuse(ToListLC(rig.See(0, profile)).get(), ToListLC(rig.See(1, profile)).get(), true, nullptr,
                         &quality),
            nullptr);
  EXPECT_EQ(quality, 255);
  EXPECT_EQ(fusion->GetStripeCount(), 0);
}

// The boxes are the common field: their corners map into both cameras' windows.
TEST(FusionSetupTest, BoxesLieInBothCameras) {
  HardwareFolder hardware;
  for (int orientation = 0; orientation < 4; ++orientation) {
    TwoCameraOptions options;
    options.orientation = orientation;
    const TwoCameraRig rig(options);
    CQV_File file;
    const auto fusion = MakeFusion(file, rig);
    for (int camera = 0; camera < 2; ++camera) {
      const CQV_Fusion::ImageBox& box = fusion->GetBox(camera);
      EXPECT_LT(box.firstRow, box.lastRow);
      EXPECT_LT(box.firstColumn, box.lastColumn);
      for (float row : {box.firstRow, box.lastRow}) {
        for (float column : {box.firstColumn, box.lastColumn}) {
          CQV_Fusion::PlanePoint p;
          ASSERT_TRUE(fusion->ImageToPlane(camera, row, column, p));
          double l = 0;
          double c = 0;
          ASSERT_TRUE(fusion->PlaneToImage(1 - camera, p.u, p.v, l, c));
          EXPECT_GE(l, CQV_Fusion::kFirstRow - 1e-6) << orientation;
          EXPECT_LE(l, CQV_Fusion::kLastRow + 1e-6) << orientation;
          EXPECT_GE(c, CQV_Fusion::kFirstColumn - 1e-6) << orientation;
          EXPECT_LE(c, CQV_Fusion::kLastColumn + 1e-6) << orientation;
        }
      }
    }
    // The two cameras see their sides the other way up.
    EXPECT_NE(fusion->IsReversed(0), fusion->IsReversed(1));
  }
}

TEST(FusionSetupTest, SourceModeOneSamplesFromTheRowLinesMeetingPoint) {
  HardwareFolder hardware;
  TwoCameraOptions options;
  options.convergenceBehind = 30.0;
  const TwoCameraRig rig(options);
  CQV_File file;
  const auto fromSource = MakeFusion(file, rig, 99.0, 0);
  const auto fromRows = MakeFusion(file, rig, 99.0, 1);
  EXPECT_NEAR(fromSource->GetOrigin().u, rig.Source().u, 1e-9);
  EXPECT_NEAR(fromRows->GetOrigin().u, rig.Source().u - 30.0, 1e-6);
  EXPECT_NEAR(fromRows->GetOrigin().v, rig.Source().v, 1e-6);
}

TEST(FusionSetupTest, CompressionPullsFacingCornersTogether) {
  HardwareFolder hardware;
  const TwoCameraRig rig(TwoCameraOptions{});
  CQV_File file;
  hardware.WriteSettings("COMPRESS_PERCENT=100\n");
  const auto off = MakeFusion(file, rig, 99.0);
  hardware.WriteSettings("COMPRESS_PERCENT=1\n");
  const auto refused = MakeFusion(file, rig, 99.0);
  hardware.WriteSettings("DEBUG_MODE=1\n");
  const auto defaults = MakeFusion(file, rig, 99.0);
  EXPECT_EQ(refused->GetSettings().compressPercent, 99.0);
  const auto& open = off->GetCommonField();
  const auto& shrunk = refused->GetCommonField();
  EXPECT_NEAR(shrunk[1].u - shrunk[0].u, 0.99 * (open[1].u - open[0].u), 1e-9);
  EXPECT_NEAR(shrunk[0].v - shrunk[3].v, 0.99 * (open[0].v - open[3].v), 1e-9);
  EXPECT_NEAR(shrunk[2].u - shrunk[3].u, 0.99 * (open[2].u - open[3].u), 1e-9);
  EXPECT_EQ(defaults->GetCommonField()[0].u, shrunk[0].u);
  EXPECT_NE(hardware.Log().find("(Comprim\xC3\xA9" "e \xC3\xA0 99.000000 pourcent)\n"), std::string::npos);
}

TEST(FusionSetupTest, CoefficientCountsAndValues) {
  const TwoCameraRig rig(TwoCameraOptions{});
  HardwareFolder hardware;
  CQV_File file;
  CQV_Fusion fusion(&file, 99.0, 0);
  std::vector<double> eight = rig.Coefficients(8);
  EXPECT_TRUE(fusion.Init(8, eight.data()));
  EXPECT_EQ(fusion.GetModel(), CQV_Fusion::modelNDSA);
  const std::vector<double> ten = rig.Coefficients(10);
  for (int K : {0, 7, 9, 11, 16}) EXPECT_FALSE(fusion.Init(K, ten.data())) << K;
  EXPECT_FALSE(fusion.IsSetUp());
  EXPECT_FALSE(fusion.Init(10, nullptr));
  eight[3] = NAN;
  EXPECT_FALSE(fusion.Init(8, eight.data()));
  CQV_Fusion::PlanePoint p;
  EXPECT_FALSE(fusion.ImageToPlane(0, 300, 400, p));
}

TEST(FusionMapTest, SizesAreRefusedOutsideTwoTo254) {
  CQV_Fusion fusion(nullptr, 99.0, 0);
  int U = 0;
  int V = 0;
  EXPECT_TRUE(fusion.SetMapSize(254, 2));
  EXPECT_NE(fusion.GetMap(U, V), nullptr);
  EXPECT_EQ(U, 254);
  for (auto [u, v] : {std::pair{1, 5}, {255, 2}, {3, 255}}) {
    EXPECT_FALSE(fusion.SetMapSize(u, v));
    EXPECT_EQ(fusion.GetMap(U, V), nullptr);
    EXPECT_EQ(U, 0);
    EXPECT_EQ(V, 0);
  }
  // Both sizes are 0 now: giving one is not enough.
  EXPECT_FALSE(fusion.SetMapSize(4, 0));
  EXPECT_TRUE(fusion.SetMapSize(4, 3));
  const std::vector<FusionMapCell> wrongCount(11);
  EXPECT_FALSE(fusion.SetMapSize(4, 3, wrongCount));
}

// A 3 x 3 map over a generated head's field, with gap i + 10 j in cell (i, j).
class SmallMapTest : public ::testing::Test {
 protected:
  SmallMapTest() {
    const TwoCameraRig rig(TwoCameraOptions{});
    const std::vector<double> coefficients = rig.Coefficients();
    fusion.Init(10, coefficients.data());
    std::vector<FusionMapCell> cells(9);
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) cells[static_cast<std::size_t>(i + 3 * j)].gap = i + 10.0 * j;
    fusion.SetMapSize(3, 3, cells);
    int U = 0;
    int V = 0;
    map = fusion.GetMap(U, V);
    r0 = map[0].radius;
    dr = map[1].radius - r0;
    a0 = map[0].angle;
    da = map[3].angle - a0;
  }
  double Gap(int i, int j) const { return map[i + 3 * j].gap; }
  double Weight(int i, int j) const { return map[i + 3 * j].weight; }

  HardwareFolder hardware;
  CQV_File file;
  CQV_Fusion fusion{&file, 99.0, 0};
  const FusionMapCell* map = nullptr;
  double r0 = 0, dr = 0, a0 = 0, da = 0;
};

TEST_F(SmallMapTest, BilinearValuesAndUpdates) {
  EXPECT_NEAR(fusion.InterpolateMap(0, 0, r0 + 0.25 * dr, a0 + 0.5 * da), 0.25 + 5.0, 1e-9);
  EXPECT_NEAR(fusion.InterpolateMap(1, 1, r0 + 2.0 * dr, a0 + 2.0 * da), 22.0, 1e-9);
  // Patches reaching outside the map read 0.
  EXPECT_EQ(fusion.InterpolateMap(2, 0, r0 + 2.0 * dr, a0), 0.0);
  EXPECT_EQ(fusion.InterpolateMap(0, -1, r0, a0), 0.0);

  fusion.UpdateMap(0, 0, r0, a0, 4.0);
  EXPECT_EQ(Gap(0, 0), 4.0);  // 0 + 4 x 1 / (0 + 1)
  EXPECT_EQ(Gap(1, 1), 11.0);
  for (auto [i, j] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}}) EXPECT_EQ(Weight(i, j), 1.0);
  fusion.UpdateMap(0, 0, r0 + 0.5 * dr, a0, 2.0);
  EXPECT_EQ(Gap(0, 0), 4.5);  // + 2 x 0.5 / (1 + 1)
  EXPECT_EQ(Gap(1, 0), 1.5);
  EXPECT_EQ(Weight(0, 0), 2.0);
  EXPECT_EQ(Weight(2, 2), 0.0);

  // Cells outside the map are never written.
  fusion.UpdateMap(2, 2, r0, a0, 1.0);
  fusion.UpdateMap(1, 2, r0, a0, 1.0);
  fusion.UpdateMap(0, 0, r0, a0, NAN);
  EXPECT_EQ(Gap(2, 2), 22.0);
  EXPECT_EQ(Weight(1, 2), 0.0);
  EXPECT_EQ(Gap(0, 0), 4.5);
}

TEST_F(SmallMapTest, FillRateRmsAndWeightLimit) {
  for (int k = 0; k < 150; ++k) fusion.UpdateMap(0, 0, r0, a0, 0.0);
  EXPECT_EQ(Weight(0, 0), 100.0);
  // Four cells at 100 of nine: mean weight 400 / 9 of the limit 100.
  EXPECT_NEAR(fusion.GetMapFillRate(), 400.0 / 9.0, 1e-9);
  // Every cell but (0, 0) has a gap: 1, 2, 10, 11, 12, 20, 21, 22.
  EXPECT_NEAR(fusion.GetMapRms(), std::sqrt((1 + 4 + 100 + 121 + 144 + 400 + 441 + 484) / 8.0), 1e-9);
  CQV_Fusion empty(nullptr, 99.0, 0);
  EXPECT_EQ(empty.GetMapFillRate(), 0.0);
  EXPECT_EQ(empty.GetMapRms(), 0.0);
}

TEST_F(SmallMapTest, CellsThatAreNotNumbersAreCleared) {
  std::vector<FusionMapCell> cells(4);
  cells[1].gap = NAN;
  cells[2].weight = INFINITY;
  cells[3].gap = 0.5;
  cells[3].weight = -2.0;
  ASSERT_TRUE(fusion.SetMapSize(2, 2, cells));
  int U = 0;
  int V = 0;
  const FusionMapCell* cleared = fusion.GetMap(U, V);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(cleared[k].gap, 0.0) << k;
    EXPECT_EQ(cleared[k].weight, 0.0) << k;
  }
}

// Two identical homographies on a straight profile: every gap is 0 and the
// points come out where they went in.
TEST(FusionFuseTest, IdenticalCamerasOnAStraightProfile) {
  HardwareFolder hardware;
  TwoCameraOptions options;
  options.identical = true;
  TwoCameraRig rig(options);
  CQV_File file;
  const auto fusion = MakeFusion(file, rig);
  const synthetic::Profile profile = synthetic::StraightProfile(options.sourceDistance, 0.3);
  const auto first = ToListLC(rig.See(0, profile));
  const auto second = ToListLC(rig.See(1, profile));
  ASSERT_EQ(first->GetSize(), 575);
  int quality = -1;
  const auto fused = fusion->Fuse(first.get(), second.get(), true, nullptr, &quality);
  ASSERT_NE(fused, nullptr);
  EXPECT_EQ(quality, 0);
  const CQV_Fusion::ImageBox& box = fusion->GetBox(0);
  int inside = 0;
  for (int k = 0; k < first->GetSize(); ++k) {
    const _S_point_lc& p = first->GetAt(k);
    if (p.l >= box.firstRow && p.l <= box.lastRow && p.c >= box.firstColumn && p.c <= box.lastColumn) ++inside;
  }
  ASSERT_EQ(fused->GetSize(), 2 * inside);
  std::vector<CQV_Point> seen;
  for (int k = 0; k < first->GetSize(); ++k) {
    const synthetic::PlanePoint p = rig.Camera(0).ToPlane(first->GetAt(k).l, first->GetAt(k).c);
    seen.emplace_back(p.u, p.v, 0.0);
  }
  for (int k = 0; k < fused->GetSize(); ++k) {
    const auto& point = dynamic_cast<const CQV_CameraPoint&>((*fused)[k]);
    // Where an image point put it.
    double nearest = INFINITY;
    for (const CQV_Point& p : seen) nearest = std::min(nearest, p.Distance(point));
    EXPECT_LT(nearest, 1e-9) << k;
    // On the profile, within the float rounding of the image points.
    EXPECT_LT(std::fabs(rig.RadialError(profile, Plane(point))), 1e-5) << k;
    // Entries of equal angle keep camera 1 first.
    EXPECT_EQ(point.m_flag, k % 2 == 0 ? 1 : 2) << k;
  }
  int U = 0;
  int V = 0;
  const FusionMapCell* map = fusion->GetMap(U, V);
  double weights = 0;
  for (int k = 0; k < U * V; ++k) {
    EXPECT_LT(std::fabs(map[k].gap), 1e-9);
    weights += map[k].weight;
  }
  EXPECT_GT(weights, 0.0);
}

// A point of one camera thrown off the profile while its neighbours stay on
// it (a reflection) turns back on itself sharper than the parasite angle:
// it is rejected, fused with nothing and not output; the other camera's
// points beside it then have no partner on that side and stay where they
// are. A spike of 0.3 mm lies within the gap limit (0.4): kept, it would
// be fused and pull the other camera's points off the profile. With a
// parasite angle narrower than the spike's turn, it is kept.
TEST(FusionFuseTest, SpikesAreRejected) {
  TwoCameraOptions options;
  options.identical = true;
  TwoCameraRig rig(options);
  const synthetic::Profile profile = synthetic::StraightProfile(options.sourceDistance, 0.3);
  const std::vector<synthetic::ImagePoint> truth = rig.See(0, profile);
  // The column that puts the point of a row the given distance beyond the profile.
  const auto spike = [&](int camera, std::size_t k, double beyond) {
    synthetic::ImagePoint p = truth[k];
    const double perColumn =
        rig.RadialError(profile, rig.Camera(camera).ToPlane(p.row, p.column + 1.0)) -
        rig.RadialError(profile, rig.Camera(camera).ToPlane(p.row, p.column));
    p.column += static_cast<float>(beyond / perColumn);
    const double error = rig.RadialError(profile, rig.Camera(camera).ToPlane(p.row, p.column));
    EXPECT_NEAR(error, beyond, 0.01);
    return p;
  };
  std::vector<synthetic::ImagePoint> first = truth;
  std::vector<synthetic::ImagePoint> second = truth;
  first[300] = spike(0, 300, 0.3);
  second[200] = spike(1, 200, -0.3);
  for (bool rejected : {true, false}) {
    HardwareFolder hardware;
    hardware.WriteSettings(rejected ? "" : "ANGLE_PARASITE=5\n");
    CQV_File file;
    const auto fusion = MakeFusion(file, rig);
    ASSERT_NE(fusion, nullptr);
    const auto fused = fusion->Fuse(ToListLC(first).get(), ToListLC(second).get(), true, nullptr, nullptr);
    ASSERT_NE(fused, nullptr);
    const CQV_Fusion::ImageBox& box = fusion->GetBox(0);
    int inside = 0;
    for (const synthetic::ImagePoint& p : truth)
      inside += p.row >= box.firstRow && p.row <= box.lastRow && p.column >= box.firstColumn && p.column <= box.lastColumn;
    ASSERT_GT(inside, 300);
    int off = 0;
    for (int k = 0; k < fused->GetSize(); ++k) off += std::fabs(rig.RadialError(profile, Plane((*fused)[k]))) > 1e-5;
    if (rejected) {
      EXPECT_EQ(fused->GetSize(), 2 * inside - 2);
      EXPECT_EQ(off, 0);
    } else {
      EXPECT_EQ(fused->GetSize(), 2 * inside);
      EXPECT_GE(off, 2);
    }
  }
}

// With a known offset between the cameras and bounded noise (amplitude a
// along the rays), the map learns the offset, and each fused point lies
// within the noise of the true profile: a point corrected by its partners
// is the mean of its own distance (within a of camera 1's or camera 2's
// truth) and of the line through its two partners of the other camera
// (between the partners, so within a of the other truth as well): it lies
// within a of the true profile. A point corrected by the map (the ends of
// the profile) lies within a plus half the map's error.
TEST(FusionFuseTest, LearnsTheOffsetAndFusesOntoTheTrueProfile) {
  HardwareFolder hardware;
  TwoCameraOptions options;
  options.offset = 0.2;
  options.noise = 0.02;
  options.shift = {3.0, -2.0};
  TwoCameraRig rig(options);
  CQV_File file;
  const auto fusion = MakeFusion(file, rig);
  // Profiles across the field's depth (reach: 17 mm either side of the
  // centre), tilted both ways.
  const auto profileOf = [&](int k, double reach) {
    const double depth = options.sourceDistance + reach * std::sin(0.37 * k);
    return synthetic::StraightProfile(depth, 0.15 * std::sin(1.3 * k));
  };
  int quality = 0;
  for (int k = 0; k < 200; ++k) {
    const synthetic::Profile profile = profileOf(k, 17.0);
    fusion->Fuse(ToListLC(rig.See(0, profile)).get(), ToListLC(rig.See(1, profile)).get(), true, nullptr, &quality);
  }
  // The quality is the mean gap against the gap limit: 0.2 / 0.4 x 255.
  EXPECT_NEAR(quality, 128, 2);

  // Cells well inside the swept depths have learned the offset.
  int U = 0;
  int V = 0;
  const FusionMapCell* map = fusion->GetMap(U, V);
  double worstCell = 0.0;
  int learned = 0;
  for (int k = 0; k < U * V; ++k) {
    if (std::fabs(map[k].radius - options.sourceDistance) > 12.0) continue;
    ASSERT_EQ(map[k].weight, 100.0) << k;
    ++learned;
    worstCell = std::max(worstCell, std::fabs(map[k].gap - options.offset));
  }
  EXPECT_EQ(learned, 60);
  EXPECT_LT(worstCell, options.noise);

  // Profiles whose points fall in the patches of those cells.
  const double bound = options.noise + worstCell / 2.0;
  for (int k = 200; k < 210; ++k) {
    const synthetic::Profile profile = profileOf(k, 6.0);
    const auto fused = fusion->Fuse(ToListLC(rig.See(0, profile)).get(), ToListLC(rig.See(1, profile)).get(), true,
                                    nullptr, &quality);
    ASSERT_NE(fused, nullptr);
    EXPECT_GT(fused->GetSize(), 1000);
    double worst = 0.0;
    for (int i = 0; i < fused->GetSize(); ++i)
      worst = std::max(worst, std::fabs(rig.RadialError(profile, Plane((*fused)[i]))));
    EXPECT_LE(worst, bound) << "profile " << k;
  }
}

// Points whose other-camera neighbours lie farther apart than the neighbour
// angle limit have no partners: unmoved on an empty map, dropped in clean mode.
TEST(FusionFuseTest, PointsWithoutPartners) {
  for (bool clean : {false, true}) {
    HardwareFolder hardware;
    hardware.WriteSettings(clean ? "CLEAN_MODE=1\n" : "");
    TwoCameraOptions options;
    options.offset = 0.2;
    TwoCameraRig rig(options);
    CQV_File file;
    const auto fusion = MakeFusion(file, rig);
    // Without a map every cell is empty.
    EXPECT_FALSE(fusion->SetMapSize(1, 1));
    const synthetic::Profile profile = synthetic::StraightProfile(options.sourceDistance);
    std::vector<synthetic::ImagePoint> second = rig.See(1, profile);
    // A hole of 40 rows in camera 2.
    second.erase(second.begin() + 250, second.begin() + 290);
    const auto fused = fusion->Fuse(ToListLC(rig.See(0, profile)).get(), ToListLC(second).get(), true, nullptr,
                                    nullptr);
    ASSERT_NE(fused, nullptr);
    int unmoved = 0;
    for (int i = 0; i < fused->GetSize(); ++i) {
      const double error = rig.RadialError(profile, Plane((*fused)[i]));
      if (std::fabs(std::fabs(error) - options.offset / 2.0) < 1e-5) {
        ++unmoved;
      } else {
        EXPECT_LT(std::fabs(error), 1e-5) << i;
      }
    }
    // Camera 1's points between the hole's edges (about 42), and the first and last of the
    // profile, which have no partner on one side.
    if (clean) {
      EXPECT_EQ(unmoved, 0);
    } else {
      EXPECT_GE(unmoved, 42);
      EXPECT_LE(unmoved, 46);
    }
  }
}

TEST(FusionFuseTest, DecimationKeepsEveryNthSortedEntry) {
  HardwareFolder hardware;
  hardware.WriteSettings("DECIMATION=3\n");
  TwoCameraOptions options;
  options.identical = true;
  TwoCameraRig rig(options);
  CQV_File file;
  const auto fusion = MakeFusion(file, rig);
  std::vector<synthetic::ImagePoint> seen = rig.See(0, synthetic::StraightProfile(options.sourceDistance));
  seen.erase(seen.begin(), seen.begin() + 300);
  seen.resize(5);
  const auto fused = fusion->Fuse(ToListLC(seen).get(), ToListLC(seen).get(), true, nullptr, nullptr);
  ASSERT_NE(fused, nullptr);
  // Ten entries, (camera 1, camera 2) per row: entries 0, 3, 6 and 9.
  ASSERT_EQ(fused->GetSize(), 4);
  const int flags[] = {1, 2, 1, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*fused)[k]).m_flag, flags[k]);
}

TEST(FusionFuseTest, PoseAndReferenceFrameMoveTheOutput) {
  HardwareFolder hardware;
  TwoCameraOptions options;
  options.identical = true;
  TwoCameraRig rig(options);
  CQV_File file;
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 10, 20, 30), L"Frame", L"");
  file.SetReference(&frame);
  const auto fusion = MakeFusion(file, rig);
  const auto seen = ToListLC(rig.See(0, synthetic::StraightProfile(options.sourceDistance)));
  const CQV_Matrix pose(10, 20, 30, 40, 50, 60);
  EXPECT_EQ(fusion->Fuse(seen.get(), seen.get(), false, nullptr, nullptr), nullptr);
  const auto plane = fusion->Fuse(seen.get(), seen.get(), true, nullptr, nullptr);
  const auto moved = fusion->Fuse(seen.get(), seen.get(), false, &pose, nullptr);
  ASSERT_EQ(moved->GetSize(), plane->GetSize());
  const CQV_Matrix both = frame * pose;
  for (int k = 0; k < plane->GetSize(); k += 50) EXPECT_LT((both * (*plane)[k]).Distance((*moved)[k]), 1e-9) << k;
  CQV_Fusion orphan(nullptr, 99.0, 0);
  const std::vector<double> coefficients = rig.Coefficients();
  ASSERT_TRUE(orphan.Init(10, coefficients.data()));
  EXPECT_EQ(orphan.Fuse(seen.get(), seen.get(), true, nullptr, nullptr), nullptr);
}

// Points that are not numbers and more points than the working array holds:
// no point that is not a number comes out, none goes into the map.
TEST(FusionFuseTest, BadPointsNeitherEscapeNorPoisonTheMap) {
  HardwareFolder hardware;
  TwoCameraOptions options;
  options.offset = 0.2;
  TwoCameraRig rig(options);
  CQV_File file;
  const auto fusion = MakeFusion(file, rig);
  const synthetic::Profile profile = synthetic::StraightProfile(options.sourceDistance);
  // Three passes of each camera: 3 x 575 points each, more than the 2048 entries.
  std::vector<synthetic::ImagePoint> first;
  std::vector<synthetic::ImagePoint> second;
  for (int pass = 0; pass < 3; ++pass) {
    for (const synthetic::ImagePoint& p : rig.See(0, profile)) first.push_back(p);
    for (const synthetic::ImagePoint& p : rig.See(1, profile)) second.push_back(p);
  }
  first[100].row = NAN;
  first[200].column = NAN;
  first[300].column = INFINITY;
  second[5].row = -INFINITY;
  const auto fused = fusion->Fuse(ToListLC(first).get(), ToListLC(second).get(), true, nullptr, nullptr);
  ASSERT_NE(fused, nullptr);
  EXPECT_LE(fused->GetSize(), CQV_Fusion::kMaxEntries);
  for (int k = 0; k < fused->GetSize(); ++k) {
    EXPECT_TRUE(std::isfinite((*fused)[k].x));
    EXPECT_TRUE(std::isfinite((*fused)[k].y));
  }
  int U = 0;
  int V = 0;
  const FusionMapCell* map = fusion->GetMap(U, V);
  for (int k = 0; k < U * V; ++k) EXPECT_TRUE(std::isfinite(map[k].gap) && std::isfinite(map[k].weight)) << k;
}

}  // namespace
