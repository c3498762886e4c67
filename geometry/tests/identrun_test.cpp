// The sphere identification run against synthetic truth: a known sphere, a
// known mounting, carrier poses, and the laser lines the scanner would see.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IdentTexts.h"
#include "IdentTuning.h"
#include "SphereIdentification.h"
#include "StringTable.h"
#include "SyntheticSphereScan.h"
#include "Text.h"

namespace {

using synthetic::ScanLine;
using synthetic::ScanOptions;
using synthetic::Sphere;
using synthetic::SweepPlan;

// A 12.7 mm sphere and a mounting away from B = 0 and 180 degrees.
const Sphere kSphere{CQV_Point(250.0, -130.0, 40.0), 6.35};
// Default truth for the tests: Scan and Run use it unless given another mounting, and the stripe
// tests start from a displayed mounting a few millimetres and degrees away from it.
constexpr double kTruth[6] = {12.5, -40.0, 95.0, 35.0, 65.0, -120.0};  // X, Y, Z (mm), A, B, C (degrees)

// Built fresh on each call, so a test that changes its copy cannot alter the truth seen by later
// tests.
CQV_Matrix TrueMounting() { return CQV_Matrix(kTruth[0], kTruth[1], kTruth[2], kTruth[3], kTruth[4], kTruth[5]); }

// Degrees to radians; ExpectMounting uses it to turn an angular tolerance into a tolerance on
// rotation elements.
constexpr double kDegree = synthetic::kPi / 180.0;

// Everything one identification produces: the three outputs, the point and position tables as
// rewritten by the run, and every message sent, with its string id and text kept in parallel
// vectors in the order of arrival.
struct RunResult {
  bool ok = false;
  CQV_Matrix mounting;
  CQV_Point centre;
  double sigma = 0.0;
  CMatrix points;
  CMatrix positions;
  std::vector<std::wstring> texts;
  std::vector<unsigned> ids;
};

// Tuning is reset before and after each test because a run changes the process-wide tuning values,
// as ReductionsOfTheCriteriaPersist shows. English is selected because tests compare message texts
// with English strings.
class IdentificationRunTest : public testing::Test {
 protected:
  void SetUp() override {
    IdentTuningValues() = IdentTuning{};
    platform::SetLanguage(platform::LANG_ENGLISH_US);
    // The process id in the name gives each test process its own folder, so ini files written by
    // one test run are not read by another.
    m_folder = std::filesystem::temp_directory_path() / ("identrun_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    // Tests write QV_Ident.ini into this folder with WriteIni, and the identification reads it
    // from here through m_settings.
    m_settings.hardwareFolder = m_folder.string();
  }
  void TearDown() override {
    std::filesystem::remove_all(m_folder);
    IdentTuningValues() = IdentTuning{};
  }

  // The plan is copied so that rotate can be set without touching the caller's plan. Poses are
  // planned around the same sphere and mounting that then produce the laser lines, so the scan is
  // consistent with the truth.
  static std::vector<ScanLine> Scan(bool rotate, const ScanOptions& options = ScanOptions{},
                                    const SweepPlan& base = SweepPlan{}, const CQV_Matrix& mounting = TrueMounting()) {
    SweepPlan plan = base;
    plan.rotate = rotate;
    return synthetic::ScanSphere(kSphere, mounting, synthetic::SweepPoses(kSphere, mounting, plan), options);
  }

  // Builds the tables from the lines, then runs the identification with capSide and the diameter
  // as given, the other arguments fixed, and a callback that records each message.
  RunResult Run(const std::vector<ScanLine>& lines, bool orientation, double diameter = 12.7, int capSide = 0) {
    RunResult run;
    synthetic::IdentificationTables(lines, orientation, run.points, run.positions);
    run.mounting = CQV_Matrix();  // a current mounting far from the truth
    run.ok = IdentifyScannerMounting(
        run.mounting, run.centre, run.sigma, run.points, run.positions, diameter, orientation, capSide, 0.0001, nullptr,
        [&](unsigned id, const std::wstring& text) {
          run.ids.push_back(id);
          run.texts.push_back(text);
        },
        m_settings);
    return run;
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before any
  // identification reads it.
  void WriteIni(const std::string& name, const std::string& text) { std::ofstream(m_folder / name) << text; }

  // The found mounting against the one built from the truth's X, Y, Z (mm)
  // and Z-X-Z angles (degrees): a rotation that far off moves no element of
  // the rotation by more than the angle in radians. (At B = 0 or 180 degrees
  // many triples of angles give one rotation.)
  static void ExpectMounting(const CQV_Matrix& found, const double truth[6], double mm, double degrees) {
    const CQV_Matrix expected(truth[0], truth[1], truth[2], truth[3], truth[4], truth[5]);
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(found[4 * c + r], expected[4 * c + r], degrees * kDegree) << r << "," << c;
      }
      EXPECT_NEAR(found[12 + c], expected[12 + c], mm) << c;
    }
  }

  static void ExpectPoint(const CQV_Point& found, const CQV_Point& truth, double mm) {
    EXPECT_NEAR(found.x, truth.x, mm);
    EXPECT_NEAR(found.y, truth.y, mm);
    EXPECT_NEAR(found.z, truth.z, mm);
  }

  std::filesystem::path m_folder;
  // Passed to every identification: the hardware folder set in SetUp and, in the ini tests, the
  // calibration model.
  IdentSettingsFile m_settings;
};

TEST_F(IdentificationRunTest, WithOrientationExactDataGivesTheMountingAndCentre) {
  // Exact data with orientation: expects two messages, the first-step notice and then the report
  // of the matrix and sphere centre.
  const RunResult run = Run(Scan(true), true);
  ASSERT_TRUE(run.ok);
  ExpectMounting(run.mounting, kTruth, 1e-4, 1e-4);
  ExpectPoint(run.centre, kSphere.center, 1e-4);
  EXPECT_LT(run.sigma, 1e-6);
  ASSERT_EQ(run.texts.size(), 2u);
  EXPECT_EQ(run.texts[0], L"First step passed ...");
  // The angles may come as another Z-X-Z triple of the same rotation.
  EXPECT_EQ(run.texts[1].rfind(L"Matrix:\r\nX=12.500  Y=-40.000  Z=95.000  A=", 0), 0u)
      << platform::WideToUtf8(run.texts[1]);
  EXPECT_NE(run.texts[1].find(L"\r\nSphere center : X=250.000  Y=-130.000  Z=40.000\r\n"), std::wstring::npos)
      << platform::WideToUtf8(run.texts[1]);
}

TEST_F(IdentificationRunTest, WithOrientationNoisyDataStaysWithinAHundredthOfAMillimetre) {
  ScanOptions options;
  options.noise = 0.02;
  options.seed = 11;
  const RunResult run = Run(Scan(true, options), true);
  ASSERT_TRUE(run.ok);
  // Noise of 0.02 on the points should show up in sigma, allowed to be off by up to a fifth.
  EXPECT_NEAR(run.sigma, 0.02, 0.004);
  ExpectMounting(run.mounting, kTruth, 0.01, 0.01);
  ExpectPoint(run.centre, kSphere.center, 0.01);
}

TEST_F(IdentificationRunTest, WithoutOrientationTheSphereCentreBecomesTheOrigin) {
  // The mounting of the other tests, and a scanner looking straight down,
  // square to the machine's axes.
  const double square[6] = {0.0, 80.0, 0.0, 0.0, 90.0, 0.0};
  // kTruth has B = 65; square has B = 90, so two different mountings go through the same checks.
  for (const double* mounting : {kTruth, square}) {
    SCOPED_TRACE(testing::Message() << "B=" << mounting[4]);
    const CQV_Matrix M(mounting[0], mounting[1], mounting[2], mounting[3], mounting[4], mounting[5]);
    const RunResult run = Run(Scan(false, ScanOptions{}, SweepPlan{}, M), false);
    ASSERT_TRUE(run.ok);
    EXPECT_LT(run.sigma, 1e-6);
    // With the translation held at 0 the centre is found at c − t, and the
    // mounting's translation is its negation.
    const CQV_Point shifted = kSphere.center - CQV_Point(mounting[0], mounting[1], mounting[2]);
    ExpectPoint(run.centre, shifted, 1e-4);
    // Worked example for kTruth: the centre (250, −130, 40) minus (12.5, −40, 95) gives (237.5,
    // −90, −55), so the expected translation is (−237.5, 90, 55), with the angles unchanged.
    const double truth[6] = {-shifted.x, -shifted.y, -shifted.z, mounting[3], mounting[4], mounting[5]};
    ExpectMounting(run.mounting, truth, 1e-4, 1e-4);
  }
}

TEST_F(IdentificationRunTest, MountingsWhereBothZRotationsShareOneAxis) {
  // At B = 0 or 180 degrees A and C turn about one axis: the data fix their
  // sum (or difference) alone. The laser plane parallel to the carrier's XY
  // plane, with and without orientations, exact and noisy.
  struct Case {
    double mounting[6];
    bool orientation;
    double noise;
  };
  const Case cases[] = {
      {{0.0, 0.0, 100.0, 30.0, 180.0, 20.0}, true, 0.0},
      {{12.5, -40.0, 95.0, 30.0, 0.0, 20.0}, true, 0.0},
      {{0.0, 0.0, 100.0, 30.0, 0.0, 20.0}, false, 0.0},
      {{0.0, 0.0, 100.0, 30.0, 0.0, 20.0}, false, 0.02},
  };
  // A failure is recorded with EXPECT rather than ASSERT, so the later cases still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "B=" << c.mounting[4] << " orientation " << c.orientation << " noise "
                                    << c.noise);
    const double* m = c.mounting;
    ScanOptions options;
    options.noise = c.noise;
    const RunResult run = Run(Scan(c.orientation, options, SweepPlan{}, CQV_Matrix(m[0], m[1], m[2], m[3], m[4], m[5])),
                              c.orientation);
    EXPECT_TRUE(run.ok);
    // One value serves both as millimetres for the translation and as degrees for the rotation.
    const double mm = c.noise > 0.0 ? 0.01 : 1e-4;
    // Without orientation the translation is the negated centre, found at c − t.
    const CQV_Point centre = c.orientation ? kSphere.center : kSphere.center - CQV_Point(m[0], m[1], m[2]);
    // Only the translation depends on orientation; the angles are expected as given, though
    // ExpectMounting accepts any triple that gives the same rotation.
    const double truth[6] = {c.orientation ? m[0] : -centre.x, c.orientation ? m[1] : -centre.y,
                             c.orientation ? m[2] : -centre.z, m[3], m[4], m[5]};
    ExpectMounting(run.mounting, truth, mm, mm);
    ExpectPoint(run.centre, centre, mm);
  }
}

TEST_F(IdentificationRunTest, OutputTablesHoldThePointsOfTheFinalTraces) {
  const RunResult run = Run(Scan(true), true);
  ASSERT_TRUE(run.ok);
  // Points have five columns: column 0 is the trace number and columns 2 to 4 the coordinates.
  // Positions have six: X, Y, Z in millimetres and three angles in radians.
  ASSERT_EQ(run.points.GetColumnCount(), 5);
  ASSERT_EQ(run.positions.GetColumnCount(), 6);
  // Every point lies on the sphere when carried by its position's pose and
  // the identified mounting; trace numbers run from 0 without gaps.
  double lastTrace = 0.0;
  for (int i = 0; i < run.points.GetRowCount(); ++i) {
    const double trace = run.points.GetAt(0, i);
    // Trace numbers may only stay the same or go up by one, so points are grouped by trace in
    // order.
    ASSERT_TRUE(trace == lastTrace || trace == lastTrace + 1.0) << i;
    lastTrace = trace;
    // The trace number is the row of the position of that trace.
    const int row = static_cast<int>(trace);
    const CQV_Matrix pose(run.positions.GetAt(0, row), run.positions.GetAt(1, row), run.positions.GetAt(2, row),
                          run.positions.GetAt(3, row) * 180.0 / synthetic::kPi,
                          run.positions.GetAt(4, row) * 180.0 / synthetic::kPi,
                          run.positions.GetAt(5, row) * 180.0 / synthetic::kPi);
    const CQV_Point p(run.points.GetAt(2, i), run.points.GetAt(3, i), run.points.GetAt(4, i));
    // Scanner coordinates carried by the mounting and then the pose land in machine coordinates,
    // where each point must lie on the sphere to within 1e-6 mm.
    ASSERT_NEAR((pose * run.mounting * p).Distance(kSphere.center), kSphere.radius, 1e-6) << i;
  }
  // One position row for each trace, with no row left without points.
  EXPECT_EQ(static_cast<int>(lastTrace) + 1, run.positions.GetRowCount());
}

TEST_F(IdentificationRunTest, StemAndCapPointsDoNotMoveTheResult) {
  ScanOptions options;
  options.stemRadius = 2.5;
  // The same cap side is given to the identification below, so the cleaning cuts the cap that was
  // deformed.
  options.capSide = 6;  // the cap toward −z, where the stem leaves the sphere
  // The deformed zone lies well inside the 2 mm cap the cleaning removes,
  // whose edge is placed by the first, approximate, sphere centre.
  options.capHeight = 1.0;
  options.capBulge = 0.15;
  const std::vector<ScanLine> lines = Scan(true, options);
  int stemPoints = 0, capPoints = 0;
  for (const ScanLine& line : lines) {
    for (synthetic::PointKind kind : line.kinds) {
      // A bool adds as 0 or 1, so this counts the points of each kind.
      stemPoints += kind == synthetic::PointKind::Stem;
      capPoints += kind == synthetic::PointKind::Cap;
    }
  }
  // Without enough stem and cap points the test would show nothing; these guards check that the
  // deformation is in the data.
  ASSERT_GT(stemPoints, 100);
  ASSERT_GT(capPoints, 100);

  const RunResult run = Run(lines, true, 12.7, 6);
  ASSERT_TRUE(run.ok);
  ExpectMounting(run.mounting, kTruth, 1e-4, 1e-4);
  ExpectPoint(run.centre, kSphere.center, 1e-4);

  // Kept without the cap removal, the deformed cap pulls the result away.
  const RunResult uncut = Run(lines, true, 12.7, 0);
  ASSERT_TRUE(uncut.ok);
  EXPECT_GT(uncut.sigma, 1e-3);
  EXPECT_GT(uncut.centre.Distance(kSphere.center), 1e-4);
}

TEST_F(IdentificationRunTest, FailuresSendTheirTextsAndLeaveTheOutputsAlone) {
  // With lateral offset 0 the circle centres coincide, which the run reports as positions too
  // close.
  SweepPlan coincident;  // every circle centre at one place of the laser plane
  coincident.lateral = 0.0;
  std::vector<ScanLine> threeLines = Scan(true);
  // Three lines are too few to identify the diameter.
  threeLines.resize(3);
  struct Case {
    const char* name;
    std::vector<ScanLine> lines;
    double diameter;
    std::vector<unsigned> texts;
  };
  const Case cases[] = {
      {"diameter 20 % wrong", Scan(true), 12.7 * 1.2, {IDS_IDENT_INCORRECT_DIAMETER, IDS_IDENT_POSITIONS_NOT_VARIED}},
      {"coincident circle centres",
       Scan(true, ScanOptions{}, coincident),
       12.7,
       {IDS_IDENT_POSITIONS_TOO_CLOSE, IDS_IDENT_POSITIONS_NOT_VARIED}},
      {"three lines", threeLines, 12.7, {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER}},
      {"no circle near the diameter", Scan(true), 100.0, {IDS_IDENT_CANNOT_IDENTIFY_DIAMETER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset per case because a failing run reduces the criteria, and the next case must start from
    // the defaults.
    IdentTuningValues() = IdentTuning{};
    RunResult run;
    synthetic::IdentificationTables(c.lines, true, run.points, run.positions);
    // Sentinel values: a failed run must leave mounting, centre and sigma exactly as they were.
    const CQV_Matrix before(1, 2, 3, 10, 20, 30);
    run.mounting = before;
    run.centre = CQV_Point(7, 8, 9);
    run.sigma = 42.0;
    EXPECT_FALSE(IdentifyScannerMounting(
        run.mounting, run.centre, run.sigma, run.points, run.positions, c.diameter, true, 0, 0.0001, nullptr,
        [&](unsigned id, const std::wstring& text) {
          run.ids.push_back(id);
          run.texts.push_back(text);
        },
        m_settings));
    // Each text comes with its string id.
    std::vector<std::wstring> expected;
    // Texts are looked up in the language set in SetUp, so each sent text must equal the string of
    // its id.
    for (unsigned id : c.texts) expected.push_back(platform::LoadString(id));
    EXPECT_EQ(run.texts, expected);
    EXPECT_EQ(run.ids, c.texts);
    EXPECT_TRUE(run.mounting.IsEqual(before));
    EXPECT_EQ(run.centre, CQV_Point(7, 8, 9));
    EXPECT_EQ(run.sigma, 42.0);
  }
}

TEST_F(IdentificationRunTest, ReductionsOfTheCriteriaPersist) {
  SweepPlan coincident;
  coincident.lateral = 0.0;
  // The coincident-centre failure reduces the criteria before giving up.
  const RunResult run = Run(Scan(true, ScanOptions{}, coincident), true);
  ASSERT_FALSE(run.ok);
  // Five reductions with orientation.
  const IdentTuning& t = IdentTuningValues();
  // Each criterion is multiplied by its own factor once per reduction, for example 0.9 × 0.99⁵ ≈
  // 0.856 and 15 × 0.9⁵ ≈ 8.86.
  EXPECT_NEAR(t.CRITERE_R, 0.9 * std::pow(0.99, 5), 1e-12);
  EXPECT_NEAR(t.CRITERE_dT, 15 * std::pow(0.9, 5), 1e-12);
  EXPECT_NEAR(t.CRITERE_aT, 40 * std::pow(0.8, 5), 1e-12);
  EXPECT_NEAR(t.CRITERE_dR, 30 * std::pow(0.8, 5), 1e-12);
  EXPECT_NEAR(t.CRITERE_aR, 40 * std::pow(0.8, 5), 1e-12);
}

TEST_F(IdentificationRunTest, IniSectionWithMindataButWithoutMaxtolKeepsNoTrace) {
  // The model "Tavrel RQA" selects this section. It has MINDATA, so the section is used, and the
  // missing MAXTOL is left at 0.
  WriteIni("QV_Ident.ini", "[XELTO_CALIBRATION_RQA]\nMINDATA=10\n");
  m_settings.calibrationModel = L"Tavrel RQA";
  const RunResult run = Run(Scan(true), true);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(IdentTuningValues().MAXTOL, 0.0);
  // With MAXTOL 0 no diameter can be identified, and that failure text is the only message.
  EXPECT_EQ(run.texts, std::vector<std::wstring>{L"Can not identify the diameter."});
}

TEST_F(IdentificationRunTest, IniValuesAreReadOnlyFromTheModelsSectionWithMindata) {
  // The file name is cased differently from QV_Ident.ini, and the RQB case must still read it.
  WriteIni("qv_ident.INI",
           "[XELTO_CALIBRATION_RQB]\nMINDATA=12\nMAXTOL=0.2 mm\nNMAXITERA=50\nRMAX=1.1\nRMIN=0.3\nMAXLASERLINE=200\n"
           "CRITERE_R=0.8\nCRITERE_dT=10\nCRITERE_aT=30\nCRITERE_dR=20\nCRITERE_aR=35\nCRITERE_sa=8\n"
           "CRITERE_ct=4\nCRITERE_er=1.5\nCRITERE_cut=3\n"
           "[XELTO_CALIBRATION_RQC]\nMAXTOL=0.5\n");
  struct Case {
    const wchar_t* model;
    bool read;
  };
  // The RQC section lacks MINDATA, lower case does not match the model, and an empty model selects
  // nothing; each of these must return false and keep the defaults.
  const Case cases[] = {{L"Tavrel RQB", true}, {L"Tavrel RQC", false}, {L"tavrel rqb", false}, {L"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.model));
    IdentTuningValues() = IdentTuning{};
    m_settings.calibrationModel = c.model;
    EXPECT_EQ(LoadIdentTuning(m_settings), c.read);
    const IdentTuning& t = IdentTuningValues();
    if (c.read) {
      const double expected[] = {12, 0.2, 50, 1.1, 0.3, 200, 0.8, 10, 30, 20, 35, 8, 4, 1.5, 3};
      const double found[] = {t.MINDATA,      t.MAXTOL,     t.NMAXITERA,  t.RMAX,       t.RMIN,
                              t.MAXLASERLINE, t.CRITERE_R,  t.CRITERE_dT, t.CRITERE_aT, t.CRITERE_dR,
                              t.CRITERE_aR,   t.CRITERE_sa, t.CRITERE_ct, t.CRITERE_er, t.CRITERE_cut};
      // found and expected list the same fifteen keys in the same order.
      for (int k = 0; k < 15; ++k) EXPECT_EQ(found[k], expected[k]) << k;
    } else {
      // Defaults in force when nothing is read.
      EXPECT_EQ(t.MAXTOL, 0.1);
      EXPECT_EQ(t.MINDATA, 10);
    }
  }
}

TEST_F(IdentificationRunTest, StripesAreThinnedToMaxLaserLine) {
  SweepPlan plan;
  plan.sweeps = 6;
  // Six sweeps of 150 lines each give 900 stripes.
  plan.linesPerSweep = 150;  // 900 stripes
  const std::vector<ScanLine> lines = Scan(true, ScanOptions{}, plan);
  ASSERT_EQ(lines.size(), 900u);
  // Each stripe needs enough points to still count after thinning.
  for (const ScanLine& line : lines) ASSERT_GT(line.carrierPoints.size(), 50u);
  // The display computed its points with a mounting 2 mm and a few degrees off.
  const CQV_Matrix displayed(14.5, -41.0, 93.5, 38.0, 61.0, -117.0);
  const synthetic::ScanLineStripes stripes(lines, displayed);

  CQV_Matrix mounting = displayed;
  CQV_Point centre;
  CMatrix points, positions;
  std::vector<std::wstring> texts;
  int progressCalls = 0;
  ASSERT_TRUE(IdentifyFromPositioningStripes(
      mounting, centre, 12.7, true, 0, points, positions, [&] { ++progressCalls; },
      [&](unsigned, const std::wstring& text) { texts.push_back(text); }, stripes, m_settings));
  ASSERT_FALSE(texts.empty());
  // 900 stripes thinned to 300, one in three, and announced in the first message.
  EXPECT_EQ(texts.front(), L"Filtering: 300/900 laser lines kept");
  // The progress callback must be called at least three times during the run.
  EXPECT_GE(progressCalls, 3);
  ExpectMounting(mounting, kTruth, 1e-4, 1e-4);
  ExpectPoint(centre, kSphere.center, 1e-4);

  // Every position of the output is the pose of a stripe whose index is a multiple of 3.
  for (int row = 0; row < positions.GetRowCount(); ++row) {
    bool kept = false, skipped = false;
    for (std::size_t s = 0; s < lines.size(); ++s) {
      double truth[6];
      synthetic::PositionRow(lines[s].pose, true, truth);
      bool same = true;
      for (int c = 0; c < 6; ++c) same = same && std::fabs(truth[c] - positions.GetAt(c, row)) < 1e-9;
      // The conditional chooses which flag to set, depending on whether the index is a multiple of
      // 3.
      if (same) (s % 3 == 0 ? kept : skipped) = true;
    }
    EXPECT_TRUE(kept && !skipped) << row;
  }
}

TEST_F(IdentificationRunTest, MaxLaserLineBelowOneKeepsEveryStripe) {
  // The defaults written out explicitly, except MAXLASERLINE=0, so only the thinning limit
  // differs.
  WriteIni("QV_Ident.ini",
           "[XELTO_CALIBRATION_RQA]\nMINDATA=10\nMAXTOL=0.1\nNMAXITERA=100\nRMAX=1.05\nRMIN=0.25\n"
           "MAXLASERLINE=0\nCRITERE_R=0.9\nCRITERE_dT=15\nCRITERE_aT=40\nCRITERE_dR=30\n"
           "CRITERE_aR=40\nCRITERE_sa=10\nCRITERE_ct=5\nCRITERE_er=2\nCRITERE_cut=2\n");
  m_settings.calibrationModel = L"Tavrel RQA";
  const CQV_Matrix displayed(14.5, -41.0, 93.5, 38.0, 61.0, -117.0);
  const synthetic::ScanLineStripes stripes(Scan(true), displayed);
  CQV_Matrix mounting = displayed;
  CQV_Point centre;
  CMatrix points, positions;
  std::vector<std::wstring> texts;
  ASSERT_TRUE(IdentifyFromPositioningStripes(
      mounting, centre, 12.7, true, 0, points, positions, nullptr,
      [&](unsigned, const std::wstring& text) { texts.push_back(text); }, stripes, m_settings));
  // With nothing thinned, no filtering message may appear.
  for (const std::wstring& text : texts) EXPECT_EQ(text.find(L"Filtering"), std::wstring::npos);
  ExpectMounting(mounting, kTruth, 1e-4, 1e-4);
}

TEST(IdentTextsTest, EveryTextExistsInTheFourLanguages) {
  // The strings must be registered before LoadString can find them for any language.
  RegisterIdentStrings();
  const unsigned ids[] = {660, 661, 662, 663, 664, 672, 674, 677, 714};
  for (unsigned id : ids) {
    const std::wstring english = platform::LoadString(id, platform::LANG_ENGLISH_US);
    EXPECT_FALSE(english.empty()) << id;
    for (unsigned language : {platform::LANG_FRENCH, platform::LANG_GERMAN, platform::LANG_JAPANESE}) {
      const std::wstring text = platform::LoadString(id, language);
      EXPECT_FALSE(text.empty()) << id << " " << language;
      // A translation identical to the English text counts as missing.
      EXPECT_NE(text, english) << id << " " << language;
    }
  }
  // The text of this id ends in CR LF, like the texts sent by the run.
  EXPECT_EQ(platform::LoadString(714, platform::LANG_ENGLISH_US), L"Regression failed\r\n");
}

}  // namespace
