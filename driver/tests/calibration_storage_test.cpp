// The calibration services of the driver: the list of calibration files, the
// calibration handed to a raw scan file, the fusion grid written back into
// the current target, and the stripe width and calibration state of targets.
#include "DriverTestSupport.h"

#include "CQV_HOVFile.h"
#include "CQV_Mire.h"
#include "MireFixture.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <cstring>
#include <string>

using namespace drivertest;
using miretest::MireFile;
using miretest::MireSpec;

namespace {

// Calibration targets are in use (CalibrationMethod 2) unless a test says otherwise.
class CalibrationStorageTest : public DriverTest {
 protected:
  void SetUp() override { UseMethod(2); }

  void UseMethod(std::uint32_t method) {
    ASSERT_TRUE(SetConfigDword(L"CalibrationMethod", method));
    MakeApp();
  }
  // Writes the target under the Calibration folder of the simulated hardware. When current is
  // true, it also makes the target the CurrentMire, converting the UTF-8 name to a wide string.
  void WriteTarget(const std::string& name, const MireSpec& spec, bool current = true) {
    m_hardware.Write("Calibration/" + name, MireFile(spec));
    if (current) SetCurrentMire(platform::Utf8ToWide(name));
  }
  // The one-byte content does not matter: only the file's name is listed.
  void Touch(const std::string& name) { m_hardware.Write("Calibration/" + name, {1}); }
  // Gives an empty string when no box was shown, so comparing it with an expected text fails
  // instead of reading past the end.
  std::wstring LastBox() const { return m_boxes.Shown().empty() ? L"" : m_boxes.Shown().back().text; }

  // The names of a filled list, in order.
  static std::vector<std::string> Names(const QV_CALIBRATION_LIST& list) {
    std::vector<std::string> names;
    // Walks the packed zero-ended names. Each step moves past the name just read plus its zero, so
    // "B.CAL" moves at from 0 to 6, and the walk stops at bytesUsed.
    for (std::int32_t at = 0; at < list.bytesUsed; at += static_cast<std::int32_t>(names.back().size()) + 1)
      names.emplace_back(list.names + at);
    return names;
  }
};

std::vector<double> Coefficients(const CQV_HOVFile& file) {
  std::vector<double> out;
  file.GetCalibrationCoefficients(out, 0);
  return out;
}

}  // namespace

TEST_F(CalibrationStorageTest, ListHoldsTheCalibrationFilesAndTheCurrentOffset) {
  // Going by the counts below, "B.CAL", "a.cal" and "c.calx" are listed and "d.mir" is not.
  for (const char* name : {"a.cal", "B.CAL", "c.calx", "d.mir"}) Touch(name);
  std::filesystem::create_directories(m_hardware.Path() / "Calibration" / "e.cal");  // a folder, not listed
  struct Case {
    const wchar_t* current;
    std::int32_t offset;
  };
  // Sorted by bytes: "B.CAL", "a.cal", "c.calx"; the current name compares exactly.
  for (const Case& c : {Case{L"a.cal", 6}, Case{L"B.CAL", 0}, Case{L"c.calx", 12}, Case{L"b.cal", -1},
                        Case{L"d.mir", -1}}) {
    SetCurrentMire(c.current);
    QV_CALIBRATION_LIST list;
    // Filling the record with 0xAB first makes any field the call leaves unset show up as a wrong
    // value.
    std::memset(&list, 0xAB, sizeof list);
    ASSERT_TRUE(m_app->GetCalibrationFileList(&list));
    EXPECT_EQ(list.one, 1);
    EXPECT_EQ(list.count, 3);
    // Each name takes its length plus one zero: "B.CAL" 6, "a.cal" 6 and "c.calx" 7, which gives
    // 19.
    EXPECT_EQ(list.bytesUsed, 6 + 6 + 7);
    // "a.cal" starts at byte 6 and "c.calx" at 12. "b.cal" differs only in case and gets -1, and
    // "d.mir" is not listed, so it also gets -1.
    EXPECT_EQ(list.currentOffset, c.offset) << platform::WideToUtf8(c.current);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B.CAL", "a.cal", "c.calx"}));
  }
  EXPECT_FALSE(m_app->GetCalibrationFileList(nullptr));
}

TEST_F(CalibrationStorageTest, ListStopsAtTheRecordsEnd) {
  // Ten names of 198 bytes, 1990 bytes with their ending zeros, sorted first.
  for (int k = 0; k < 10; ++k) Touch("a" + std::to_string(k) + std::string(192, 'x') + ".cal");
  struct Case {
    std::size_t length;  // of the eleventh name
    bool fits;
  };
  // 16 + 1990 + length + 1 must stay below 2016.
  for (const Case& c : {Case{8, true}, Case{9, false}, Case{10, false}}) {
    // The name is 1 + (length - 5) + 4 = length bytes, for example "zyyy.cal" for 8, and it sorts
    // after the ten "a" names.
    const std::string last = "z" + std::string(c.length - 5, 'y') + ".cal";
    Touch(last);
    QV_CALIBRATION_LIST list;
    // For length 8: 16 + 1990 + 9 = 2015, which fits. Length 9 reaches 2016, so the call answers
    // false but still leaves the ten names that fit.
    EXPECT_EQ(m_app->GetCalibrationFileList(&list), c.fits) << c.length;
    EXPECT_EQ(list.count, c.fits ? 11 : 10) << c.length;
    EXPECT_EQ(list.bytesUsed, c.fits ? 1990 + static_cast<std::int32_t>(c.length) + 1 : 1990) << c.length;
    const std::vector<std::string> names = Names(list);
    EXPECT_EQ(names.front().size(), 198u);
    EXPECT_EQ(names.back(), c.fits ? last : names[9]);
    // Removing the eleventh name keeps each case to exactly one name beyond the ten.
    std::filesystem::remove(m_hardware.Path() / "Calibration" / last);
  }
}

TEST_F(CalibrationStorageTest, ListNamesAreInTheSingleByteCodePage) {
  Touch("\xc3\xa9t\xc3\xa9.cal");  // "été.cal" in UTF-8 (7 bytes), 7 characters
  SetCurrentMire(L"\u00e9t\u00e9.cal");
  QV_CALIBRATION_LIST list;
  ASSERT_TRUE(m_app->GetCalibrationFileList(&list));
  // In the single-byte code page each é is one byte, so the 7 characters plus the zero make 8
  // bytes, not the 10 that UTF-8 would take.
  EXPECT_EQ(list.bytesUsed, 8);
  EXPECT_EQ(std::string(list.names), "\xe9t\xe9.cal");
  // The wide current name matches the converted list name, so it is found at offset 0.
  EXPECT_EQ(list.currentOffset, 0);
}

TEST_F(CalibrationStorageTest, StoreHandsTheTargetsCoefficientsWithTheOffsetsOfItsKind) {
  struct Case {
    std::int32_t kind;
    bool offset;
    int K;
    double first, second;
  };
  const MireSpec base = miretest::FullSpec(3);
  // The third case turns the offset off: the count drops to 8, and the two extra slots of each
  // camera hold 0.
  for (const Case& c : {Case{1, true, 10, -31.5, -145.0}, Case{0, true, 10, -19.0, -79.5}, Case{1, false, 8, 0, 0}}) {
    MireSpec spec = base;
    spec.kind = c.kind;
    spec.gridU = 4;
    spec.gridV = 3;
    WriteTarget("head.mir", spec);
    m_app->EnableOffset(c.offset ? 1 : 0);
    CQV_HOVFile file;
    ASSERT_FALSE(file.IsGridCalibration());
    ASSERT_TRUE(m_app->StoreCalibration(&file)) << c.kind << c.offset;
    EXPECT_TRUE(m_boxes.Shown().empty());
    ASSERT_EQ(file.GetCoefficientCount(), c.K);
    const std::vector<double> table = Coefficients(file);
    ASSERT_EQ(table.size(), 20u) << "10 per camera in either case";
    for (int camera = 0; camera < 2; ++camera) {
      // The first eight of each camera's ten come from the spec's eight per camera. For camera 1,
      // table[10] comes from coefficients[8].
      for (int k = 0; k < 8; ++k) EXPECT_EQ(table[10 * camera + k], spec.coefficients[8 * camera + k]);
      EXPECT_EQ(table[10 * camera + 8], c.first) << camera;
      EXPECT_EQ(table[10 * camera + 9], c.second) << camera;
    }
    int U = 0, V = 0;
    // GetMap returns the cell array and writes the grid's size into U and V.
    const FusionMapCell* grid = file.GetFusion().GetMap(U, V);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(U, 4);
    EXPECT_EQ(V, 3);
    EXPECT_EQ(grid[5].gap, 0.25) << "the target's grid goes with the coefficients";
    EXPECT_TRUE(file.GetFusion().IsSetUp());
  }
}

TEST_F(CalibrationStorageTest, StoreRefusesWhatIsNotACompleteTarget) {
  MireSpec uncalibrated = miretest::FullSpec(3);
  // One zeroed coefficient is enough to make the target count as not calibrated.
  uncalibrated.coefficients[3] = 0.0;
  const MireSpec badGrid = miretest::GridSpec(255, 2);
  // Both targets are written without making them current, so the first case runs with no
  // CurrentMire value at all.
  WriteTarget("uncalibrated.mir", uncalibrated, false);
  WriteTarget("badgrid.mir", badGrid, false);
  struct Case {
    const wchar_t* current;  // null: no CurrentMire value
    std::wstring box;
  };
  const Case cases[] = {
      {nullptr, L"No calibration found. Please define the calibration with the Setup Program."},
      {L"", L"File  can not be read.\nCheck your data with the setup utility and retry."},
      {L"missing.mir", L"File missing.mir can not be read.\nCheck your data with the setup utility and retry."},
      {L"badgrid.mir", L"File badgrid.mir can not be read.\nCheck your data with the setup utility and retry."},
      {L"uncalibrated.mir",
       L"No calibration found. Please calibrate scanner uncalibrated.mir before running the digitization process."},
  };
  for (const Case& c : cases) {
    // A null name skips the call, and each later case overwrites the previous current name. The
    // empty name leaves two spaces in its box text.
    if (c.current) SetCurrentMire(c.current);
    CQV_HOVFile file;
    EXPECT_FALSE(m_app->StoreCalibration(&file));
    EXPECT_EQ(LastBox(), c.box);
    // A refused store leaves the file with no coefficients.
    EXPECT_EQ(file.GetCoefficientCount(), 0);
  }
  EXPECT_FALSE(m_app->StoreCalibration(nullptr));
}

TEST_F(CalibrationStorageTest, StoreWithCalibrationFilesCopiesTheCurrentCalibration) {
  // With method 1, calibration files are used instead of targets, and no current calibration is
  // defined yet.
  UseMethod(1);
  {
    CQV_HOVFile file;
    EXPECT_FALSE(m_app->StoreCalibration(&file));
    EXPECT_EQ(LastBox(),
              L"No calibration file is defined. Please choose a calibration (Setup \\ Select Calibration).");
  }
  SetCurrentMire(L"missing.cal");
  CQV_HOVFile file;
  // A current calibration file that does not exist is refused as well.
  EXPECT_FALSE(m_app->StoreCalibration(&file));
  InstallCalibration(FullFieldCalibration());
  ASSERT_TRUE(m_app->StoreCalibration(&file));
  EXPECT_EQ(file.GetCalibration().GetModelName(), L"Tavrel RQA");
  // Only the first refusal showed a box: the missing file and the successful store added none.
  EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

TEST_F(CalibrationStorageTest, UpdateWritesTheFilesGridIntoTheCurrentTarget) {
  const MireSpec spec = miretest::GridSpec(3, 3);
  WriteTarget("head.mir", spec);
  CQV_HOVFile file;
  std::vector<FusionMapCell> cells(4 * 5);
  // The gap of cell k is 0.01 k, so the read-back below can check every cell in its order across
  // the 4 by 5 grid.
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = {0.01 * static_cast<double>(k), 2.0, 0.0, 0.0};
  ASSERT_TRUE(file.GetFusion().SetMapSize(4, 5, cells));
  ASSERT_TRUE(m_app->UpdateCalibration(&file));

  CQV_Mire reread;
  // The target is loaded again by name from disk, to check what was actually written.
  ASSERT_TRUE(reread.Load(L"head.mir"));
  EXPECT_EQ(reread.GetIdentifier(), spec.identifier) << "the rest of the target is kept";
  int U = 0, V = 0;
  const FusionMapCell* grid = reread.GetFusion().GetMap(U, V);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(U, 4);
  ASSERT_EQ(V, 5);
  for (int k = 0; k < U * V; ++k) EXPECT_EQ(grid[k].gap, 0.01 * k) << k;
}

TEST_F(CalibrationStorageTest, UpdateAnswersFalseWithoutTouchingTheTarget) {
  const MireSpec badGrid = miretest::GridSpec(255, 2);
  WriteTarget("badgrid.mir", badGrid);
  CQV_HOVFile file;
  std::vector<FusionMapCell> cells(2 * 2);
  ASSERT_TRUE(file.GetFusion().SetMapSize(2, 2, cells));
  // Stdout is captured because this failure is printed rather than shown in a box.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(m_app->UpdateCalibration(&file));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Sorry, can not update calibration parameters because of this error: "), std::string::npos)
      << printed;

  // A file without a grid would wipe the target's: nothing is written.
  const MireSpec good = miretest::GridSpec(2, 2);
  WriteTarget("good.mir", good);
  const auto written = std::filesystem::last_write_time(m_hardware.Path() / "Calibration" / "good.mir");
  CQV_HOVFile noGrid;
  EXPECT_FALSE(m_app->UpdateCalibration(&noGrid));
  // An unchanged write time shows the target file was not rewritten.
  EXPECT_EQ(std::filesystem::last_write_time(m_hardware.Path() / "Calibration" / "good.mir"), written);
  SetCurrentMire(L"missing.mir");
  EXPECT_FALSE(m_app->UpdateCalibration(&file));
  EXPECT_TRUE(m_boxes.Shown().empty()) << "the update prints, it shows no box";

  UseMethod(1);
  // With calibration files in use, an update with no grid still answers true.
  EXPECT_TRUE(m_app->UpdateCalibration(&noGrid));
}

TEST_F(CalibrationStorageTest, StripeWidthAndCalibrationStateOfTargets) {
  MireSpec narrow = miretest::FullSpec(3);
  narrow.kind = 1;
  MireSpec wide = miretest::FullSpec(2);
  wide.kind = 0;
  MireSpec uncalibrated = miretest::FullSpec(1);
  // Zeroing coefficient 15, the last of the second camera's eight, marks the target uncalibrated;
  // its stripe width is still 20, as the case below expects.
  uncalibrated.coefficients[15] = 0.0;
  MireSpec unknown = miretest::FullSpec(3);
  // A target of version 4 gives width 0 and counts as not calibrated, as a missing file does.
  unknown.version = 4;
  struct Case {
    const char* name;
    const MireSpec* spec;  // null: no such file
    double width;
    bool done;
  };
  for (const Case& c : {Case{"narrow.mir", &narrow, 20.0, true}, Case{"wide.mir", &wide, 60.0, true},
                        Case{"uncalibrated.mir", &uncalibrated, 20.0, false},
                        Case{"unknown.mir", &unknown, 0.0, false}, Case{"missing.mir", nullptr, 0.0, false}}) {
    // The missing case only names a current target and writes no file.
    if (c.spec)
      WriteTarget(c.name, *c.spec);
    else
      SetCurrentMire(platform::Utf8ToWide(c.name));
    EXPECT_EQ(m_app->GetWidthStripe(), c.width) << c.name;
    EXPECT_EQ(m_app->CalibrationIsDone(), c.done) << c.name;
  }
  UseMethod(1);
  // With method 1 the answer is true even though "missing.mir" is still the current target.
  EXPECT_TRUE(m_app->CalibrationIsDone());
}
