// The sphere calibration of a host's own scans through the C API, against
// synthetic sphere scans of a known mounting: the result, the tuning by the
// current calibration's model, the scratch files, the error of each failure;
// and the positioning toolpaths, against the scripted scanner driver.
#include "ScriptedCoreTest.h"
#include "HostLines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "CQV_Stripe.h"
#include "CQV_ZEBFile.h"
#include "SyntheticSphereScan.h"

namespace {

constexpr double kDegree = synthetic::kPi / 180.0;
const synthetic::Sphere kSphere{CQV_Point(250.0, -130.0, 40.0), 12.5};
constexpr double kDiameter = 25.0;
const CQV_Matrix kTruth(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
// What the host used to compute its points: 3 mm and 3 degrees off.
const CQV_Matrix kEstimate(15.5, -43.0, 98.0, 38.0, 68.0, -123.0);

// The full tuning with its defaults, as a section of "QV_Ident.ini".
std::string DefaultSection(const std::string& name, const std::string& maxLaserLine = "400") {
  return "[" + name + "]\nMINDATA=10\nMAXTOL=0.1\nNMAXITERA=100\nRMAX=1.05\nRMIN=0.25\nMAXLASERLINE=" + maxLaserLine +
         "\nCRITERE_R=0.9\nCRITERE_dT=15\nCRITERE_aT=40\nCRITERE_dR=30\nCRITERE_aR=40\nCRITERE_sa=10\n"
         "CRITERE_ct=5\nCRITERE_er=2\nCRITERE_cut=2\n";
}

struct Outcome {
  bool ok = false;
  std::int32_t error = 0;
  double mounting[16];
  double centre[3] = {-1, -1, -1};
  double residual = 0.0;
};

// The angle (degrees) between the rotations of two column-major matrices,
// precise for small angles.
double RotationGap(const double* a, const CQV_Matrix& b) {
  double s[3] = {};
  for (int k = 0; k < 3; ++k) {
    // The skew part of Ra·Rbᵀ: Σc (Ra[i][c]·Rb[j][c] − Ra[j][c]·Rb[i][c]).
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    for (int c = 0; c < 3; ++c) s[k] += a[4 * c + i] * b[4 * c + j] - a[4 * c + j] * b[4 * c + i];
  }
  return std::asin(std::min(1.0, 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]))) / kDegree;
}

class SphereCalibrationTest : public ScriptedCoreTest {
 protected:
  // The tuning persists between runs of a process (reduced criteria, values
  // read): each test starts from the whole default section of the current
  // calibration's model.
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    WriteIni(DefaultSection("XELTO_CALIBRATION_RQA"));
    SetCurrentCalibration(L"test.cal");
  }

  static std::vector<synthetic::ScanLine> Scan(bool rotate, double noise, const synthetic::SweepPlan& base = {},
                                               const synthetic::Sphere& sphere = kSphere) {
    synthetic::SweepPlan plan = base;
    plan.rotate = rotate;
    synthetic::ScanOptions options;
    options.noise = noise;
    options.noiseOffPlane = true;
    return synthetic::ScanSphere(sphere, kTruth, synthetic::SweepPoses(sphere, kTruth, plan), options);
  }
  // Over 200 lines of 100 points.
  static synthetic::SweepPlan Large() {
    synthetic::SweepPlan plan;
    plan.sweeps = 8;
    plan.linesPerSweep = 26;
    return plan;
  }

  static Outcome Calibrate(const QV_LINE_NODE* lines, bool orientation, double diameter = kDiameter,
                           std::int32_t capSide = 0) {
    Outcome out;
    std::copy(kEstimate.GetElements(), kEstimate.GetElements() + 16, out.mounting);
    out.ok = QV_SphereCalibration(lines, out.centre, &out.residual, out.mounting, orientation ? 1 : 0, capSide,
                                  diameter) != 0;
    out.error = QV_GetLastErrorCode();
    return out;
  }
  static Outcome Calibrate(const std::vector<synthetic::ScanLine>& lines, bool orientation,
                           double diameter = kDiameter) {
    const acqtest::HostLines host(lines, kEstimate);
    return Calibrate(host.First(), orientation, diameter);
  }

  void WriteIni(const std::string& text) { std::ofstream(m_hardware / "QV_Ident.ini") << text; }
  void SetCurrentCalibration(const wchar_t* name) {
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", name);
  }
  std::vector<std::uint8_t> HardwareFile(const char* name) const {
    std::ifstream file(m_hardware / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  static void ExpectMounting(const Outcome& out, const CQV_Point& translation, double tolerance) {
    EXPECT_LE(RotationGap(out.mounting, kTruth), tolerance);
    EXPECT_NEAR(out.mounting[12], translation.x, tolerance);
    EXPECT_NEAR(out.mounting[13], translation.y, tolerance);
    EXPECT_NEAR(out.mounting[14], translation.z, tolerance);
  }
  static void ExpectCentre(const Outcome& out, const CQV_Point& centre, double tolerance) {
    EXPECT_NEAR(out.centre[0], centre.x, tolerance);
    EXPECT_NEAR(out.centre[1], centre.y, tolerance);
    EXPECT_NEAR(out.centre[2], centre.z, tolerance);
  }
};

TEST_F(SphereCalibrationTest, OverTwoHundredLinesGiveTheMountingAndTheCentre) {
  for (const double noise : {0.0, 0.02}) {
    SCOPED_TRACE(testing::Message() << "noise " << noise);
    const auto lines = Scan(true, noise, Large());
    ASSERT_GT(lines.size(), 200u);
    const Outcome out = Calibrate(lines, true);
    ASSERT_TRUE(out.ok) << out.error;
    const double tolerance = noise > 0.0 ? 0.01 : 1e-6;  // mm and degrees
    ExpectMounting(out, kTruth.GetTranslation(), tolerance);
    ExpectCentre(out, kSphere.center, tolerance);
    if (noise > 0.0) {
      EXPECT_NEAR(out.residual, noise, 0.2 * noise);
    } else {
      EXPECT_LT(out.residual, 1e-6);
    }
  }
}

TEST_F(SphereCalibrationTest, WithoutOrientationTheTranslationIsMinusTheCentre) {
  const Outcome out = Calibrate(Scan(false, 0.0), false);
  ASSERT_TRUE(out.ok) << out.error;
  // The translation is held at 0 while identifying: the centre is found at c − t.
  const CQV_Point centre = kSphere.center - kTruth.GetTranslation();
  ExpectCentre(out, centre, 1e-6);
  ExpectMounting(out, centre * -1.0, 1e-6);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(out.mounting[12 + k], -out.centre[k]);
}

TEST_F(SphereCalibrationTest, ScratchFilesHoldTheLinesAndThePointsTheIdentificationReceived) {
  // MAXLASERLINE 100: of 208 lines, every third is used (0, 3, ... 207).
  WriteIni(DefaultSection("XELTO_CALIBRATION_RQA", "100"));
  const auto lines = Scan(true, 0.0, Large());
  const acqtest::HostLines host(lines, kEstimate);
  ASSERT_TRUE(Calibrate(host.First(), true).ok);

  // The dump: 14 bytes per point of the lines used, their scanner points (the
  // estimate undone), by the line's position in the list.
  const std::vector<std::uint8_t> dump = HardwareFile("sphere_cal.zeb");
  std::size_t points = 0;
  for (std::size_t k = 0; k < lines.size(); k += 3) points += lines[k].scannerPoints.size();
  ASSERT_EQ(dump.size(), 14 * points);
  std::size_t at = 0;
  for (std::size_t k = 0; k < lines.size(); k += 3) {
    for (const CQV_Point& p : lines[k].scannerPoints) {
      ASSERT_EQ(dump[at] | dump[at + 1] << 8, static_cast<int>(k)) << at;
      float xyz[3];
      for (int c = 0; c < 3; ++c) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b) bits |= std::uint32_t(dump[at + 2 + 4 * c + b]) << (8 * b);
        xyz[c] = std::bit_cast<float>(bits);
      }
      ASSERT_NEAR(xyz[0], p.x, 1e-4);
      ASSERT_NEAR(xyz[1], p.y, 1e-4);
      ASSERT_NEAR(xyz[2], 0.0, 1e-4);
      at += 14;
    }
  }

  // The scan: every line with its points as the host gave them, the stripe
  // pose the line's pose times the estimate, the estimate as the info block.
  CQV_ZEBFile scan(platform::Utf8ToWide((m_hardware / "sphere_cal.taz").string()), nullptr);
  ASSERT_TRUE(scan.OpenFile(0)) << scan.GetLastError();
  EXPECT_EQ(scan.GetComment(), L"ScanFromSDK");
  CQV_File::InfoBlock info;
  scan.GetInfoBlock(info);
  EXPECT_EQ(std::memcmp(info.data(), kEstimate.GetElements(), info.size()), 0);
  ASSERT_EQ(scan.GetStripeCount(), static_cast<int>(lines.size()));
  for (int s : {0, 1, static_cast<int>(lines.size()) - 1}) {
    CQV_Stripe* stripe = scan.GetListStripe()->GetAt(s);
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    EXPECT_TRUE(pose.IsEqual(lines[static_cast<std::size_t>(s)].pose * kEstimate)) << s;
    const auto read = stripe->GetListPoint();
    const std::vector<double>& given = host.PointsOf(static_cast<std::size_t>(s));
    ASSERT_EQ(3 * static_cast<std::size_t>(read->GetSize()), given.size());
    for (int i = 0; i < read->GetSize(); i += 17) {
      EXPECT_NEAR((*read)[i].x, given[3 * i], 1e-4);
      EXPECT_NEAR((*read)[i].z, given[3 * i + 2], 1e-4);
    }
  }
}

TEST_F(SphereCalibrationTest, LinesAreThinnedByTheSectionsOwnMaxLaserLine) {
  // 416 lines of more than 50 points (the scan twice over). The dump
  // tells which lines were used; a diameter no trace fits ends each run early.
  const auto scan = Scan(true, 0.0, Large());
  std::vector<synthetic::ScanLine> lines;
  for (int k = 0; k < 2; ++k) lines.insert(lines.end(), scan.begin(), scan.end());
  const acqtest::HostLines host(lines, kEstimate);
  struct Case {
    const char* section;
    std::size_t step;
  };
  const Case cases[] = {
      {"", 2},                                              // no section: 400
      {"[XELTO_CALIBRATION_RQA]\nMAXLASERLINE=\n", 2},     // empty: 400
      {"[XELTO_CALIBRATION_RQA]\nMINDATA=10\n", 2},        // a tuning without it: 400 all the same
      {"[XELTO_CALIBRATION_RQA]\nMAXLASERLINE=100\n", 5},  // read without MINDATA
      {"[XELTO_CALIBRATION_RQA]\nMAXLASERLINE=0\n", 1},    // below 1: every line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    WriteIni(c.section);
    const Outcome out = Calibrate(host.First(), true, 1.0);
    EXPECT_EQ(out.error, QV_ERR_SPHERE_DIAMETER);
    const std::vector<std::uint8_t> dump = HardwareFile("sphere_cal.zeb");
    std::vector<std::size_t> used, expected;
    for (std::size_t at = 0; at + 14 <= dump.size(); at += 14) {
      const std::size_t line = dump[at] | dump[at + 1] << 8;
      if (used.empty() || used.back() != line) used.push_back(line);
    }
    std::size_t points = 0;
    for (std::size_t k = 0; k < lines.size(); k += c.step) {
      expected.push_back(k);
      points += lines[k].scannerPoints.size();
    }
    EXPECT_EQ(used, expected);
    EXPECT_EQ(dump.size(), 14 * points);
  }
}

TEST_F(SphereCalibrationTest, TheTuningFollowsTheCurrentCalibrationsModel) {
  // Two calibrations of two models; the RQA section lacks MAXTOL (no trace is
  // kept), the RQB section is whole.
  std::vector<std::uint8_t> rqb = acqtest::TestCalibrationBytes();
  rqb[4] = 1;  // sensor code 1: "Tavrel RQB"
  acqtest::WriteBytes(m_hardware / "Calibration" / "rqb.cal", rqb);
  WriteIni("[XELTO_CALIBRATION_RQA]\nMINDATA=10\n" + DefaultSection("XELTO_CALIBRATION_RQB"));
  const auto lines = Scan(true, 0.0);

  SetCurrentCalibration(L"test.cal");
  const Outcome rqa = Calibrate(lines, true);
  EXPECT_FALSE(rqa.ok);
  EXPECT_EQ(rqa.error, QV_ERR_SPHERE_DIAMETER);

  SetCurrentCalibration(L"rqb.cal");
  const Outcome rqbOutcome = Calibrate(lines, true);
  EXPECT_TRUE(rqbOutcome.ok);
  EXPECT_EQ(rqbOutcome.error, QV_ERR_NONE);
}

TEST_F(SphereCalibrationTest, EachFailureLeavesItsError) {
  synthetic::SweepPlan coincident;  // every circle centre at one place of the laser plane
  coincident.lateral = 0.0;
  const auto lines = Scan(true, 0.0);
  const std::vector<synthetic::ScanLine> three(lines.begin(), lines.begin() + 3);
  struct Case {
    const char* name;
    std::vector<synthetic::ScanLine> lines;
    std::int32_t error;
  };
  const Case cases[] = {
      {"three lines", three, QV_ERR_SPHERE_NOT_ENOUGH_POINTS},
      // 672, then 662: the first one counts.
      {"coincident circle centres", Scan(true, 0.0, coincident), QV_ERR_SPHERE_POSITIONS_TOO_CLOSE},
      {"no list", {}, QV_ERR_SPHERE_NOT_ENOUGH_POINTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Calibrate(c.lines, true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.residual, -1.0);
    EXPECT_EQ(out.centre[0], -1.0) << "the centre is left alone";
    EXPECT_TRUE(CQV_Matrix(out.mounting).IsEqual(kEstimate)) << "the mounting is left alone";
  }
  // A cap side outside 0 to 6 is refused before anything else.
  const acqtest::HostLines host(lines, kEstimate);
  EXPECT_EQ(Calibrate(host.First(), true, kDiameter, 7).error, QV_ERR_INDEX_OVER_RANGE);
  EXPECT_EQ(Calibrate(host.First(), true, kDiameter, -1).error, QV_ERR_INDEX_OVER_RANGE);
}

TEST_F(SphereCalibrationTest, AResidualAboveTwoTenthsIsAFailureThatStillAnswers) {
  // The sphere is 2 mm smaller than the host says.
  const auto lines = Scan(true, 0.0, {}, synthetic::Sphere{kSphere.center, kSphere.radius - 1.0});
  const Outcome out = Calibrate(lines, true);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, QV_ERR_SPHERE_RESIDUAL);
  EXPECT_GT(out.residual, 0.2);
  EXPECT_LT(CQV_Point(out.centre[0], out.centre[1], out.centre[2]).Distance(kSphere.center), 1.0);
  EXPECT_FALSE(CQV_Matrix(out.mounting).IsEqual(kEstimate)) << "the identified mounting is returned";
}

TEST_F(SphereCalibrationTest, ARefinementThatDoesNotConvergeLeavesAnError) {
  // One iteration is never enough: the limit is used up.
  std::string section = DefaultSection("XELTO_CALIBRATION_RQA");
  section.replace(section.find("NMAXITERA=100"), 13, "NMAXITERA=1");
  WriteIni(section);
  const Outcome out = Calibrate(Scan(true, 0.0), true);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.error, QV_ERR_SPHERE_RESIDUAL);
  EXPECT_EQ(out.centre[0], -1.0);
}

// ---------------------------------------------------------------------------
// Positioning toolpaths

class ToolpathTest : public ScriptedCoreTest {
 protected:
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    m_script->features.insert("GetSensorParameters");
    ASSERT_TRUE(Init(10));
  }
  void WriteToolpath(const std::string& text, const std::string& name = "Tavrel RQA.txt") {
    std::ofstream(m_hardware / name, std::ios::binary) << text;
  }
};

const char kToolpath[] =
    "# sphere passes\r\n"
    "  1 2 3 4 5 6 0 7 \r\n"
    "\r\n"
    "11 12 13 14 15 16 1 17\n"
    "; the pass goes on\n"
    "21 22 23 24 25 26 1 27\n"
    "$ next pass\n"
    "31.5 32 33 34 35 36 0 37 extra\n"
    "41 42 43 44 45 46 1 47";

TEST_F(ToolpathTest, RowsAroundEachPassStartAreMovedAcrossTheSphere) {
  WriteToolpath(kToolpath);
  std::int32_t count = -1;
  ASSERT_TRUE(QV_GetPositioningToolpath(20.0, &count, nullptr));
  EXPECT_EQ(count, 5);
  std::vector<double> rows(4 * 5);
  ASSERT_TRUE(QV_GetPositioningToolpath(20.0, &count, rows.data()));
  EXPECT_EQ(count, 5);
  const std::vector<double> expected = {1,  2,  -13, 0, 11, 12, 13, 1, 21, 22,  23, 1,
                                        31.5, 32, -13, 0, 41, 42, 13, 1};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(m_script->CallsOf("GetSensorParameters").size(), 2u);

  // -1: the SphereDiameter setting.
  m_registry.User().WriteString(kUserConfig, L"SphereDiameter", L"30");
  ASSERT_TRUE(QV_GetPositioningToolpath(-1.0, &count, rows.data()));
  EXPECT_EQ(rows[2], -19.5);
  EXPECT_EQ(rows[6], 19.5);
  // A buffer too small for the rows is not written.
  std::vector<double> small(4 * 4, 7.0);
  count = 4;
  EXPECT_FALSE(QV_GetPositioningToolpath(20.0, &count, small.data()));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(small, std::vector<double>(4 * 4, 7.0));
}

TEST_F(ToolpathTest, RefusalsAndTheirErrors) {
  struct Case {
    const char* name;
    std::string file;   // written as "Tavrel RQA.txt" unless empty
    std::string model;  // what the driver reports
    std::int32_t error;
  };
  const Case cases[] = {
      {"a line of seven values", "1 2 3 4 5 6 0 7\n1 2 3 4 5 6 7\n", "Tavrel RQA", QV_ERR_BAD_INSTALLATION},
      {"a value that is no number", "1 2 3 x 5 6 0 7\n", "Tavrel RQA", QV_ERR_BAD_INSTALLATION},
      {"no file", "", "Tavrel RQA", QV_ERR_BAD_INSTALLATION},
      {"a model that names another folder", "1 2 3 4 5 6 0 7\n", "../Tavrel RQA", QV_ERR_BAD_INSTALLATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(m_hardware / "Tavrel RQA.txt");
    if (!c.file.empty()) WriteToolpath(c.file);
    m_script->sensorModel = c.model;
    std::int32_t count = 0;
    EXPECT_FALSE(QV_GetPositioningToolpath(20.0, &count, nullptr));
    EXPECT_EQ(QV_GetLastErrorCode(), c.error);
  }
  m_script->sensorModel = "Tavrel RQA";
  WriteToolpath(kToolpath);
  std::int32_t count = 0;
  m_script->sensorParametersResult = false;
  EXPECT_FALSE(QV_GetPositioningToolpath(20.0, &count, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SENSOR_PARAMETERS);
  m_script->sensorParametersResult = true;
  QV_EndXELTO(0);
  EXPECT_FALSE(QV_GetPositioningToolpath(20.0, &count, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
}

TEST_F(ToolpathTest, ADriverWithoutSensorParametersIsRefused) {
  QV_EndXELTO(0);
  m_script->features.erase("GetSensorParameters");
  ASSERT_TRUE(Init(10));
  WriteToolpath(kToolpath);
  std::int32_t count = 0;
  EXPECT_FALSE(QV_GetPositioningToolpath(20.0, &count, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_IMPLEMENTED);
}

}  // namespace
