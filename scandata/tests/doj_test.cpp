// DOJ raw-record files: the preamble scan and the files it refuses, the two
// stripe lists, one-camera files, the generated two-camera head's records
// through the fusion, one camera and the profile, and the copy into a TAZ
// file.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "ArchiveRoundTrip.h"
#include "CQV_CameraPoint.h"
#include "CQV_DOJFile.h"
#include "CQV_DOJStripe.h"
#include "DojFixture.h"
#include "FusionFixture.h"
#include "TazFixture.h"

namespace {

using dojtest::Append;
using dojtest::Bytes;
using dojtest::Record;
using fusiontest::HardwareFolder;
using synthetic::TwoCameraOptions;
using synthetic::TwoCameraRig;

constexpr std::int64_t kRecord = 2280;

// A record with one point (row 0, column 1) and the given bytes.
Record Simple(std::uint8_t camera, std::uint8_t preamble = 0, std::uint16_t mask = 0x7FE0) {
  Record r;
  r.homography = {1, 0, 0, 0, 1, 0, 0, 0};
  r.words = {0x8020, 0};
  r.mask = mask;
  r.camera = camera;
  r.preamble = preamble;
  return r;
}

Bytes FileOf(const std::vector<Record>& records) {
  Bytes file;
  for (const Record& r : records) Append(file, r);
  return file;
}

std::vector<std::int64_t> Offsets(const CQV_ListStripe* list) {
  std::vector<std::int64_t> out;
  for (int k = 0; list && k < list->GetSize(); ++k) out.push_back(list->GetAt(k)->GetId());
  return out;
}

class DojTest : public ::testing::Test {
 protected:
  std::unique_ptr<CQV_DOJFile> Open(const Bytes& bytes, bool* opened = nullptr, std::string* error = nullptr) {
    auto file = std::make_unique<CQV_DOJFile>();
    const bool ok = file->Open(platform::Utf8ToWide(hardware.folder.Put("scan.doj", taztest::Text(bytes))), error);
    if (opened) *opened = ok;
    return file;
  }
  static CQV_DOJStripe& StripeOf(const CQV_DOJFile& file, int k) {
    return dynamic_cast<CQV_DOJStripe&>(*file.GetListStripe()->GetAt(k));
  }
  static void Display(CQV_File& file, int smoothCamera, int degree, int neighbours = 1, int firstValue = 0) {
    _S_drawing_parameters display;
    display.SmoothCamera = static_cast<std::uint8_t>(smoothCamera);
    display.SmoothDegree = static_cast<std::uint8_t>(degree);
    display.SmoothNeighbour = static_cast<std::uint8_t>(neighbours);
    display.firstValue = firstValue;
    file.SetDrawingParameters(display);
  }

  HardwareFolder hardware;
};

// Record 0 is a preamble record (camera byte 2), records 1 and 2 the
// cameras 1 and 2: two records per stripe from 2280.
TEST_F(DojTest, PreambleAndStripes) {
  bool opened = false;
  const auto file =
      Open(FileOf({Simple(2, 1), Simple(1), Simple(2), Simple(1), Simple(2)}), &opened);
  ASSERT_TRUE(opened) << file->GetLastError();
  EXPECT_EQ(file->GetRecordsPerStripe(), 2);
  EXPECT_EQ(file->GetDataStart(), kRecord);
  EXPECT_EQ(file->GetReadPosition() % kRecord, 0u);
  EXPECT_EQ(Offsets(file->GetListStripe()), (std::vector<std::int64_t>{kRecord, 3 * kRecord}));
  EXPECT_EQ(file->GetListStripe()->GetAt(0)->GetIndexRef(), 1);
  EXPECT_EQ(file->GetListStripe()->GetAt(1)->GetIndexRef(), 2);
  // The second list: the stripes from the start of the file that it holds
  // whole (two of the ten), numbered 0.
  EXPECT_EQ(Offsets(file->GetSecondListStripe()), (std::vector<std::int64_t>{0, 2 * kRecord}));
  EXPECT_EQ(file->GetSecondListStripe()->GetAt(1)->GetIndexRef(), 0);
  // Without preamble the data start at 0.
  const auto plain = Open(FileOf({Simple(1), Simple(2), Simple(1), Simple(2)}), &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(plain->GetDataStart(), 0);
  EXPECT_EQ(Offsets(plain->GetListStripe()), (std::vector<std::int64_t>{0, 2 * kRecord}));
  // A longer file: ten stripes in the second list, no more.
  std::vector<Record> many;
  for (int k = 0; k < 30; ++k) many.push_back(Simple(static_cast<std::uint8_t>(1 + k % 2)));
  const auto longer = Open(FileOf(many), &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(longer->GetListStripe()->GetSize(), 15);
  EXPECT_EQ(longer->GetSecondListStripe()->GetSize(), 10);
}

TEST_F(DojTest, FilesTheScanRefuses) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Bytes shortFile = FileOf({Simple(1)});
  shortFile.resize(kRecord - 1);
  const Case cases[] = {
      {"empty", {}},
      {"shorter than a record", shortFile},
      {"no record after the preamble", FileOf({Simple(1, 1)})},
      {"a single record", FileOf({Simple(1)})},
      {"invalid mask after the preamble", FileOf({Simple(1, 1), Simple(2, 0, 0x1234)})},
      {"camera bytes 0", FileOf({Simple(0), Simple(0), Simple(0)})},
      {"camera byte 200", FileOf({Simple(1), Simple(200), Simple(1)})},
      {"camera byte 128", FileOf({Simple(128), Simple(1)})},
      {"three cameras, two records left", FileOf({Simple(3, 1), Simple(1), Simple(2)})},
  };
  for (const Case& c : cases) {
    bool opened = true;
    std::string error;
    const auto file = Open(c.bytes, &opened, &error);
    EXPECT_FALSE(opened) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(error, file->GetLastError()) << c.what;
    EXPECT_FALSE(file->IsOpen()) << c.what;
    EXPECT_EQ(file->GetListStripe(), nullptr) << c.what;
    EXPECT_EQ(file->GetRecordsPerStripe(), 0) << c.what;
  }
  bool opened = true;
  CQV_DOJFile missing;
  EXPECT_FALSE(missing.Open(platform::Utf8ToWide(hardware.folder / "missing.doj")));
  // A preamble record with an invalid mask ends the preamble: the record
  // after it decides.
  const auto file = Open(FileOf({Simple(1, 1), Simple(1, 1, 0x1234), Simple(2), Simple(1)}), &opened);
  ASSERT_TRUE(opened);
  EXPECT_EQ(file->GetDataStart(), kRecord);
  EXPECT_EQ(file->GetRecordsPerStripe(), 2);
}

// One record per stripe: no second camera is looked for in the next stripe.
TEST_F(DojTest, OneCameraFiles) {
  // X = c, Y = l / 10; points (c 10 + k, l 40) and (c 12, l 41).
  std::vector<Record> records;
  for (int k = 0; k < 3; ++k) {
    Record r = Simple(1);
    r.homography[4] = 0.1;
    r.pose = taztest::Pose(k);
    r.words.assign(40, 0x8000);
    r.words.insert(r.words.end(), {static_cast<std::uint16_t>(0x8000 | (32 * (10 + k))),
                                   static_cast<std::uint16_t>(0x8000 | (32 * 12)), 0});
    records.push_back(r);
  }
  bool opened = false;
  const auto file = Open(FileOf(records), &opened);
  ASSERT_TRUE(opened);
  ASSERT_EQ(file->GetListStripe()->GetSize(), 3);
  EXPECT_FALSE(file->GetFusion().IsSetUp());
  CQV_DOJStripe& stripe = StripeOf(*file, 0);
  EXPECT_EQ(stripe.GetListLC(2), nullptr);
  ASSERT_NE(stripe.GetListLC(1), nullptr);
  Display(*file, 2, 2);
  EXPECT_EQ(stripe.GetListPoint(), nullptr);
  EXPECT_EQ(stripe.BuildListPoint(), nullptr);
  // Camera 1: the record's points through its pose.
  Display(*file, 1, 2);
  const auto points = stripe.GetListPoint();
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->GetSize(), 2);
  EXPECT_LT((*points)[1].Distance(taztest::Pose(0) * CQV_Point(12, 4.1, 0)), 1e-9);
  // The fusion display falls back on the profile of the one record: along
  // y (|a1| < |a4|), 0.1 wide from 3.1 (row 31), one point per bin.
  Display(*file, 0, 0);
  EXPECT_FALSE(file->GetGrid().axisFlag);
  EXPECT_DOUBLE_EQ(file->GetGrid().step, 0.1);
  // trunc(10 pMin) / 10, pMin the image row 31's y (0.1 read as a real, just below it).
  EXPECT_NEAR(file->GetGrid().origin, 3.05, 0.051);
  const auto profile = StripeOf(*file, 1).GetListPoint();
  ASSERT_NE(profile, nullptr);
  ASSERT_EQ(profile->GetSize(), 2);
  EXPECT_LT((*profile)[0].Distance(taztest::Pose(1) * CQV_Point(11, 4.0, 0)), 1e-9);
  EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*profile)[0]).m_flag, 1);
}

// The line words of image points (row, column) in ascending rows: a row's
// last point ends it, a row without point is 0x8000.
std::vector<std::uint16_t> Words(const std::vector<std::pair<int, int>>& points) {
  std::vector<std::uint16_t> words;
  int row = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const auto [l, c] = points[k];
    for (; row < l; ++row) words.push_back(0x8000);
    const bool endsRow = k + 1 == points.size() || points[k + 1].first != l;
    words.push_back(static_cast<std::uint16_t>((endsRow ? 0x8000 : 0) | (32 * c)));
    row += endsRow ? 1 : 0;
  }
  words.push_back(0);
  return words;
}

// The profile keeps the bins from the first filled one at or above the
// neighbour count to the last filled one at or below 500 minus it, each
// the mean of its points; a count that leaves the last below the first
// gives none. X = c, Y = l / 10: row l falls in bin l - 30.
TEST_F(DojTest, ProfileBinsWithinTheNeighbourCount) {
  Record r = Simple(1);
  r.homography[4] = 0.1;
  r.words = Words({{35, 1}, {40, 2}, {41, 3}, {42, 10}, {42, 20}, {43, 4}, {44, 5}, {300, 6}, {525, 7}});
  bool opened = false;
  const auto file = Open(FileOf({r, r}), &opened);
  ASSERT_TRUE(opened);
  struct Case {
    int neighbours;
    std::vector<std::pair<int, double>> rowAndX;
  };
  const std::vector<std::pair<int, double>> inner = {{40, 2}, {41, 3}, {42, 15}, {43, 4}, {44, 5}, {300, 6}};
  std::vector<std::pair<int, double>> all = inner;
  all.insert(all.begin(), {35, 1});
  all.push_back({525, 7});
  const Case cases[] = {{1, all}, {10, inner}, {255, {}}};
  for (const Case& c : cases) {
    // Degree 0: the bins as resampled, not smoothed.
    Display(*file, 0, 0, c.neighbours);
    const auto points = StripeOf(*file, 0).GetListPoint();
    if (c.rowAndX.empty()) {
      EXPECT_EQ(points, nullptr);
      continue;
    }
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetSize(), static_cast<int>(c.rowAndX.size())) << c.neighbours;
    for (std::size_t i = 0; i < c.rowAndX.size(); ++i) {
      const CQV_Point p = (*points)[static_cast<int>(i)];
      EXPECT_DOUBLE_EQ(p.x, c.rowAndX[i].second) << c.neighbours << " " << i;
      EXPECT_NEAR(p.y, c.rowAndX[i].first / 10.0, 1e-9) << c.neighbours << " " << i;
    }
  }
}

// Nearest resampling keeps in each bin the point of smallest x (direction
// clear: camera 1's x at column 127 below its x at 840) or largest x (set:
// x = -c); the bins start at +65534 and -65534, beyond which no point
// enters. The output takes bins first, first + s, ... with s =
// trunc(SmoothStep x 10). Rows 35, 40..44, 300 and 525 fill bins that lie
// 0, 5..9, 265 and 490 bins after the first; row 42 holds columns 10 and 20.
TEST_F(DojTest, NearestResamplingDirectionAndStride) {
  const std::vector<std::pair<int, int>> seen = {{35, 1}, {40, 2},  {41, 3},  {42, 10}, {42, 20},
                                                 {43, 4}, {44, 5}, {300, 6}, {525, 7}};
  struct Case {
    double scale;  // x = scale c
    bool direction;
    int extract;
    float step;
    std::vector<std::pair<int, double>> rowAndX;
  };
  const Case cases[] = {
      {1, false, 1, 0.1f, {{35, 1}, {40, 2}, {41, 3}, {42, 10}, {43, 4}, {44, 5}, {300, 6}, {525, 7}}},
      {-1, true, 1, 0.1f, {{35, -1}, {40, -2}, {41, -3}, {42, -10}, {43, -4}, {44, -5}, {300, -6}, {525, -7}}},
      {1, false, 2, 0.1f, {{35, 1}, {40, 2}, {41, 3}, {42, 15}, {43, 4}, {44, 5}, {300, 6}, {525, 7}}},
      {1, false, 1, 0.2f, {{35, 1}, {41, 3}, {43, 4}, {525, 7}}},
      {-1, true, 2, 0.3f, {{35, -1}, {41, -3}, {44, -5}}},
      // Columns 7, 10 and 20 put x beyond the start values: rows 42 and 525 stay empty.
      {10000, false, 1, 0.1f, {{35, 1e4}, {40, 2e4}, {41, 3e4}, {43, 4e4}, {44, 5e4}, {300, 6e4}}},
      {-10000, true, 1, 0.1f, {{35, -1e4}, {40, -2e4}, {41, -3e4}, {43, -4e4}, {44, -5e4}, {300, -6e4}}},
  };
  for (const Case& c : cases) {
    Record r = Simple(1);
    r.homography[0] = c.scale;
    r.homography[4] = 0.1;
    r.words = Words(seen);
    bool opened = false;
    const auto file = Open(FileOf({r, r}), &opened);
    ASSERT_TRUE(opened);
    const std::string what = "scale " + std::to_string(c.scale) + " mode " + std::to_string(c.extract) + " step " +
                             std::to_string(c.step);
    EXPECT_FALSE(file->GetGrid().axisFlag);
    EXPECT_EQ(file->GetGrid().directionFlag, c.direction) << what;
    _S_drawing_parameters display;
    display.SmoothDegree = 0;
    display.SmoothExtract = static_cast<std::uint8_t>(c.extract);
    display.SmoothStep = c.step;
    file->SetDrawingParameters(display);
    const auto points = StripeOf(*file, 0).GetListPoint();
    ASSERT_NE(points, nullptr) << what;
    ASSERT_EQ(points->GetSize(), static_cast<int>(c.rowAndX.size())) << what;
    for (std::size_t i = 0; i < c.rowAndX.size(); ++i) {
      const CQV_Point p = (*points)[static_cast<int>(i)];
      EXPECT_DOUBLE_EQ(p.x, c.rowAndX[i].second) << what << " " << i;
      EXPECT_NEAR(p.y, c.rowAndX[i].first / 10.0, 1e-9) << what << " " << i;
    }
  }
}

// Opened on another file, a file object decodes that file's records (the
// stripe lies at the same offset in both).
TEST_F(DojTest, OpenedAgainReadsTheNewRecords) {
  Record twoPoints = Simple(1);
  twoPoints.words = {0x8020, 0x8040, 0};
  CQV_DOJFile file;
  for (const auto& [name, record, points] : {std::tuple{"one.doj", Simple(1), 1}, std::tuple{"two.doj", twoPoints, 2}}) {
    const std::string path = hardware.folder.Put(name, taztest::Text(FileOf({record, record})));
    ASSERT_TRUE(file.Open(platform::Utf8ToWide(path)));
    const auto samples = StripeOf(file, 0).GetListLC(1);
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(samples->GetSize(), points) << name;
  }
}

TEST_F(DojTest, ArchiveForm) {
  CQV_DOJFile original;
  original.SetComment(L"Recorded");
  original.SetAttribute1(7);
  const std::unique_ptr<CQV_DOJFile> loaded = scantest::FromArchive<CQV_DOJFile>(scantest::ArchiveBytes(original));
  EXPECT_EQ(loaded->GetComment(), L"Recorded");
  EXPECT_EQ(loaded->GetAttribute1Ref(), 7);
  EXPECT_FALSE(loaded->IsOpen());
}

// The generated head's lines as DOJ records: one preamble record, then
// kStripes stripes of camera 1's and camera 2's records.
class DojTwoCameraTest : public DojTest {
 protected:
  static constexpr int kStripes = 16;

  static TwoCameraOptions Options(int orientation) {
    TwoCameraOptions options;
    options.orientation = orientation;
    options.centre = orientation == 2 ? synthetic::PlanePoint{0.0, 50.0} : synthetic::PlanePoint{100.0, 0.0};
    options.offset = 0.2;
    options.noise = 0.02;
    return options;
  }
  synthetic::Profile ProfileOf(const TwoCameraRig& rig, int k) const {
    return synthetic::StraightProfile(rig.Options().sourceDistance + 12.0 * std::sin(0.7 * k), 0.1 * std::cos(k));
  }

  std::unique_ptr<CQV_DOJFile> OpenHead(TwoCameraRig& rig) {
    Record preamble = Simple(2, 1, 0x7FFE);
    Bytes bytes = dojtest::MakeRecord(preamble);
    for (int k = 0; k < kStripes; ++k) dojtest::AppendStripe(bytes, rig, ProfileOf(rig, k), taztest::Pose(k));
    bool opened = false;
    auto file = Open(bytes, &opened);
    EXPECT_TRUE(opened) << file->GetLastError();
    return file;
  }

  // The errors along the rays of a stripe's points, taken back from the
  // pose into the laser plane.
  std::vector<double> Errors(const TwoCameraRig& rig, const CQV_ListPoint& points, int k) const {
    CQV_Matrix toPlane = taztest::Pose(k);
    toPlane.InvertRigid();
    std::vector<double> errors;
    for (int i = 0; i < points.GetSize(); ++i) {
      const CQV_Point p = toPlane * points[i];
      EXPECT_LT(std::fabs(p.z), 1e-6);
      errors.push_back(rig.RadialError(ProfileOf(rig, k), {p.x, p.y}));
    }
    return errors;
  }
};

// The fused points lie on the true profile: within the noise where both
// cameras see the line (most points), within half the cameras' offset plus
// the noise everywhere (the points the map has not learned yet).
TEST_F(DojTwoCameraTest, FusedPointsLieOnTheTrueSurface) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  ASSERT_EQ(file->GetListStripe()->GetSize(), kStripes);
  EXPECT_TRUE(file->GetGrid().axisFlag);
  ASSERT_TRUE(file->GetFusion().IsSetUp());
  EXPECT_EQ(file->GetFusion().GetModel(), CQV_Fusion::modelNDSA);
  Display(*file, 0, 0);
  const double noise = rig.Options().noise;
  for (int k = 0; k < kStripes; ++k) {
    const auto points = StripeOf(*file, k).GetListPoint();
    ASSERT_NE(points, nullptr) << k;
    EXPECT_GT(points->GetSize(), 1000) << k;
    const std::vector<double> errors = Errors(rig, *points, k);
    int close = 0;
    for (double e : errors) {
      EXPECT_LE(std::fabs(e), rig.Options().offset / 2.0 + noise + 0.003) << k;
      close += std::fabs(e) <= noise + 0.003;
    }
    EXPECT_GT(close, 0.9 * points->GetSize()) << k;
    EXPECT_EQ(StripeOf(*file, k).GetPointCount(), points->GetSize());
  }
}

// Camera points move from the given list into the new one through the
// stripe's pose, flags kept; another point is copied as a camera point of
// flag 0 and stays in the given list.
TEST_F(DojTwoCameraTest, CameraPointsMoveThroughThePose) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  CQV_DOJStripe& stripe = StripeOf(*file, 3);
  CQV_ListPoint given;
  given.Add(std::make_unique<CQV_CameraPoint>(1.0, 2.0, 0.0, 2));
  given.Add(std::make_unique<CQV_Point>(3.0, 4.0, 0.0));
  const int before = stripe.GetPointCount();
  const auto moved = stripe.TransformCameraPoints(given);
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->GetSize(), 2);
  const CQV_Matrix pose = taztest::Pose(3);
  const CQV_Point expected[] = {pose * CQV_Point(1.0, 2.0, 0.0), pose * CQV_Point(3.0, 4.0, 0.0)};
  const int flags[] = {2, 0};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR((*moved)[i].Distance(expected[i]), 0.0, 1e-9) << i;
    EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*moved)[i]).m_flag, flags[i]) << i;
  }
  EXPECT_EQ(given.GetAt(0), nullptr);
  ASSERT_NE(given.GetAt(1), nullptr);
  EXPECT_EQ(given.GetAt(1)->x, 3.0);
  EXPECT_EQ(stripe.GetPointCount(), before + 2);
}

// SmoothCamera 2: only the stripes' second records, through their poses.
TEST_F(DojTwoCameraTest, OneCameraOfEachStripe) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  Display(*file, 2, 2);
  for (int k : {0, 5}) {
    const auto points = StripeOf(*file, k).GetListPoint();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetSize(), static_cast<int>(rig.See(1, ProfileOf(rig, k)).size()));
    for (double e : Errors(rig, *points, k)) EXPECT_NEAR(e, rig.Options().offset / 2.0, rig.Options().noise + 0.003);
    for (int i = 0; i < points->GetSize(); ++i) EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*points)[i]).m_flag, 2);
  }
}

// The profile of both records: 0.1 mm bins along the profile axis, the mean
// of each, smoothed by parabolas over three bins onto the bins' centres. The
// normal equations stand in absolute coordinates: their last pivot shrinks
// with the distance from 0, and pivots down to 1e-6 let the fits through
// wherever the profile coordinate lies within 7 mm of 0 (a limit of 0.01
// would refuse them all).
TEST_F(DojTwoCameraTest, SmoothedProfileOfBothRecords) {
  for (int orientation : {2, 0}) {
    TwoCameraRig rig(Options(orientation));
    const auto file = OpenHead(rig);
    const CQV_DOJFile::Grid& grid = file->GetGrid();
    EXPECT_EQ(grid.axisFlag, orientation == 2);
    EXPECT_DOUBLE_EQ(grid.step, 0.1);
    Display(*file, 0, 2, 1);
    const auto points = StripeOf(*file, 3).GetListPoint();
    ASSERT_NE(points, nullptr);
    EXPECT_GT(points->GetSize(), 200);
    CQV_Matrix toPlane = taztest::Pose(3);
    toPlane.InvertRigid();
    int centred = 0;
    const std::vector<double> errors = Errors(rig, *points, 3);
    for (int i = 0; i < points->GetSize(); ++i) {
      EXPECT_LE(std::fabs(errors[static_cast<std::size_t>(i)]), rig.Options().offset / 2.0 + rig.Options().noise + 0.003);
      const CQV_Point p = toPlane * (*points)[i];
      const double along = grid.axisFlag ? p.x : p.y;
      const double bin = (along - grid.origin) / grid.step;
      const bool onCentre = std::fabs(bin - std::round(bin)) < 1e-6;
      centred += onCentre;
      EXPECT_TRUE(onCentre || std::fabs(along) > 7.0) << along;
      const int flag = dynamic_cast<const CQV_CameraPoint&>((*points)[i]).m_flag;
      EXPECT_TRUE(flag >= 1 && flag <= 3) << flag;
    }
    EXPECT_GT(centred, points->GetSize() / 2) << orientation;
  }
}

// A stripe's profile follows the display and the stripe it is asked for,
// whatever was asked before: the same as a file object asked only that.
TEST_F(DojTwoCameraTest, ProfileOfEachDisplayAndStripe) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  struct Ask {
    int stripe, degree, neighbours, firstValue;
  };
  const Ask asks[] = {{2, 2, 1, 0}, {2, 2, 1, 1}, {2, 1, 3, 1}, {3, 1, 3, 1}, {2, 2, 1, 0}};
  for (const Ask& a : asks) {
    Display(*file, 0, a.degree, a.neighbours, a.firstValue);
    const auto points = StripeOf(*file, a.stripe).BuildListPoint();
    CQV_DOJFile once;
    ASSERT_TRUE(once.Open(std::wstring(file->GetFileName())));
    Display(once, 0, a.degree, a.neighbours, a.firstValue);
    const auto expected = StripeOf(once, a.stripe).BuildListPoint();
    ASSERT_NE(points, nullptr);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(points->GetSize(), expected->GetSize()) << a.stripe << " " << a.firstValue;
    for (int i = 0; i < points->GetSize(); ++i) {
      EXPECT_EQ((*points)[i].x, (*expected)[i].x) << i;
      EXPECT_EQ((*points)[i].y, (*expected)[i].y) << i;
      EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*points)[i]).m_flag,
                dynamic_cast<const CQV_CameraPoint&>((*expected)[i]).m_flag) << i;
    }
  }
}

// With the display's first value set, every bin of the field gives a point:
// the empty ones at the second value, flagged 3.
TEST_F(DojTwoCameraTest, EveryBinOfTheField) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  const CQV_DOJFile::Grid& grid = file->GetGrid();
  Display(*file, 0, 2, 1, 1);
  const auto points = StripeOf(*file, 2).BuildListPoint();
  ASSERT_NE(points, nullptr);
  const int bins = static_cast<int>(std::lround((grid.end - grid.origin) / grid.step)) + 1;
  EXPECT_EQ(points->GetSize(), bins);
  int empty = 0;
  for (int i = 0; i < points->GetSize(); ++i) {
    const auto& p = dynamic_cast<const CQV_CameraPoint&>((*points)[i]);
    if (p.x != 4294967295.0) continue;
    ++empty;
    EXPECT_EQ(p.y, 4294967295.0);
    EXPECT_EQ(p.m_flag, 3);
  }
  EXPECT_GT(empty, 0);
  EXPECT_LT(empty, bins / 2);
}

// The TAZ copy holds the same points; its poses are the records' poses,
// reoriented when the profile runs along y.
TEST_F(DojTwoCameraTest, ExportToTazFile) {
  for (int orientation : {2, 0}) {
    TwoCameraRig rig(Options(orientation));
    const auto file = OpenHead(rig);
    file->SetComment(L"Recorded");
    Display(*file, 1, 2);
    const std::string path = hardware.folder / "export.taz";
    ASSERT_TRUE(file->ExportTo(platform::Utf8ToWide(path), 2));
    bool read = false;
    const auto taz = taztest::ReadTaz(path, &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(taz->GetComment(), L"Recorded");
    ASSERT_EQ(taz->GetStripeCount(), kStripes);
    for (int k : {0, 7}) {
      CQV_Matrix expectedPose = taztest::Pose(k);
      if (orientation != 2) expectedPose.ReorientAxes();
      CQV_Matrix pose;
      taz->GetListStripe()->GetAt(k)->GetMatrix(pose);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(pose[i], expectedPose[i], 1e-9) << k << " " << i;
      const auto copied = taz->GetListStripe()->GetAt(k)->GetListPoint();
      const auto expected = StripeOf(*file, k).GetListPoint();
      ASSERT_EQ(copied->GetSize(), (expected->GetSize() + 1) / 2);
      for (int i = 0; i < copied->GetSize(); ++i) EXPECT_LT((*expected)[2 * i].Distance((*copied)[i]), 1e-4);
    }
  }
}

TEST_F(DojTwoCameraTest, BoxOfAllStripes) {
  TwoCameraRig rig(Options(2));
  const auto file = OpenHead(rig);
  Display(*file, 1, 2);
  const CQV_BoundingBox* box = file->GetBoundingBox();
  ASSERT_NE(box, nullptr);
  for (int k : {0, kStripes - 1}) {
    const auto points = StripeOf(*file, k).GetListPoint();
    for (int i = 0; i < points->GetSize(); ++i) {
      const CQV_Point& p = (*points)[i];
      EXPECT_TRUE(p.x >= box->m_min.x && p.x <= box->m_max.x && p.z >= box->m_min.z && p.z <= box->m_max.z);
    }
  }
  EXPECT_TRUE(StripeOf(*file, 0).HasData());
}

}  // namespace
