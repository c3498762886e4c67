// HOV raw scans: the packed words, the blocks as written and read, grid
// calibration points against CameraToLaser, two-camera points against the
// generated head's true profile, and the copy into a TAZ file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArchiveRoundTrip.h"
#include "CQV_CameraPoint.h"
#include "CQV_Reference.h"
#include "HovFixture.h"

namespace {

using namespace hovtest;
using fusiontest::HardwareFolder;
using synthetic::TwoCameraOptions;
using synthetic::TwoCameraRig;

using Points = std::vector<std::pair<float, float>>;  // (row, column)

Points ImagePoints(CQV_HOVStripe& stripe, int camera) {
  Points out;
  const std::unique_ptr<CQV_ListLC> list = stripe.GetListLC(camera);
  for (int k = 0; list && k < list->GetSize(); ++k) out.emplace_back(list->GetAt(k).l, list->GetAt(k).c);
  return out;
}

TEST(HovWordsTest, BothLayoutsAndMalformedBlocks) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> words;
    Points first;
    Points second;
    int count;
  };
  const Case cases[] = {
      {"15-bit", {1, 0x8040, 0, 0}, {{1, 2}}, {}, 1},
      {"14-bit", {0x0020, 7, 0x4030, 0x8010, 0, 0}, {{7, 2}, {7, 3}, {9, 1}}, {}, 3},
      {"row word 0, both cameras", {1, 0x0048, 0, 0x8020, 0, 0x0010, 3, 0}, {{0, 2.25f}, {1, 1}}, {{3, 1}}, 3},
      {"second block missing", {1, 0x8040, 0}, {{1, 2}}, {}, 1},
      {"unterminated", {1, 0x8040, 0x8041}, {}, {}, 0},
      {"15-bit row word missing", {1, 0x0040}, {}, {}, 0},
      {"14-bit row word missing", {0x0020}, {}, {}, 0},
      {"14-bit code 3", {0x0020, 7, 0xC010, 0, 0}, {}, {}, 0},
      {"code 3 in camera 2", {1, 0x8040, 0, 0xC010, 0}, {{1, 2}}, {}, 1},
      {"no words", {}, {}, {}, 0},
  };
  CQV_HOVFile file;
  for (const Case& c : cases) {
    CQV_HOVStripe stripe(&file, c.words);
    EXPECT_EQ(ImagePoints(stripe, 1), c.first) << c.what;
    EXPECT_EQ(ImagePoints(stripe, 2), c.second) << c.what;
    EXPECT_EQ(stripe.CountImagePoints(), c.count) << c.what;
    EXPECT_EQ(stripe.GetPointCount(), c.count) << c.what;
  }
}

TEST(HovWordsTest, DecodingWidensTheCameraWindow) {
  CQV_HOVFile file;
  CQV_HOVStripe stripe(&file, std::vector<std::uint16_t>{1, 0x8040, 0, 0x0020, 700, 0x4000 | (900 * 16), 0});
  EXPECT_EQ(stripe.GetImageBounds(0).firstRow, 31.0f);
  EXPECT_EQ(stripe.GetImageBounds(5).lastRow, 0.0f);
  ASSERT_TRUE(stripe.ComputeImageBounds(0));
  EXPECT_EQ(stripe.GetImageBounds(0).firstRow, 1.0f);
  EXPECT_EQ(stripe.GetImageBounds(0).firstColumn, 2.0f);
  EXPECT_EQ(stripe.GetImageBounds(0).lastRow, 605.0f);
  ASSERT_NE(stripe.GetListLC(2), nullptr);
  EXPECT_EQ(stripe.GetImageBounds(1).lastRow, 700.0f);
  EXPECT_EQ(stripe.GetImageBounds(1).lastColumn, 900.0f);
  EXPECT_EQ(stripe.GetImageBounds(1).firstColumn, 2.0f);
}

TEST(HovWordsTest, HasDataLooksAtTheSelectedCameras) {
  HardwareFolder hardware;
  hardware.settings.calibrationMethod = 0;
  CQV_HOVFile file;
  const std::vector<std::uint16_t> firstOnly = {1, 0x8040, 0, 0};
  const std::vector<std::uint16_t> secondOnly = {0, 1, 0x8040, 0};
  struct Case {
    int smoothCamera;
    bool firstOnly;
    bool secondOnly;
  };
  for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
    _S_drawing_parameters display;
    display.SmoothCamera = static_cast<std::uint8_t>(c.smoothCamera);
    file.SetDrawingParameters(display);
    EXPECT_EQ(CQV_HOVStripe(&file, firstOnly).HasData(), c.firstOnly) << c.smoothCamera;
    EXPECT_EQ(CQV_HOVStripe(&file, secondOnly).HasData(), c.secondOnly) << c.smoothCamera;
  }
  hardware.settings.calibrationMethod = 1;
  CQV_HOVFile grid;
  EXPECT_TRUE(CQV_HOVStripe(&grid, firstOnly).HasData());
  EXPECT_FALSE(CQV_HOVStripe(&grid, secondOnly).HasData());
}

// A grid calibration of 8 rows and 10 columns: quadrilateral 1 on columns 1
// to 5 and 2 on columns 6 to 8 of rows 1 to 6.
class HovGridTest : public calibtest::CalibFileTest {
 protected:
  HovGridTest() {
    calibtest::CalibSpec spec;
    spec.lmax = 7;
    spec.cmax = 9;
    spec.rows = {"0000000000", "0111112220", "0111112220", "0111112220",
                 "0111112220", "0111112220", "0111112220", "0000000000"};
    spec.deadPixels.clear();
    EXPECT_TRUE(Load(calibration, calibtest::Binary(spec)));
    path = (folder.Path() / "grid.hov").string();
  }

  // Writes stripes of the given words with poses Pose(k) and closes the file.
  void Write(const std::vector<std::vector<std::uint16_t>>& stripes) {
    CQV_HOVFile file(platform::Utf8ToWide(path));
    file.SetCalibration(calibration);
    file.SetComment(L"Scan");
    ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(file.BeginWrite());
    for (std::size_t k = 0; k < stripes.size(); ++k)
      ASSERT_TRUE(file.AddRawStripe(MakeStripe(file, stripes[k], taztest::Pose(static_cast<int>(k))), false));
    const std::uint64_t length = file.GetLength();
    ASSERT_TRUE(file.EndWrite());
    EXPECT_EQ(file.GetLength(), length);
    ASSERT_TRUE(file.CloseFile());
  }

  CQV_CalibQD calibration;
  std::string path;
};

// Rows 1 to 7, columns from 1.25 to 8; row 7 maps to (0, 0, 0) and is dropped.
const std::vector<std::uint16_t> kGridWords = {1,      0x8000 | 40, 0x8000 | 100, 0x8000 | 48, 0x8000 | 200,
                                               0x8000 | 256, 0x8000 | 150, 0x8000 | 160, 0, 0};

TEST_F(HovGridTest, PointsArePoseTimesCameraToLaser) {
  Write({kGridWords, {1, 0x8000 | 64, 0, 0}, {0, 0}});
  bool read = false;
  const auto file = ReadHov(path, &read);
  ASSERT_TRUE(read);
  EXPECT_TRUE(file->IsGridCalibration());
  EXPECT_EQ(file->GetComment(), L"Scan (Tavrel RQA-4711)");
  ASSERT_EQ(file->GetListStripe()->GetSize(), 3);
  EXPECT_EQ(file->GetStripeTotal(), 3);
  EXPECT_EQ(file->GetPointTotal(), 8);
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 10, 20, 30), L"Frame", L"");
  for (const CQV_Reference* reference : {static_cast<const CQV_Reference*>(nullptr), &frame}) {
    file->SetReference(reference);
    CQV_HOVStripe& stripe = StripeOf(*file, 0);
    const auto points = stripe.GetListPoint();
    ASSERT_NE(points, nullptr);
    const Points image = ImagePoints(stripe, 1);
    ASSERT_EQ(points->GetSize(), 6);
    CQV_Matrix pose = taztest::Pose(0);
    if (reference) pose = *reference * pose;
    for (int k = 0; k < 6; ++k) {
      const CQV_Point expected = pose * calibration.CameraToLaser(image[k].first, image[k].second);
      EXPECT_LT(expected.Distance((*points)[k]), 1e-9) << k;
      EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*points)[k]).m_flag, 1);
    }
  }
  // The second stripe has one point, the third none: its box is the field's.
  EXPECT_EQ(StripeOf(*file, 1).GetListPoint()->GetSize(), 1);
  EXPECT_EQ(StripeOf(*file, 2).GetListPoint(), nullptr);
  EXPECT_FALSE(StripeOf(*file, 2).HasData());
  CQV_Point corners[4];
  calibration.GetCorners(corners);
  const CQV_BoundingBox* box = StripeOf(*file, 2).GetBoundingBox();
  ASSERT_NE(box, nullptr);
  const CQV_Point corner = *file->GetReference() * taztest::Pose(2) * corners[0];
  EXPECT_LE(box->m_min.x, corner.x + 1e-9);
  EXPECT_GE(box->m_max.x, corner.x - 1e-9);
}

// Opened again after the file changed, a file object reads its stripes'
// words anew (the stripe lies at the same offset in both files).
TEST_F(HovGridTest, OpenedAgainReadsTheNewWords) {
  Write({kGridWords});
  const auto file = ReadHov(path);
  ASSERT_EQ(StripeOf(*file, 0).GetListPoint()->GetSize(), 6);
  Write({{1, 0x8000 | 64, 0, 0}});
  ASSERT_TRUE(file->OpenFile(0));
  const auto points = StripeOf(*file, 0).GetListPoint();
  ASSERT_NE(points, nullptr);
  EXPECT_EQ(points->GetSize(), 1);
}

TEST_F(HovGridTest, BlockSizesAndTheFinalHeader) {
  Write({{1, 0x8040, 0, 0}});
  const Bytes bytes = taztest::FileBytes(path);
  ASSERT_GE(bytes.size(), 26u + 73u);
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, 20), 50);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 22), 73u);
  EXPECT_EQ(bytes[26], 2);  // cameras
  EXPECT_EQ(bytes[27], 6);  // extra values
  EXPECT_EQ(bytes[28], 1);  // grid calibration
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 26 + 35), 1u);  // stripes
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 26 + 39), 1u);  // points
  // The box of the one point, pose(0) x CameraToLaser(1, 2).
  const CQV_Point point = taztest::Pose(0) * calibration.CameraToLaser(1.0f, 2.0f);
  EXPECT_EQ(taztest::Get<float>(bytes, 26 + 43), static_cast<float>(point.x));
  EXPECT_EQ(taztest::Get<float>(bytes, 26 + 43 + 20), static_cast<float>(point.z));
  // The stripe block is the last one: 2 x 4 + 4 x 6 + 129 = 161 bytes.
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, bytes.size() - 167), 52);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, bytes.size() - 165), 161u);
  EXPECT_EQ(taztest::Get<std::uint16_t>(bytes, bytes.size() - 8), 1);
}

TEST_F(HovGridTest, AnEmptyScanKeepsItsHeader) {
  Write({});
  const Bytes bytes = taztest::FileBytes(path);
  EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, 22), 73u);
  for (std::size_t at = 26 + 35; at < 26 + 35 + 32; at += 4) EXPECT_EQ(taztest::Get<std::uint32_t>(bytes, at), 0u) << at;
  bool read = false;
  const auto file = ReadHov(path, &read);
  EXPECT_TRUE(read);
  EXPECT_EQ(file->GetListStripe(), nullptr);
  EXPECT_EQ(file->GetBoundingBox(), nullptr);
}

TEST_F(HovGridTest, SaveAsWritesTheSamePointsToATazFile) {
  Write({kGridWords, {1, 0x8000 | 64, 0, 0}, {0, 0}, kGridWords});
  const auto hov = ReadHov(path);
  hov->UpdateCalibrationStatistics(40);
  hov->UpdateCalibrationStatistics(20);
  for (int keep : {1, 3}) {
    const std::string tazPath = (folder.Path() / ("copy" + std::to_string(keep) + ".taz")).string();
    ASSERT_TRUE(hov->SaveAs(platform::Utf8ToWide(tazPath), keep));
    bool read = false;
    const auto taz = taztest::ReadTaz(tazPath, &read);
    ASSERT_TRUE(read);
    EXPECT_EQ(taz->GetComment(), L"Scan (Tavrel RQA-4711)");
    EXPECT_EQ(taz->GetCriteriaText().substr(0, 19), L"CRT_CALIB:40 20 30\n");
    // The stripe without points is left out.
    ASSERT_EQ(taz->GetStripeCount(), 3);
    for (int s = 0; s < 3; ++s) {
      const auto expected = StripeOf(*hov, s == 2 ? 3 : s).GetListPoint();
      const auto copied = taz->GetListStripe()->GetAt(s)->GetListPoint();
      ASSERT_EQ(copied->GetSize(), (expected->GetSize() + keep - 1) / keep) << s;
      for (int k = 0; k < copied->GetSize(); ++k) EXPECT_LT((*expected)[k * keep].Distance((*copied)[k]), 1e-4);
    }
  }
  // A copy that cannot be made leaves nothing at the path.
  const std::string refused = (folder.Path() / "refused.taz").string();
  EXPECT_FALSE(hov->SaveAs(platform::Utf8ToWide(refused), 0));
  EXPECT_FALSE(platform::FileExists(refused));
}

TEST_F(HovGridTest, ArchiveFormReopensTheFile) {
  Write({kGridWords});
  CQV_HOVFile original(platform::Utf8ToWide(path));
  const std::vector<std::uint8_t> form = scantest::ArchiveBytes(original);
  {
    const std::unique_ptr<CQV_HOVFile> loaded = scantest::FromArchive<CQV_HOVFile>(form);
    EXPECT_TRUE(loaded->IsOpen());
    ASSERT_NE(loaded->GetListStripe(), nullptr);
  }
  // Moved away: the bare name is looked for in the current folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::create_directories(folder.Path() / "moved");
  std::filesystem::rename(path, folder.Path() / "moved" / "grid.hov");
  std::filesystem::current_path(folder.Path() / "moved");
  EXPECT_TRUE(scantest::FromArchive<CQV_HOVFile>(form)->IsOpen());
  std::filesystem::current_path(previous);
  const std::unique_ptr<CQV_HOVFile> missing = scantest::FromArchive<CQV_HOVFile>(form);
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_EQ(platform::WideToUtf8(missing->GetFileName()), path);
}

// Blocks whose lengths or values do not fit their layout are refused.
TEST(HovReadTest, BlocksAreCheckedAgainstTheirLayouts) {
  HardwareFolder hardware;
  hardware.settings.calibrationMethod = 0;
  const TwoCameraRig rig(TwoCameraOptions{});
  const std::vector<double> table = rig.Coefficients(8);
  const CQV_Matrix pose;
  Header coefficient;
  coefficient.method = 0;
  Header threeCameras = coefficient;
  threeCameras.cameras = 3;
  Header zeroCameras = coefficient;
  zeroCameras.cameras = 0;
  Header oneCamera = coefficient;
  oneCamera.cameras = 1;
  Header shortHeader = coefficient;
  shortHeader.cameras = 4;
  shortHeader.windowCount = 2;
  std::vector<FusionMapCell> cells(255 * 2);
  Bytes shortMap = FusionPayload(2, 2, cells.data());
  shortMap.resize(shortMap.size() - 32);
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, Bytes>> blocks;
    bool read;
    int cameras;
    std::uint16_t version = 4;
  };
  std::vector<double> threeTable = table;
  threeTable.insert(threeTable.end(), table.begin(), table.begin() + 8);
  const Case cases[] = {
      {"two cameras", {{50, HeaderPayload(coefficient)}, {51, CoefficientPayload(8, table)}}, true, 2},
      {"three cameras", {{50, HeaderPayload(threeCameras)}, {51, CoefficientPayload(8, threeTable)}}, true, 3},
      {"camera count 0 reads as 2", {{50, HeaderPayload(zeroCameras)}, {51, CoefficientPayload(8, table)}}, true, 2},
      {"one camera", {{50, HeaderPayload(oneCamera)}, {51, CoefficientPayload(8, {table.begin(), table.begin() + 8})}},
       true, 1},
      {"header too short for its cameras", {{50, HeaderPayload(shortHeader)}}, false, 2},
      {"nine coefficients", {{50, HeaderPayload(coefficient)}, {51, CoefficientPayload(9, std::vector<double>(18, 0.5))}},
       false, 2},
      {"table of one camera for two", {{50, HeaderPayload(coefficient)}, {51, CoefficientPayload(8, {table.begin(), table.begin() + 8})}},
       false, 2},
      {"map of 1 x 4", {{50, HeaderPayload(coefficient)}, {49, FusionPayload(1, 4, cells.data())}}, false, 2},
      {"map of 255 x 2", {{50, HeaderPayload(coefficient)}, {49, FusionPayload(255, 2, cells.data())}}, false, 2},
      {"map shorter than its cells", {{50, HeaderPayload(coefficient)}, {49, shortMap}}, false, 2},
      {"stripe block too short", {{50, HeaderPayload(coefficient)}, {52, Bytes(128 + 24, 0)}}, false, 2},
      {"version 1 stripe without extra values", {{50, HeaderPayload(coefficient)}, {52, StripePayload(pose, {0, 0}, 0)}},
       true, 2, 1},
      {"version 5", {{50, HeaderPayload(coefficient)}}, false, 2, 5},
  };
  for (const Case& c : cases) {
    Bytes image = HovSignature(c.version);
    for (const auto& [type, payload] : c.blocks) AddChunk(image, type, payload);
    bool read = false;
    const auto file = ReadHov(hardware.folder.Put("case.hov", taztest::Text(image)), &read);
    EXPECT_EQ(read, c.read) << c.what;
    EXPECT_EQ(file->GetCameraCount(), c.cameras) << c.what;
  }
}

TEST(HovReadTest, CoefficientsPerCameraAndTheCameraCountOfEachFile) {
  HardwareFolder hardware;
  hardware.settings.calibrationMethod = 0;
  const TwoCameraRig rig(TwoCameraOptions{});
  const std::vector<double> table = rig.Coefficients(8);
  Header one;
  one.method = 0;
  one.cameras = 1;
  Bytes single = HovSignature();
  AddChunk(single, 50, HeaderPayload(one));
  AddChunk(single, 51, CoefficientPayload(8, {table.begin(), table.begin() + 8}));
  Header two;
  two.method = 0;
  Bytes pair = HovSignature();
  AddChunk(pair, 50, HeaderPayload(two));
  AddChunk(pair, 51, CoefficientPayload(8, table));

  const auto first = ReadHov(hardware.folder.Put("one.hov", taztest::Text(single)));
  const auto second = ReadHov(hardware.folder.Put("two.hov", taztest::Text(pair)));
  EXPECT_EQ(first->GetCameraCount(), 1);
  EXPECT_EQ(second->GetCameraCount(), 2);
  std::vector<double> out;
  // One camera: no second block to give.
  EXPECT_EQ(first->GetCalibrationCoefficients(out, 0), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(first->GetCalibrationCoefficients(out, 2), 0);
  EXPECT_EQ(first->GetCalibrationCoefficients(out, 1), 8);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out[7], table[7]);
  EXPECT_EQ(out[8], 0.0);
  EXPECT_EQ(second->GetCalibrationCoefficients(out, 0), 8);
  ASSERT_EQ(out.size(), 20u);
  EXPECT_EQ(out[10], table[8]);
  EXPECT_EQ(out[19], 0.0);
  EXPECT_EQ(second->GetCalibrationCoefficients(out, 2), 8);
  EXPECT_EQ(out[0], table[8]);
  // The fusion of the two-camera file is set up, not the other's.
  EXPECT_TRUE(second->GetFusion().IsSetUp());
  EXPECT_FALSE(first->GetFusion().IsSetUp());
}

// Blocks repeated or out of their order: a header may come again, but not
// with a camera count other than the coefficient table read before it (the
// table would then be read as blocks it does not hold); the header refused
// changes nothing. A table of fewer
// blocks than the camera count asks never gives the missing ones.
TEST(HovReadTest, ARepeatedHeaderKeepsTheCameraCountOfTheTable) {
  HardwareFolder hardware;
  hardware.settings.calibrationMethod = 0;
  TwoCameraRig rig(TwoCameraOptions{});
  const std::vector<double> table = rig.Coefficients(8);
  const std::vector<double> firstCamera(table.begin(), table.begin() + 8);
  const std::vector<double> ten = rig.Coefficients(10);
  const synthetic::Profile profile = synthetic::StraightProfile(rig.Options().sourceDistance, 0.0);
  const Bytes stripe = StripePayload(taztest::Pose(0), StripeWords(rig.See(0, profile), rig.See(1, profile)));
  Header one;
  one.method = 0;
  one.cameras = 1;
  Header two = one;
  two.cameras = 2;
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint16_t, Bytes>> blocks;
    bool read;
    int cameras;
  };
  const Case cases[] = {
      {"one-camera table, then a header of two cameras",
       {{50, HeaderPayload(one)}, {51, CoefficientPayload(8, firstCamera)}, {50, HeaderPayload(two)}, {52, stripe}},
       false, 1},
      {"two-camera table, then a header of one camera",
       {{50, HeaderPayload(two)}, {51, CoefficientPayload(8, table)}, {50, HeaderPayload(one)}, {52, stripe}},
       false, 2},
      {"ten coefficients of one camera, then a header of two",
       {{50, HeaderPayload(one)}, {51, CoefficientPayload(10, {ten.begin(), ten.begin() + 10})}, {50, HeaderPayload(two)}},
       false, 1},
      {"the same header twice",
       {{50, HeaderPayload(two)}, {51, CoefficientPayload(8, table)}, {50, HeaderPayload(two)}, {52, stripe}}, true, 2},
      {"the table before the header", {{51, CoefficientPayload(8, table)}, {50, HeaderPayload(two)}, {52, stripe}},
       true, 2},
      {"header and table twice",
       {{50, HeaderPayload(two)}, {51, CoefficientPayload(8, table)}, {50, HeaderPayload(two)},
        {51, CoefficientPayload(8, table)}, {52, stripe}, {52, stripe}},
       true, 2},
  };
  for (const Case& c : cases) {
    Bytes image = HovSignature();
    for (const auto& [type, payload] : c.blocks) AddChunk(image, type, payload);
    bool read = false;
    const auto file = ReadHov(hardware.folder.Put("repeated.hov", taztest::Text(image)), &read);
    EXPECT_EQ(read, c.read) << c.what;
    EXPECT_EQ(file->GetCameraCount(), c.cameras) << c.what;
    // Every way of reading what was registered stays within the table.
    std::vector<double> out;
    for (int camera = 0; camera <= 2; ++camera) {
      const int K = file->GetCalibrationCoefficients(out, camera);
      if (K != 0) {
        EXPECT_EQ(out.size(), (camera == 0 ? 2u : 1u) * 10u) << c.what << " camera " << camera;
      }
    }
    for (int k = 0; file->GetListStripe() && k < file->GetListStripe()->GetSize(); ++k) {
      for (int camera = 0; camera <= 2; ++camera) {
        _S_drawing_parameters display;
        display.SmoothCamera = static_cast<std::uint8_t>(camera);
        file->SetDrawingParameters(display);
        const auto points = StripeOf(*file, k).GetListPoint();
        EXPECT_NE(points, nullptr) << c.what << " camera " << camera;
      }
    }
  }

  // A one-camera table kept while the object starts a new file (of the
  // default two cameras): camera 2 is not in it.
  Bytes single = HovSignature();
  AddChunk(single, 50, HeaderPayload(one));
  AddChunk(single, 51, CoefficientPayload(8, firstCamera));
  const auto file = ReadHov(hardware.folder.Put("single.hov", taztest::Text(single)));
  file->SetName(platform::Utf8ToWide(hardware.folder.Path() + "/new.hov"));
  ASSERT_TRUE(file->OpenFile(CQV_File::modeCreate));
  ASSERT_EQ(file->GetCameraCount(), 2);
  std::vector<double> out;
  EXPECT_EQ(file->GetCalibrationCoefficients(out, 1), 8);
  EXPECT_EQ(out.size(), 10u);
  EXPECT_EQ(file->GetCalibrationCoefficients(out, 2), 0);
  EXPECT_EQ(file->GetCalibrationCoefficients(out, 0), 0);
  EXPECT_TRUE(out.empty());
  file->CloseFile();
}

// A generated two-camera head: its lines as a HOV file with the map a
// fusion learned, read back through every conversion.
class HovTwoCameraTest : public ::testing::Test {
 protected:
  static constexpr int kStripes = 12;

  HovTwoCameraTest() : rig(Options()) { hardware.settings.calibrationMethod = 0; }

  static TwoCameraOptions Options() {
    TwoCameraOptions options;
    options.orientation = 2;  // depth along v, the line along u, around u = 0
    options.centre = {0.0, 50.0};
    options.offset = 0.2;
    options.noise = 0.02;
    return options;
  }

  synthetic::Profile ProfileOf(int k) const {
    return synthetic::StraightProfile(rig.Options().sourceDistance + 12.0 * std::sin(0.7 * k), 0.1 * std::cos(k));
  }
  static CQV_Matrix PoseOf(int k) { return taztest::Pose(k); }

  // Writes kStripes stripes with the map a fusion learned on `learning` profiles.
  std::string WriteFile(int learning = 0) {
    CQV_File owner;
    CQV_Fusion learner(&owner, 99.0, 0);
    const std::vector<double> coefficients = rig.Coefficients(10);
    learner.Init(10, coefficients.data());
    for (int k = 0; k < learning; ++k) {
      const synthetic::Profile profile = ProfileOf(1000 + k);
      learner.Fuse(fusiontest::ToListLC(Quantized(rig.See(0, profile))).get(),
                   fusiontest::ToListLC(Quantized(rig.See(1, profile))).get(), true, nullptr, nullptr);
    }
    int U = 0;
    int V = 0;
    const FusionMapCell* cells = learner.GetMap(U, V);
    for (int k = 0; k < U * V; ++k)
      if (std::fabs(cells[k].radius - rig.Options().sourceDistance) < 12.0)
        worstCell = std::max(worstCell, std::fabs(cells[k].gap - rig.Options().offset));

    Header header;
    header.method = 0;
    header.stripes = kStripes;
    Bytes image = HovSignature();
    AddChunk(image, 50, HeaderPayload(header));
    AddChunk(image, 51, CoefficientPayload(10, coefficients));
    AddChunk(image, 49, FusionPayload(static_cast<std::uint32_t>(U), static_cast<std::uint32_t>(V), cells));
    for (int k = 0; k < kStripes; ++k) {
      const synthetic::Profile profile = ProfileOf(k);
      AddChunk(image, 52, StripePayload(PoseOf(k), StripeWords(rig.See(0, profile), rig.See(1, profile))));
    }
    return hardware.folder.Put("two.hov", taztest::Text(image));
  }

  // The largest error along the rays of a stripe's points, taken back from
  // its pose into the laser plane.
  double WorstError(const CQV_ListPoint& points, int k) const {
    CQV_Matrix toPlane = PoseOf(k);
    toPlane.InvertRigid();
    double worst = 0.0;
    for (int i = 0; i < points.GetSize(); ++i) {
      const CQV_Point p = toPlane * points[i];
      EXPECT_LT(std::fabs(p.z), 1e-9);
      worst = std::max(worst, std::fabs(rig.RadialError(ProfileOf(k), {p.x, p.y})));
    }
    return worst;
  }

  void Display(CQV_HOVFile& file, int smoothCamera, int degree, int neighbours = 1) {
    _S_drawing_parameters display;
    display.SmoothCamera = static_cast<std::uint8_t>(smoothCamera);
    display.SmoothDegree = static_cast<std::uint8_t>(degree);
    display.SmoothNeighbour = static_cast<std::uint8_t>(neighbours);
    file.SetDrawingParameters(display);
  }

  HardwareFolder hardware;
  TwoCameraRig rig;
  double worstCell = 0.0;
};

// The fused points lie on the true profile within the bound of the fusion
// (noise a plus half the map's error) and the quantisation of the words
// (1/64 pixel, below 0.001 mm here).
TEST_F(HovTwoCameraTest, FusedPointsLieOnTheTrueProfile) {
  const std::string path = WriteFile(200);
  bool read = false;
  const auto file = ReadHov(path, &read);
  ASSERT_TRUE(read);
  ASSERT_EQ(file->GetListStripe()->GetSize(), kStripes);
  Display(*file, 0, 0);
  const double bound = rig.Options().noise + worstCell / 2.0 + 0.002;
  for (int k = 0; k < kStripes; ++k) {
    const auto points = StripeOf(*file, k).GetListPoint();
    ASSERT_NE(points, nullptr) << k;
    EXPECT_GT(points->GetSize(), 1000) << k;
    EXPECT_LE(WorstError(*points, k), bound) << k;
  }
  // Every fusion's quality was recorded.
  EXPECT_TRUE(file->HasStatistics());
  EXPECT_NEAR(file->GetMeanCriterion(), 128, 3);
  // In the laser plane: the same points before the pose, no statistics.
  const auto plane = StripeOf(*file, 0).BuildListPoint();
  const auto moved = StripeOf(*file, 0).TransformCameraPoints(*plane);
  const auto direct = StripeOf(*file, 0).GetListPoint();
  ASSERT_EQ(moved->GetSize(), direct->GetSize());
  // (The ends, corrected by the map, move as the map learns.)
  for (int i = 1; i + 1 < moved->GetSize(); i += 100) EXPECT_LT((*moved)[i].Distance((*direct)[i]), 1e-9);
}

TEST_F(HovTwoCameraTest, OneCameraThroughItsHomography) {
  const auto file = ReadHov(WriteFile());
  for (int camera = 1; camera <= 2; ++camera) {
    Display(*file, camera, 2);
    const auto points = StripeOf(*file, 3).GetListPoint();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetSize(), 575);
    CQV_Matrix toPlane = PoseOf(3);
    toPlane.InvertRigid();
    for (int i = 0; i < points->GetSize(); ++i) {
      const CQV_Point p = toPlane * (*points)[i];
      const double half = (camera == 1 ? -0.5 : 0.5) * rig.Options().offset;
      EXPECT_LE(std::fabs(rig.RadialError(ProfileOf(3), {p.x, p.y}) - half), rig.Options().noise + 0.001) << i;
      EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*points)[i]).m_flag, camera);
    }
  }
}

// Both cameras resampled into 0.1 mm bins along u, the mean of each bin,
// smoothed by lines over three bins, or by parabolas. The parabola's normal
// equations are solved as they stand, and refused with a pivot below 0.01:
// over three bins (the display's default) always, over eleven bins wherever
// u lies more than a few millimetres from 0; refused bins stay as they are.
// A bin of both cameras lies between their two views.
TEST_F(HovTwoCameraTest, SmoothedProfileOfBothCameras) {
  const auto file = ReadHov(WriteFile());
  const CQV_HOVFile::ProfileParameters& profile = file->GetProfileParameters();
  EXPECT_DOUBLE_EQ(profile.step, 0.1);
  const double half = rig.Options().offset / 2.0;
  for (auto [degree, neighbours] : {std::pair{1, 1}, {2, 5}, {2, 1}}) {
    Display(*file, 0, degree, neighbours);
    const auto points = StripeOf(*file, 5).GetListPoint();
    ASSERT_NE(points, nullptr);
    EXPECT_GT(points->GetSize(), 200);
    CQV_Matrix toPlane = PoseOf(5);
    toPlane.InvertRigid();
    int both = 0;
    int centred = 0;
    for (int i = 0; i < points->GetSize(); ++i) {
      const CQV_Point p = toPlane * (*points)[i];
      const int flag = dynamic_cast<const CQV_CameraPoint&>((*points)[i]).m_flag;
      EXPECT_GE(flag, 1);
      EXPECT_LE(flag, 3);
      both += flag == 3;
      EXPECT_LE(std::fabs(rig.RadialError(ProfileOf(5), {p.x, p.y})), half + rig.Options().noise + 0.002)
          << degree << " " << i;
      // Smoothed bins lie on their centres.
      const double bin = (p.x - profile.origin) / profile.step;
      centred += std::fabs(bin - std::round(bin)) < 1e-6;
    }
    EXPECT_GT(both, points->GetSize() / 2);
    if (degree == 1) {
      EXPECT_GE(centred, points->GetSize() - 2);
    } else if (neighbours == 5) {
      EXPECT_GT(centred, 5);
    } else {
      EXPECT_LT(centred, 3);
    }
  }
}

// A point far outside the field (below the profile's origin: camera 1 sees
// its last row at the lowest u) is dropped, not mirrored into a bin.
TEST_F(HovTwoCameraTest, PointsOutsideTheBinsAreDropped) {
  const synthetic::Profile profile = ProfileOf(0);
  std::vector<synthetic::ImagePoint> first = rig.See(0, profile);
  const std::vector<synthetic::ImagePoint> second = rig.See(1, profile);
  const auto file = std::make_unique<CQV_HOVFile>();
  {
    Bytes image = HovSignature();
    Header header;
    header.method = 0;
    AddChunk(image, 50, HeaderPayload(header));
    AddChunk(image, 51, CoefficientPayload(10, rig.Coefficients(10)));
    AddChunk(image, 52, StripePayload(PoseOf(0), StripeWords(first, second)));
    // The same line with a point 35 rows after the window.
    std::vector<synthetic::ImagePoint> extra = first;
    extra.push_back(synthetic::ImagePoint{640.0f, first.back().column});
    AddChunk(image, 52, StripePayload(PoseOf(0), StripeWords(extra, second)));
    file->SetName(platform::Utf8ToWide(hardware.folder.Put("bins.hov", taztest::Text(image))));
    ASSERT_TRUE(file->OpenFile(0));
  }
  const auto plain = StripeOf(*file, 0).GetListPoint();
  const auto withExtra = StripeOf(*file, 1).GetListPoint();
  ASSERT_EQ(withExtra->GetSize(), plain->GetSize());
  for (int i = 0; i < plain->GetSize(); ++i) EXPECT_LT((*plain)[i].Distance((*withExtra)[i]), 1e-12) << i;
}

// Malformed words give no points, whatever the conversion; the stripe
// without points takes its box from the camera windows.
TEST_F(HovTwoCameraTest, MalformedWordsGiveNoPoints) {
  Bytes image = HovSignature();
  Header header;
  header.method = 0;
  AddChunk(image, 50, HeaderPayload(header));
  AddChunk(image, 51, CoefficientPayload(10, rig.Coefficients(10)));
  AddChunk(image, 52, StripePayload(PoseOf(0), {0x0020, 7, 0xC010, 0, 0}));
  AddChunk(image, 52, StripePayload(PoseOf(0), {1, 9000}));
  const auto file = ReadHov(hardware.folder.Put("bad.hov", taztest::Text(image)));
  for (int k = 0; k < 2; ++k) {
    for (auto [camera, degree] : {std::pair{0, 0}, {0, 2}, {1, 2}, {2, 2}}) {
      Display(*file, camera, degree);
      EXPECT_EQ(StripeOf(*file, k).GetListPoint(), nullptr) << k << " " << camera << " " << degree;
    }
    EXPECT_EQ(StripeOf(*file, k).CountImagePoints(), 0);
    const float* floats = nullptr;
    EXPECT_EQ(StripeOf(*file, k).GetPointsFloat(floats), 0);
  }
  // Camera 2's window (the default one: its block does not decode) through
  // its homography and the pose.
  Display(*file, 2, 2);
  const CQV_BoundingBox* box = StripeOf(*file, 0).GetBoundingBox();
  ASSERT_NE(box, nullptr);
  std::optional<CQV_BoundingBox> expected;
  for (double row : {31.0, 605.0}) {
    for (double column : {127.0, 840.0}) {
      const synthetic::PlanePoint corner = rig.Camera(1).ToPlane(row, column);
      const CQV_Point p = PoseOf(0) * CQV_Point(corner.u, corner.v, 0);
      if (expected) {
        expected->Extend(p);
      } else {
        expected.emplace(p, p);
      }
    }
  }
  EXPECT_LT(box->m_min.Distance(expected->m_min), 1e-9);
  EXPECT_LT(box->m_max.Distance(expected->m_max), 1e-9);
}

// Both cameras resampled into the profile with hand-made homographies:
// u = 0.1 c (one bin per image column: bin k = c - 127, origin 12.7, step
// 0.1), v = l + t c / 100 (+ 0.5 for camera 2). The sign t sets the
// direction (camera 1's v at column 127 above its v at column 840: keep the
// largest v). The filled bins lie three apart, so that no window of one bin
// on each side holds three: the smoothing leaves them as resampled.
class HovProfileTest : public ::testing::Test {
 protected:
  struct Seen {
    int camera;
    float row, column;
  };
  // Camera 1's points, then camera 2's, in the order of their words.
  static constexpr Seen kPoints[] = {
      {1, 100, 200.25f}, {1, 300, 200.0f},  // bin 73
      {1, 250, 203.0f},  {1, 50, 203.25f},  // bin 76
      {1, 400, 206.0f},                     // bin 79
      {2, 500, 203.0f},                     // bin 76
      {2, 10, 209.25f},                     // bin 82
  };

  HovProfileTest() { hardware.settings.calibrationMethod = 0; }

  static double U(const Seen& p) { return 0.1 * p.column; }
  double V(const Seen& p) const { return p.row + tilt * p.column / 100.0 + (p.camera == 2 ? secondOffset : 0.0); }

  std::unique_ptr<CQV_HOVFile> Write() {
    std::vector<double> table(20, 0.0);
    for (int camera = 0; camera < 2; ++camera) {
      double* a = table.data() + 10 * camera;
      a[0] = 0.1;
      a[3] = tilt / 100.0;
      a[4] = 1.0;
      a[9] = camera == 1 ? secondOffset : 0.0;
    }
    std::vector<synthetic::ImagePoint> cameras[2];
    for (const Seen& p : kPoints) cameras[p.camera - 1].push_back({p.row, p.column});
    Header header;
    header.method = 0;
    Bytes image = HovSignature();
    AddChunk(image, 50, HeaderPayload(header));
    AddChunk(image, 51, CoefficientPayload(10, table));
    AddChunk(image, 52, StripePayload(CQV_Matrix(), StripeWords(cameras[0], cameras[1])));
    bool read = false;
    auto file = ReadHov(hardware.folder.Put("profile.hov", taztest::Text(image)), &read);
    EXPECT_TRUE(read);
    return file;
  }

  // The laser-plane profile of the stripe: (u, v, camera flag) per point.
  struct Point {
    double u, v;
    int flag;
  };
  static std::vector<Point> Profile(CQV_HOVFile& file, int extract, float step) {
    _S_drawing_parameters display;
    display.SmoothCamera = 0;
    display.SmoothExtract = static_cast<std::uint8_t>(extract);
    display.SmoothStep = step;
    file.SetDrawingParameters(display);
    std::vector<Point> out;
    const auto plane = StripeOf(file, 0).BuildListPoint();
    for (int k = 0; plane && k < plane->GetSize(); ++k)
      out.push_back({(*plane)[k].x, (*plane)[k].y, dynamic_cast<const CQV_CameraPoint&>((*plane)[k]).m_flag});
    return out;
  }

  void ExpectProfile(const std::vector<Point>& got, const std::vector<Point>& expected, const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].u, expected[k].u, 1e-9) << what << " point " << k;
      EXPECT_NEAR(got[k].v, expected[k].v, 1e-9) << what << " point " << k;
      EXPECT_EQ(got[k].flag, expected[k].flag) << what << " point " << k;
    }
  }
  // The point kept as it was seen.
  Point Kept(int index, int flag) const { return {U(kPoints[index]), V(kPoints[index]), flag}; }

  HardwareFolder hardware;
  double tilt = 1.0;
  double secondOffset = 0.5;
};

// Nearest resampling keeps, in each bin, the point of smallest v (direction
// clear) or largest v (set); the bin's camera is the sum of the cameras of
// the points that replaced its content, over their number (3 when uneven).
// Averaging keeps the mean of every point. Other modes keep nothing.
TEST_F(HovProfileTest, NearestAndAveragedBinsInBothDirections) {
  tilt = 1.0;  // direction clear
  auto file = Write();
  EXPECT_EQ(file->GetProfileParameters().direction, 0u);
  EXPECT_NEAR(file->GetProfileParameters().origin, 12.7, 1e-12);
  EXPECT_EQ(file->GetProfileParameters().step, 0.1);
  // Bin 73: 100 + 2.0025 replaces +65534, 300 + 2 does not. Bin 76: 250 +
  // 2.03 and then 50 + 2.0325 replace (camera 1 twice), camera 2's 500 +
  // 2.53 does not.
  ExpectProfile(Profile(*file, 1, 0.1f), {Kept(0, 1), Kept(3, 1), Kept(4, 1), Kept(6, 2)}, "nearest, clear");
  const Point mean73{(U(kPoints[0]) + U(kPoints[1])) / 2, (V(kPoints[0]) + V(kPoints[1])) / 2, 1};
  const Point mean76{(U(kPoints[2]) + U(kPoints[3]) + U(kPoints[5])) / 3,
                     (V(kPoints[2]) + V(kPoints[3]) + V(kPoints[5])) / 3, 3};
  ExpectProfile(Profile(*file, 2, 0.1f), {mean73, mean76, Kept(4, 1), Kept(6, 2)}, "averaged");
  for (int extract : {0, 3}) EXPECT_TRUE(Profile(*file, extract, 0.1f).empty()) << extract;

  tilt = -1.0;  // direction set
  file = Write();
  EXPECT_EQ(file->GetProfileParameters().direction, 1u);
  // Bin 73: 100 - 2.0025 replaces -65534, then 300 - 2 replaces it (camera
  // 1 twice). Bin 76: 250 - 2.03 replaces, 50 - 2.0325 does not, camera 2's
  // 500 - 2.03 + 0.5 does (cameras 1 + 2 over two replacements: 3).
  ExpectProfile(Profile(*file, 1, 0.1f), {Kept(1, 1), Kept(5, 3), Kept(4, 1), Kept(6, 2)}, "nearest, set");
}

// A bin starts nearest resampling at v = +65534 (direction clear) or -65534
// (set): a point beyond that on the far side never enters it.
TEST_F(HovProfileTest, NearestBinsStartAt65534) {
  secondOffset = 70000.0;  // camera 2's v beyond 65534
  tilt = 1.0;
  auto file = Write();
  ExpectProfile(Profile(*file, 1, 0.1f), {Kept(0, 1), Kept(3, 1), Kept(4, 1)}, "clear");
  // Camera 2 beyond +65534 still averages.
  EXPECT_EQ(Profile(*file, 2, 0.1f).size(), 4u);
  secondOffset = -70000.0;
  tilt = -1.0;
  file = Write();
  ExpectProfile(Profile(*file, 1, 0.1f), {Kept(1, 1), Kept(2, 1), Kept(4, 1)}, "set");
  // Back within the start values, camera 2 enters.
  secondOffset = -65000.0;
  file = Write();
  ExpectProfile(Profile(*file, 1, 0.1f), {Kept(1, 1), Kept(2, 1), Kept(4, 1), Kept(6, 2)}, "set, within");
}

// The output takes bins first, first + s, ... (s = trunc(SmoothStep x 10),
// 0 taken as 1) of the filled ones 73, 76, 79 and 82, in both modes.
TEST_F(HovProfileTest, OutputStride) {
  auto file = Write();
  const std::vector<Point> all = Profile(*file, 1, 0.1f);
  ASSERT_EQ(all.size(), 4u);
  struct Case {
    float step;
    std::vector<std::size_t> bins;  // of all
  };
  const Case cases[] = {
      {0.3f, {0, 1, 2, 3}},  // 73, 76, 79, 82
      {0.2f, {0, 2}},        // 73, 75, 77, 79, 81
      {0.9f, {0}},           // 0.9f x 10 = 8.99...: 73, 81
      {0.05f, {0, 1, 2, 3}},  // stride 0: 1
      {1.0f, {0}},            // 73, 83
      {0.6f, {0, 2}},         // 73, 79
  };
  for (const Case& c : cases) {
    for (int extract : {1, 2}) {
      std::vector<Point> expected;
      const std::vector<Point> mode = extract == 1 ? all : Profile(*file, 2, 0.1f);
      for (std::size_t k : c.bins) expected.push_back(mode[k]);
      ExpectProfile(Profile(*file, extract, c.step), expected,
                    "step " + std::to_string(c.step) + " mode " + std::to_string(extract));
    }
  }
}

TEST(HovSolverTest, LinearSystemsAndLines) {
  // A small entry below the pivot (0.005) is eliminated like any other.
  double A[9] = {1, 0, 1, 0.005, 1, 0, 0, 2, 4};
  const double x[3] = {1.5, -2.0, 0.25};
  double b[3] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b[r] += A[3 * r + c] * x[c];
  double solution[3] = {};
  ASSERT_TRUE(CQV_Stripe::SolveLinearSystem(3, A, b, solution));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(solution[k], x[k], 1e-12) << k;
  // Rows exchanged for the largest pivot; a pivot below 0.01 fails.
  double swapped[4] = {0, 2, 3, 1};
  double rhs[2] = {4, 5};
  ASSERT_TRUE(CQV_Stripe::SolveLinearSystem(2, swapped, rhs, solution));
  EXPECT_NEAR(solution[0], 1.0, 1e-12);
  EXPECT_NEAR(solution[1], 2.0, 1e-12);
  double singular[4] = {1, 2, 2, 4.001};
  double rhs2[2] = {1, 2};
  solution[0] = 7.0;
  EXPECT_FALSE(CQV_Stripe::SolveLinearSystem(2, singular, rhs2, solution));
  EXPECT_EQ(solution[0], 7.0);

  // y = 3 - 0.5 x through (0, 3), (2, 2), (4, 1): n, Sx, Sy, Sxx, Sxy.
  const double sums[5] = {3, 6, 6, 20, 8};
  double a = 0.0;
  double slope = 0.0;
  ASSERT_TRUE(CQV_Stripe::FitLine(sums, a, slope));
  EXPECT_NEAR(a, 3.0, 1e-12);
  EXPECT_NEAR(slope, -0.5, 1e-12);
  const double vertical[5] = {3, 6, 6, 12, 12};
  EXPECT_FALSE(CQV_Stripe::FitLine(vertical, a, slope));
}

}  // namespace
