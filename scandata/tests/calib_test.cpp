// Scanner calibration: the reference calibration's golden values, the refused
// variants, the text form, re-reads, bounds, corners and file lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "CQV_CalibQD.h"
#include "CalibFixture.h"
#include "MessageBox.h"

using namespace calibtest;

namespace {

// Fixture of the calibration tests; it adds only a way to read back the message boxes that the
// fixture's responder has recorded.
class CalibTest : public CalibFileTest {
protected:
  // Texts of every box recorded so far by the fixture's responder, in the order shown.
  std::vector<std::wstring> ShownTexts() const {
    std::vector<std::wstring> texts;
    for (const platform::MessageBoxRequest& box : boxes.Shown()) texts.push_back(box.text);
    return texts;
  }
};

// Compares the three coordinates to within 1e-5, which is enough for float rows and columns such
// as 2.49 passed to the calibration.
void ExpectPoint(const CQV_Point& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  EXPECT_NEAR(p.z, z, 1e-5);
}

// The default spec is 268 bytes: 32 of header, 20 grid cells, 128 for two quadrilaterals, 12 of
// dates, 64 of heights and 12 for one dead pixel.
TEST_F(CalibTest, ReferenceCalibrationGivesGoldenPoints) {
  const Bytes file = Binary(CalibSpec{});
  ASSERT_EQ(file.size(), 268u);
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, file));
  EXPECT_TRUE(ShownTexts().empty());
  EXPECT_EQ(calib.GetModelName(), L"Tavrel RQA");
  EXPECT_EQ(calib.GetSerialNumber(), L"4711");
  EXPECT_TRUE(calib.HasHeightTerms());
  ASSERT_EQ(calib.GetDeadPixelCount(), 1);
  EXPECT_EQ(calib.GetDeadPixelColumns()[0], 4);
  EXPECT_EQ(calib.GetDeadPixelRows()[0], 3);

  struct Case {
    float l, c;
    double x, y, z;
  };
  // Cell (1, 1) is quadrilateral 1, with x = 10 + 1·l + 2·c and y = 20 + 3·l + 4·c, so c = 2.49
  // gives 15.98 and 32.96. Column 2.5 rounds up to cell 3 (quadrilateral 2), yet its w = 1 + 2.5
  // still uses the unrounded column. Row 3.99 drops to the empty row 3.
  const Case cases[] = {
      {1, 1, 13, 27, 0.75},
      {1, 2.49f, 15.98, 32.96, 1.1225},
      {1, 2.5f, 1 / 3.5, 2 / 3.5, 0},  // rounds to column 3: quadrilateral 2, w = 3.5
      {0, 0, 0, 0, 0},                 // empty cell
      {1, -1, 0, 0, 0},                // left of the grid
      {5, 0, 0, 0, 0},                 // below the window: not the next column's cell
      {3.99f, 1, 0, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0},
      {1, std::numeric_limits<float>::infinity(), 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "l=" << k.l << " c=" << k.c);
    ExpectPoint(calib.CameraToLaser(k.l, k.c), k.x, k.y, k.z);
  }
  // The same points as one line, in runs of one quadrilateral and of none,
  // give exactly the points one by one.
  std::vector<double> rows, columns;
  for (const Case& k : cases) {
    rows.push_back(k.l);
    columns.push_back(k.c);
  }
  const int n = static_cast<int>(rows.size());
  std::vector<double> x(rows.size()), y(rows.size()), z(rows.size());
  // The batch form takes all nine points in one call and must match the single-point form exactly,
  // not just within tolerance.
  calib.CameraToLaser(n, rows.data(), columns.data(), x.data(), y.data(), z.data());
  for (int i = 0; i < n; ++i) {
    const CQV_Point p = calib.CameraToLaser(cases[i].l, cases[i].c);
    EXPECT_EQ(std::make_tuple(x[i], y[i], z[i]), std::make_tuple(p.x, p.y, p.z)) << "point " << i;
  }
  // Each bound is one more than the index of the outermost filled cell: filled rows are indices 1
  // to 2 and filled columns 1 to 3.
  EXPECT_EQ(calib.GetFirstRow(), 2);
  EXPECT_EQ(calib.GetLastRow(), 3);
  EXPECT_EQ(calib.GetFirstColumn(), 2);
  EXPECT_EQ(calib.GetLastColumn(), 4);
}

// Each variant of the reference file, the message it shows (empty: none).
TEST_F(CalibTest, InvalidFilesAreRefusedWithTheirMessage) {
  // Expected text of the invalid-file box, built from the hardware path the fixture set, so it
  // must match the path the reader forms.
  const std::wstring invalid = L"File " + settings.hardWarePath + L"/Calibration/test.cal is not valid.";
  const std::wstring sensor =
      L"Error! The sensor type is not recognized by the program. Check your calibration file.";
  struct Case {
    const char* what;
    CalibSpec spec;
    std::wstring message;
  };
  std::vector<Case> cases;
  // Each case starts from the valid reference spec and changes one thing, so a refusal comes from
  // that change alone.
  auto add = [&](const char* what, auto change, const std::wstring& message) {
    CalibSpec spec;
    change(spec);
    cases.push_back({what, spec, message});
  };
  // Cell value 3 with Q = 2 is refused, while value 2 passes in LimitsThatAreAccepted.
  add("grid byte Q + 1", [](CalibSpec& s) { s.rows[1] = "01130"; }, invalid);
  // Byte 128 is refused even though Q = 200 would cover it.
  add("grid byte 128", [](CalibSpec& s) { s.quadCount = 200; s.quads.resize(200); s.rows[1][1] = char('0' + 128); }, invalid);
  add("sensor code 4", [](CalibSpec& s) { s.sensor = 4; }, sensor);
  add("sensor code 0", [](CalibSpec& s) { s.sensor = 0; }, sensor);
  add("version 0", [](CalibSpec& s) { s.version = '0'; }, invalid);
  add("version byte 0x80", [](CalibSpec& s) { s.version = char(0x80); }, invalid);
  add("negative serial", [](CalibSpec& s) { s.serial = -1; }, invalid);
  add("Lmin > Lmax", [](CalibSpec& s) { s.lmin = 4; }, invalid);
  add("negative Cmin", [](CalibSpec& s) { s.cmin = -1; }, invalid);
  add("negative Q", [](CalibSpec& s) { s.quadCount = -1; }, invalid);
  // These five cases fail without any box: 513 dead pixels (512 passes), a dead pixel at column 5
  // or row 4 beyond Cmax = 4 or Lmax = 3, and window sizes or counts the file is far too short
  // for.
  add("513 dead pixels", [](CalibSpec& s) { s.deadPixels.assign(513, {0, 0}); }, L"");
  add("dead pixel right of Cmax", [](CalibSpec& s) { s.deadPixels = {{5, 0}}; }, L"");
  add("dead pixel below Lmax", [](CalibSpec& s) { s.deadPixels = {{0, 4}}; }, L"");
  add("huge window, no grid", [](CalibSpec& s) { s.lmax = s.cmax = 0x7FFFFFFE; }, L"");
  add("huge Q", [](CalibSpec& s) { s.quadCount = 0x7FFFFFFF; }, L"");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case gets a responder of its own, so its boxes are counted apart from those of the
    // other cases.
    platform::ScriptedMessageBoxResponder local;
    CQV_CalibQD calib;
    EXPECT_FALSE(Load(calib, Binary(k.spec)));
    const auto shown = local.Shown();
    if (k.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, k.message);
      EXPECT_EQ(shown[0].caption, L"");
      EXPECT_EQ(shown[0].flags & platform::MB_ICONMASK, platform::MB_ICONERROR);
    }
    // After a refused file, the object maps (1, 1) to x = 0 instead of 13.
    EXPECT_EQ(calib.CameraToLaser(1, 1).x, 0.0);
  }
}

TEST_F(CalibTest, EveryTruncationIsRefusedSilently) {
  const Bytes file = Binary(CalibSpec{});
  // Every prefix from 3 up to 267 bytes must fail and show nothing.
  for (std::size_t n = 3; n < file.size(); ++n) {
    CQV_CalibQD calib;
    EXPECT_FALSE(Load(calib, Bytes(file.begin(), file.begin() + n))) << n;
  }
  EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(CalibTest, NegativeDeadPixelCountIsRefusedSilently) {
  Bytes file = Binary(CalibSpec{});
  // 268 - 12 = 256, the count's offset before the final 8-byte pair; writing all 0xFF makes the
  // count -1.
  const std::size_t countAt = file.size() - 12;  // N, then one pair
  for (int k = 0; k < 4; ++k) file[countAt + k] = 0xFF;
  CQV_CalibQD calib;
  EXPECT_FALSE(Load(calib, file));
  EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(CalibTest, LimitsThatAreAccepted) {
  CalibSpec equalToQ;
  // Accepted here: cells equal to Q = 2, 512 dead pixels on the window's edge at column 4 and row
  // 3, and a version above '4'.
  equalToQ.rows[1] = "02220";
  CalibSpec maxDeadPixels;
  maxDeadPixels.deadPixels.assign(512, {4, 3});
  CalibSpec aboveFour;
  aboveFour.version = '7';
  for (const CalibSpec& spec : {equalToQ, maxDeadPixels, aboveFour}) {
    CQV_CalibQD calib;
    EXPECT_TRUE(Load(calib, Binary(spec)));
  }
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, Binary(maxDeadPixels)));
  EXPECT_EQ(calib.GetDeadPixelCount(), 512);
}

// Version 1 has neither dates nor heights, so z is 0. Version 3 adds heights but no dead pixels,
// and it is loaded into the same object, so it must replace the version 1 state.
TEST_F(CalibTest, OlderVersionsCarryLess) {
  CalibSpec v1;
  v1.version = '1';
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, Binary(v1)));
  EXPECT_FALSE(calib.HasHeightTerms());
  EXPECT_EQ(calib.GetDeadPixelCount(), 0);
  ExpectPoint(calib.CameraToLaser(1, 1), 13, 27, 0);
  ExpectPoint(calib.CameraToLaser(1, 2.49f), 15.98, 32.96, 0);

  CalibSpec v3;
  v3.version = '3';
  ASSERT_TRUE(Load(calib, Binary(v3)));
  EXPECT_TRUE(calib.HasHeightTerms());
  EXPECT_EQ(calib.GetDeadPixelCount(), 0);
  ExpectPoint(calib.CameraToLaser(1, 1), 13, 27, 0.75);
}

// A failed read changes nothing: grid, texts, dead pixels, name and bounds.
TEST_F(CalibTest, FailedReReadKeepsTheCalibration) {
  // Two failing reads follow a good one: the other spec cut by 5 bytes (its sensor, serial and
  // first quadrilateral differ) and a bare version-0 header.
  CQV_CalibQD& calib = GlobalCalibQD();
  ASSERT_TRUE(Load(calib, Binary(CalibSpec{}), "good.cal"));
  CalibSpec other;
  other.sensor = 1;
  other.serial = 99;
  other.quads[0].q[0] = 1000;
  Bytes broken = Binary(other);
  broken.resize(broken.size() - 5);
  for (const Bytes& bad : {broken, Bytes{'C', 'A', 'L', '0'}}) {
    EXPECT_FALSE(Load(calib, bad, "bad.cal"));
    EXPECT_EQ(calib.GetFileName(), L"good.cal");
    EXPECT_EQ(calib.GetModelName(), L"Tavrel RQA");
    EXPECT_EQ(calib.GetSerialNumber(), L"4711");
    EXPECT_EQ(calib.GetDeadPixelCount(), 1);
    ExpectPoint(calib.CameraToLaser(1, 1), 13, 27, 0.75);
    EXPECT_EQ(calib.GetFirstColumn(), 2);
  }
}

// The text form carries no heights, so z is 0. The model is taken after '= ' under either 'Modele'
// or 'Type de capteur'.
TEST_F(CalibTest, TextFormMatchesTheBinaryGrid) {
  CalibSpec spec;
  spec.modelLine = "Type de capteur = Tavrel RQC";
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, Text(spec)));
  EXPECT_EQ(calib.GetModelName(), L"Tavrel RQC");
  EXPECT_EQ(calib.GetSerialNumber(), L"4711");
  EXPECT_FALSE(calib.HasHeightTerms());
  ExpectPoint(calib.CameraToLaser(1, 1), 13, 27, 0);
  ExpectPoint(calib.CameraToLaser(1, 2.5f), 1 / 3.5, 2 / 3.5, 0);
  EXPECT_EQ(calib.GetFirstColumn(), 2);
  EXPECT_EQ(calib.GetLastRow(), 3);
  EXPECT_TRUE(ShownTexts().empty());
}

TEST_F(CalibTest, TextFormVariantsAreChecked) {
  const std::wstring invalid = L"File " + settings.hardWarePath + L"/Calibration/test.cal is not valid.";
  const std::wstring sensor =
      L"Error! The sensor type is not recognized by the program. Check your calibration file.";
  struct Case {
    const char* what;
    std::string from, to;  // replaced once in the text
    std::wstring message;
  };
  // Model matching is case-sensitive. A malformed value shows the invalid box, and 99999999999
  // exceeds 32 bits. An unreadable grid line, too few lines for the announced sizes, or a short
  // quadrilateral line fail silently.
  const Case cases[] = {
      {"model in lower case", "Tavrel RQA", "tavrel rqa", sensor},
      {"no model", " = Tavrel RQA", "", sensor},
      {"no serial", "Numero serie = 4711", "Numero serie =", invalid},
      {"negative Lmin", "Lmin 0", "Lmin -1", invalid},
      {"Lmax below Lmin", "Lmax 3", "Lmax -3", invalid},
      {"window not a number", "Cmax 4", "Cmax four", invalid},
      {"window overflows", "Cmax 4", "Cmax 99999999999", invalid},
      {"keyword missing", "Cmin 0", "0", invalid},
      {"grid byte Q + 1", "1 3 2\r\n", "1 3 3\r\n", invalid},
      {"grid line unreadable", "1 3 2\r\n", "1 3 x\r\n", L""},
      {"huge window, few lines", "Lmax 3", "Lmax 2000000000", L""},
      {"huge count, few lines", "Nb quadrilateres 2", "Nb quadrilateres 2000000000", L""},
      {"quadrilateral line short", "2 1 0 0 2 0 0 0 1", "2 1 0 0 2 0 0 0", L""},
  };
  CalibSpec spec;
  // The reference text is decoded from UTF-16LE so each case can edit characters, then it is
  // encoded again.
  const std::wstring reference = platform::Utf16leToWide(Text(spec).data(), Text(spec).size());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::wstring text = reference;
    const std::wstring from = platform::Utf8ToWide(k.from);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::wstring::npos);
    text.replace(at, from.size(), platform::Utf8ToWide(k.to));
    const std::string bytes = platform::WideToUtf16le(text);
    platform::ScriptedMessageBoxResponder local;
    CQV_CalibQD calib;
    EXPECT_FALSE(Load(calib, Bytes(bytes.begin(), bytes.end())));
    const auto shown = local.Shown();
    // Exactly one box when a message is expected, none otherwise.
    ASSERT_EQ(shown.size(), k.message.empty() ? 0u : 1u);
    if (!k.message.empty()) {
      EXPECT_EQ(shown[0].text, k.message);
    }
  }
}

// With the second argument false, neither a missing file nor a bad one shows a box; with true, a
// missing file shows one.
TEST_F(CalibTest, MessagesOnlyWhenAsked) {
  CQV_CalibQD calib;
  EXPECT_FALSE(calib.Read(L"missing.cal", false));
  CalibSpec bad;
  bad.sensor = 9;
  folder.Write("Calibration/bad.cal", Binary(bad));
  EXPECT_FALSE(calib.Read(L"bad.cal", false));
  EXPECT_TRUE(ShownTexts().empty());
  EXPECT_FALSE(calib.Read(L"missing.cal", true));
  EXPECT_EQ(ShownTexts().size(), 1u);
}

// The file is written in upper case and requested in lower case, and the stored name is the one
// requested.
TEST_F(CalibTest, FolderAndFileAreFoundWithoutRegardToCase) {
  folder.Write("CALIBRATION/SENSOR.CAL", Binary(CalibSpec{}));
  CQV_CalibQD calib;
  EXPECT_TRUE(calib.Read(L"sensor.cal", true));
  EXPECT_EQ(calib.GetFileName(), L"sensor.cal");

  // A name with a directory part is used as given.
  const std::string elsewhere = folder.Write("other/place.cal", Binary(CalibSpec{}));
  EXPECT_TRUE(calib.Read(platform::Utf8ToWide(elsewhere), true));
  // A bare name is looked up in the Calibration folder, so place.cal is not found there; '..' is
  // refused.
  EXPECT_FALSE(calib.Read(L"place.cal", false));
  EXPECT_FALSE(calib.Read(L"..", false));
}

// Field of a 20 x 30 grid filled with X = 100 + c, Y = 200 + l: the corners
// walk from the middle row r0 = 10.5 to the last rows whose cell is filled.
TEST_F(CalibTest, BoundsAndCornersOfAFullGrid) {
  // X = 100 + c and Y = 200 + l over every cell gives row bounds 1 and 20 and column bounds 1 and
  // 30.
  CalibSpec spec;
  spec.lmax = 19;
  spec.cmax = 29;
  spec.quadCount = 1;
  spec.rows.assign(20, std::string(30, '1'));
  spec.quads = {{{100, 0, 1, 200, 1, 0, 0, 0}, {0, 0, 0, 0}}};
  spec.deadPixels.clear();
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, Binary(spec)));
  EXPECT_EQ(calib.GetFirstRow(), 1);
  EXPECT_EQ(calib.GetLastRow(), 20);
  EXPECT_EQ(calib.GetFirstColumn(), 1);
  EXPECT_EQ(calib.GetLastColumn(), 30);
  CQV_Point corners[4];
  calib.GetCorners(corners);
  // Row -0.5 still addresses row 0 (the fraction is dropped); 20.5 is outside.
  ExpectPoint(corners[0], 106, 199.5, 0);
  // Corner 1, at (106, 219.5), is column 6 at row 19.5; corners 2 and 3 repeat rows 19.5 and -0.5
  // at column 25.
  ExpectPoint(corners[1], 106, 219.5, 0);
  ExpectPoint(corners[2], 125, 219.5, 0);
  ExpectPoint(corners[3], 125, 199.5, 0);
}

TEST_F(CalibTest, DegenerateGridsKeepTheBoundsInsideTheGrid) {
  struct Case {
    const char* what;
    std::int32_t lmin;
    std::vector<std::string> rows;
    std::int32_t first, last;  // expected column bounds
  };
  // The row bounds stay 0 in every case. The column bounds stay 0 too, except when only column
  // index 4 is filled, which gives 5 for both.
  const Case cases[] = {
      {"empty middle row", 0, {"11111", "00000", "11111"}, 0, 0},
      {"only the last column", 0, {"00001", "00001", "00001"}, 5, 5},
      {"first row above 0", 2, {"11111", "11111", "11111"}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CalibSpec spec;
    spec.lmin = k.lmin;
    spec.lmax = k.lmin + 2;
    spec.rows = k.rows;
    spec.deadPixels.clear();
    CQV_CalibQD calib;
    ASSERT_TRUE(Load(calib, Binary(spec)));
    EXPECT_EQ(calib.GetFirstColumn(), k.first);
    EXPECT_EQ(calib.GetLastColumn(), k.last);
    EXPECT_EQ(calib.GetFirstRow(), 0);
    EXPECT_EQ(calib.GetLastRow(), 0);
  }
}

TEST_F(CalibTest, CellRoundingAndZeroDenominator) {
  // Columns alternate between quadrilaterals 1 (X = 1) and 2 (X = 2); rows 7
  // and 8 of column 0 use quadrilateral 3, whose denominator is 1 - l / 8.
  CalibSpec spec;
  spec.lmax = 9;
  spec.cmax = 11;
  spec.quadCount = 3;
  spec.rows.assign(10, "121212121212");
  spec.rows[8][0] = '3';
  spec.quads = {{{1, 0, 0, 1, 0, 0, 0, 0}, {}}, {{2, 0, 0, 1, 0, 0, 0, 0}, {}}, {{5, 0, 0, 5, 0, 0, -0.125, 0}, {}}};
  spec.deadPixels.clear();
  CQV_CalibQD calib;
  ASSERT_TRUE(Load(calib, Binary(spec)));
  // Column 10.5 rounds up to index 11, a '2' cell; 10.49 rounds down to index 10, a '1' cell.
  EXPECT_EQ(calib.CameraToLaser(0, 10.5f).x, 2);   // column 11
  EXPECT_EQ(calib.CameraToLaser(0, 10.49f).x, 1);  // column 10
  // Rows are truncated: 7.9 reads row 7, quadrilateral 1.
  EXPECT_EQ(calib.CameraToLaser(7.9f, 0).x, 1);    // row 7
  EXPECT_EQ(calib.CameraToLaser(8.0f, 0).x, 0);    // row 8: w = 1 - 8 / 8 = 0
  // Row 8.5 still reads row 8, where w = 1 - 8.5/8 = -0.0625, so x = 5 / -0.0625 = -80; a negative
  // w still divides.
  EXPECT_EQ(calib.CameraToLaser(8.5f, 0).x, 5 / (1 - 8.5 / 8));
  // A run of quadrilateral 3 along column 0 with w = 0 in its middle: only
  // that point is (0, 0, 0).
  const double rows[] = {8.25, 8.0, 8.5};
  const double columns[] = {0.0, 0.0, 0.0};
  double x[3], y[3], z[3];
  calib.CameraToLaser(3, rows, columns, x, y, z);
  // Row 8.25 gives w = -0.03125 and x = -160, and the zero denominator in the middle must not
  // affect its neighbours.
  EXPECT_EQ(x[0], 5 / (1 - 8.25 / 8));
  EXPECT_EQ(std::make_tuple(x[1], y[1], z[1]), std::make_tuple(0.0, 0.0, 0.0));
  EXPECT_EQ(x[2], 5 / (1 - 8.5 / 8));
}

TEST_F(CalibTest, GetCurrentNameFollowsTheSetting) {
  CQV_CalibQD calib;
  std::wstring name = L"unchanged";
  // Before the settings hold a current name, false is returned and the argument is left unchanged.
  EXPECT_FALSE(calib.GetCurrentName(name));
  EXPECT_EQ(name, L"unchanged");
  settings.currentMire = L"scanner.cal";
  // Once the setting is made, the name comes back and also becomes the object's file name.
  EXPECT_TRUE(calib.GetCurrentName(name));
  EXPECT_EQ(name, L"scanner.cal");
  EXPECT_EQ(calib.GetFileName(), L"scanner.cal");
}

TEST_F(CalibTest, AssignmentTakesTheSourceFieldNotTheStaleOne) {
  CQV_CalibQD reference;
  ASSERT_TRUE(Load(reference, Binary(CalibSpec{})));
  CalibSpec wide;
  wide.rows = {"00000", "11111", "11111", "11111"};
  wide.quadCount = 1;
  wide.quads.resize(1);
  CQV_CalibQD target;
  ASSERT_TRUE(Load(target, Binary(wide), "wide.cal"));
  ASSERT_EQ(target.GetFirstColumn(), 1);

  // Assignment must replace the target's column bound of 1 from the wide grid with the reference's
  // 2 to 4, along with its name and quadrilaterals.
  target = reference;
  EXPECT_EQ(target.GetFileName(), L"test.cal");
  EXPECT_EQ(target.GetFirstColumn(), 2);
  EXPECT_EQ(target.GetLastColumn(), 4);
  EXPECT_EQ(target.GetFirstRow(), 2);
  ExpectPoint(target.CameraToLaser(1, 2.49f), 15.98, 32.96, 1.1225);

  // The copy constructor carries over the heights and the dead pixel.
  const CQV_CalibQD copy(reference);
  ExpectPoint(copy.CameraToLaser(1, 1), 13, 27, 0.75);
  EXPECT_EQ(copy.GetDeadPixelCount(), 1);
}

}  // namespace
