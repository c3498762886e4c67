// The solvers and steps of the mounting identification, each against data
// whose answer is known by construction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CQV_LMSIdent.h"
#include "CQV_Matrix.h"
#include "IdentTuning.h"
#include "StringTable.h"
#include "SyntheticSphereScan.h"

namespace {

using synthetic::kPi;

constexpr double kDegree = kPi / 180.0;

CMatrix Row(std::initializer_list<double> values) {
  CMatrix row(static_cast<int>(values.size()), 1);
  int c = 0;
  for (double v : values) row.SetAt(c++, 0, v);
  return row;
}

CMatrix Table(int columns, const std::vector<std::vector<double>>& rows) {
  CMatrix table(columns, static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns; ++c) table.SetAt(c, static_cast<int>(r), rows[r][static_cast<std::size_t>(c)]);
  }
  return table;
}

class IdentTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetLanguage(platform::LANG_ENGLISH_US);
    IdentTuningValues() = IdentTuning{};
    IdentCurrentMounting() = CQV_MachinePosition{};
  }
  void TearDown() override { IdentTuningValues() = IdentTuning{}; }

  CQV_LMSIdent m_ident;
};

// ---------------------------------------------------------------------------
// Linear solver and poses

TEST_F(IdentTest, SolveLinearSystemSolvesAndLeavesItsInputs) {
  double rows[4][4] = {{4, -2, 1, 3}, {3, 6, -4, 2}, {2, 1, 8, -5}, {1, -3, 2, 7}};
  const double truth[4] = {1.5, -2.0, 0.25, 3.0};
  double b[4] = {};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) b[r] += rows[r][c] * truth[c];
  }
  const double* matrix[4] = {rows[0], rows[1], rows[2], rows[3]};
  const double bCopy[4] = {b[0], b[1], b[2], b[3]};
  double x[4];
  CQV_LMSIdent::SolveLinearSystem(matrix, b, x, 4);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(x[k], truth[k], 1e-12);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b[k], bCopy[k]);
  EXPECT_EQ(rows[0][0], 4.0);
}

TEST_F(IdentTest, SolveLinearSystemSkipsAZeroColumnAndAZeroRow) {
  // Unknown 0 appears nowhere and the last row is zero: 2y + z = 4, y + 3z = 7.
  const double r0[3] = {0, 2, 1}, r1[3] = {0, 1, 3}, r2[3] = {0, 0, 0};
  const double* matrix[3] = {r0, r1, r2};
  const double b[3] = {4, 7, 0};
  double x[3] = {9, 9, 9};
  CQV_LMSIdent::SolveLinearSystem(matrix, b, x, 3);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_NEAR(x[1], 1.0, 1e-15);
  EXPECT_NEAR(x[2], 2.0, 1e-15);
}

TEST_F(IdentTest, PoseFromPositionIsTheAngleConstructorInRadians) {
  const double X = 10, Y = -20, Z = 30, A = 25, B = 110, C = -70;  // degrees
  const CMatrix pose = CQV_LMSIdent::PoseFromPosition(Row({X, Y, Z, A * kDegree, B * kDegree, C * kDegree}));
  const CQV_Matrix truth(X, Y, Z, A, B, C);
  ASSERT_EQ(pose.GetColumnCount(), 4);
  ASSERT_EQ(pose.GetRowCount(), 4);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(pose.GetAt(c, r), truth[4 * c + r], 1e-15) << r << "," << c;
  }
  EXPECT_THROW(CQV_LMSIdent::PoseFromPosition(Row({1, 2, 3})), CMatrixException);
}

// ---------------------------------------------------------------------------
// Circles, traces, selection, cleaning

// Points on a circle of the laser plane from angle a0 to a1 (degrees).
CMatrix ArcPoints(double cx, double cy, double radius, double a0, double a1, int count) {
  std::vector<std::vector<double>> rows;
  for (int k = 0; k < count; ++k) {
    const double a = (a0 + (a1 - a0) * k / (count - 1)) * kDegree;
    rows.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), 0.0});
  }
  return Table(3, rows);
}

TEST_F(IdentTest, FitTraceCircleRecoversAnArcSeenFromTheScanner) {
  double circle[4];
  ASSERT_TRUE(m_ident.FitTraceCircle(ArcPoints(12.0, 110.0, 6.35, -160.0, -20.0, 50), 0, 50, circle));
  EXPECT_NEAR(circle[0], 12.0, 1e-9);
  EXPECT_NEAR(circle[1], 110.0, 1e-9);
  EXPECT_NEAR(circle[2], 6.35, 1e-9);
  EXPECT_NEAR(circle[3], 0.0, 1e-9);
}

TEST_F(IdentTest, FitTraceCircleRefusals) {
  const double untouched[4] = {-1, -1, -1, -1};
  struct Case {
    const char* name;
    CMatrix points;
  };
  const Case cases[] = {
      {"far side of the circle (centre below the chord)", ArcPoints(0.0, 100.0, 6.0, 20.0, 160.0, 30)},
      {"arc shorter than 10 degrees", ArcPoints(0.0, 100.0, 6.0, -95.0, -86.0, 30)},
      {"aligned points", Table(3, {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 0}})},
      {"two points", Table(3, {{0, 1, 0}, {1, 0, 0}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double circle[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(m_ident.FitTraceCircle(c.points, 0, c.points.GetRowCount(), circle));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(circle[k], untouched[k]);
  }
  // An arc of 11 degrees passes the default, not a raised minimum.
  double circle[4];
  EXPECT_TRUE(m_ident.FitTraceCircle(ArcPoints(0.0, 100.0, 6.0, -95.0, -84.0, 30), 0, 30, circle));
  IdentTuningValues().CRITERE_sa = 12;
  EXPECT_FALSE(m_ident.FitTraceCircle(ArcPoints(0.0, 100.0, 6.0, -95.0, -84.0, 30), 0, 30, circle));
}

// An input table (line number, 1, x, y, z) from arcs, one list of arcs per line.
CMatrix InputOf(const std::vector<std::vector<CMatrix>>& lines) {
  std::vector<std::vector<double>> rows;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (const CMatrix& arc : lines[line]) {
      for (int i = 0; i < arc.GetRowCount(); ++i) {
        rows.push_back({static_cast<double>(line + 1), 1.0, arc.GetAt(0, i), arc.GetAt(1, i), arc.GetAt(2, i)});
      }
    }
  }
  return Table(5, rows);
}

CMatrix Positions(int count) {
  std::vector<std::vector<double>> rows;
  for (int k = 0; k < count; ++k) rows.push_back({10.0 * k, 0, 0, 0, 0, 0});
  return Table(6, rows);
}

TEST_F(IdentTest, PrepareDataCutsAtGapsAndNeverJoinsTwoLines) {
  // Line 1 has a gap of 8 mm; line 2 starts right where line 1 ends; line 3 is whole.
  const CMatrix input = InputOf({{ArcPoints(0, 100, 6, -170, -100, 20), ArcPoints(-8, 100, 6, -80, -10, 20)},
                                 {ArcPoints(-8, 100, 6, -10, 60, 20)},
                                 {ArcPoints(0, 100, 6, -160, -20, 30)},
                                 {ArcPoints(0, 100, 6, -160, -20, 30)}});
  CMatrix traces, points;
  ASSERT_TRUE(m_ident.PrepareData(input, Positions(4), traces, points));
  ASSERT_EQ(traces.GetRowCount(), 5);
  const double expected[5][3] = {{0, 0, 20}, {0, 20, 20}, {1, 40, 20}, {2, 60, 30}, {3, 90, 30}};
  for (int k = 0; k < 5; ++k) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(traces.GetAt(c, k), expected[k][c]) << k << "," << c;
  }
  // The whole lines' circles are fitted; the piece of line 2 lies on the far side: refused.
  EXPECT_NEAR(traces.GetAt(5, 3), 6.0, 1e-9);
  EXPECT_EQ(traces.GetAt(5, 2), 0.0);
  EXPECT_EQ(traces.GetAt(6, 2), 2.0);
  ASSERT_EQ(points.GetColumnCount(), 3);
  EXPECT_EQ(points.GetRowCount(), 120);
}

TEST_F(IdentTest, PrepareDataRefusesTooFewPositionsAndMalformedTables) {
  const CMatrix input = InputOf({{ArcPoints(0, 100, 6, -160, -20, 30)},
                                 {ArcPoints(0, 100, 6, -160, -20, 30)},
                                 {ArcPoints(0, 100, 6, -160, -20, 30)}});
  CMatrix traces, points;
  EXPECT_FALSE(m_ident.PrepareData(input, Positions(3), traces, points));
  // A line number beyond the positions, a fractional one, a NaN coordinate.
  for (const std::vector<double>& bad : std::vector<std::vector<double>>{
           {9, 1, 0, 0, 0}, {1.5, 1, 0, 0, 0}, {1, 1, std::numeric_limits<double>::quiet_NaN(), 0, 0}}) {
    CMatrix broken = input;
    for (int c = 0; c < 5; ++c) broken.SetAt(c, 7, bad[static_cast<std::size_t>(c)]);
    EXPECT_FALSE(m_ident.PrepareData(broken, Positions(4), traces, points));
  }
  EXPECT_FALSE(m_ident.PrepareData(input.GetSubMatrix(0, 0, 4, input.GetRowCount()), Positions(4), traces, points));
}

TEST_F(IdentTest, BestDataKeepsGoodTracesByDeviation) {
  // Rows: position, first, count, cx, cy, radius, deviation.
  const CMatrix traces = Table(7, {{0, 0, 20, 0, 100, 6.0, 0.05},
                                   {1, 20, 10, 0, 100, 6.0, 0.01},  // 10 points: not more than MINDATA
                                   {2, 30, 11, 0, 100, 6.0, 0.02},
                                   {3, 41, 20, 0, 100, 6.0, 0.10},   // deviation not below MAXTOL
                                   {0, 61, 20, 0, 100, 6.31, 0.03},  // radius not below 1.05 r
                                   {1, 81, 20, 0, 100, 1.5, 0.03},   // radius not above 0.25 r
                                   {2, 101, 20, 0, 0, 0.0, 2.0}});   // refused circle
  const CMatrix points = ArcPoints(0, 100, 6, -160, -20, 121);
  CMatrix keptTraces, keptPoints, keptPositions;
  ASSERT_TRUE(m_ident.BestData(traces, points, Positions(4), 6.0, keptTraces, keptPoints, keptPositions));
  ASSERT_EQ(keptTraces.GetRowCount(), 2);
  // Sorted by deviation: the 11-point trace first, renumbered.
  EXPECT_EQ(keptTraces.GetAt(0, 0), 0.0);
  EXPECT_EQ(keptTraces.GetAt(1, 0), 0.0);
  EXPECT_EQ(keptTraces.GetAt(2, 0), 11.0);
  EXPECT_EQ(keptTraces.GetAt(0, 1), 1.0);
  EXPECT_EQ(keptTraces.GetAt(1, 1), 11.0);
  EXPECT_EQ(keptPoints.GetRowCount(), 31);
  EXPECT_EQ(keptPoints.GetAt(0, 0), points.GetAt(0, 30));
  EXPECT_EQ(keptPositions.GetAt(0, 0), 20.0);  // position 2
  EXPECT_EQ(keptPositions.GetAt(0, 1), 0.0);   // position 0

  // With a tolerance above the refusal mark a refused circle is still not kept.
  IdentTuningValues().MAXTOL = 5.0;
  ASSERT_TRUE(m_ident.BestData(traces, points, Positions(4), 6.0, keptTraces, keptPoints, keptPositions));
  EXPECT_EQ(keptTraces.GetRowCount(), 3);
  IdentTuningValues().MAXTOL = 0.0;
  EXPECT_FALSE(m_ident.BestData(traces, points, Positions(4), 6.0, keptTraces, keptPoints, keptPositions));
}

TEST_F(IdentTest, CleanTracesDropsPointsOffTheSphereAndTheCap) {
  // Five great circles of a sphere of radius 10 at the origin, in vertical
  // laser planes (B = 90 degrees: scanner y is carrier z), plus one point 3 mm
  // outside the sphere per trace.
  std::vector<std::vector<double>> pointRows, traceRows, positionRows;
  for (int k = 0; k < 5; ++k) {
    const double A = 36.0 * k;
    positionRows.push_back({0, 0, 0, A * kDegree, 90 * kDegree, 0});
    traceRows.push_back({static_cast<double>(k), static_cast<double>(pointRows.size()), 37, 0, 0, 10, 0});
    for (int i = 0; i < 36; ++i) {
      const double a = 10.0 * i * kDegree;
      pointRows.push_back({10 * std::cos(a), 10 * std::sin(a), 0});
    }
    pointRows.push_back({13, 0, 0});
  }
  const CMatrix points = Table(3, pointRows), traces = Table(7, traceRows), positions = Table(6, positionRows);
  const CMatrix solution = Row({0, 0, 0, 0, 0, 0, 0, 0, 0});
  CMatrix input, cleanedPositions;

  // Cap side 5 with CRITERE_cut 2: points higher than 8 mm above the centre go.
  ASSERT_TRUE(m_ident.CleanTraces(solution, traces, positions, points, 10.0, 5, input, cleanedPositions));
  int expected = 0;
  for (int i = 0; i < 36; ++i) expected += 10 * std::sin(10.0 * i * kDegree) <= 8.0;
  EXPECT_EQ(input.GetRowCount(), 5 * expected);
  ASSERT_EQ(cleanedPositions.GetRowCount(), 5);
  for (int i = 0; i < input.GetRowCount(); ++i) {
    EXPECT_LE(input.GetAt(3, i), 8.0);                 // scanner y is carrier z
    EXPECT_EQ(input.GetAt(0, i), 1.0 + i / expected);  // traces numbered from 1
    EXPECT_EQ(input.GetAt(1, i), 1.0);
  }
  // Side 0 keeps the whole sphere, an unknown side keeps nothing.
  ASSERT_TRUE(m_ident.CleanTraces(solution, traces, positions, points, 10.0, 0, input, cleanedPositions));
  EXPECT_EQ(input.GetRowCount(), 5 * 36);
  EXPECT_FALSE(m_ident.CleanTraces(solution, traces, positions, points, 10.0, 9, input, cleanedPositions));
  // Four traces are not enough.
  EXPECT_FALSE(m_ident.CleanTraces(solution, traces.GetSubMatrix(0, 0, 7, 4), positions, points, 10.0, 0, input,
                                   cleanedPositions));
}

TEST_F(IdentTest, SelectionCriteria) {
  // Equilateral triangle of side 20, and a flat one.
  const CQV_Point a(0, 0, 0), b(20, 0, 0), c(10, 17.320508, 0);
  EXPECT_TRUE(m_ident.CheckTriangle(a, b, c));
  EXPECT_FALSE(m_ident.CheckTriangle(a, CQV_Point(10, 0, 0), CQV_Point(5, 8.66, 0)));  // sides of 10
  EXPECT_FALSE(m_ident.CheckTriangle(a, CQV_Point(40, 0, 0), CQV_Point(20, 5, 0)));    // angles of 14 degrees
  EXPECT_FALSE(m_ident.CheckTriangle(a, a, b));
  // Orientations: differences wrap, so 179 and −179 degrees are 2 degrees apart.
  const auto o = [](double A, double B, double C) { return CQV_Vector(A * kDegree, B * kDegree, C * kDegree); };
  EXPECT_TRUE(m_ident.CheckPositionsVariety(o(0, 90, 0), o(60, 90, 0), o(30, 90, 52)));
  EXPECT_FALSE(m_ident.CheckPositionsVariety(o(179, 90, 0), o(-179, 90, 0), o(0, 150, 0)));
  EXPECT_FALSE(m_ident.CheckPositionPair(a, o(179, 90, 0), CQV_Point(10, 0, 0), o(-179, 90, 0)));
  EXPECT_TRUE(m_ident.CheckPositionPair(a, o(0, 90, 0), CQV_Point(10, 0, 0), o(40, 90, 0)));
  EXPECT_TRUE(m_ident.CheckPositionPair(a, o(0, 90, 0), CQV_Point(16, 0, 0), o(0, 90, 0)));
}

// ---------------------------------------------------------------------------
// Initial solution and refinement on synthetic scans

const synthetic::Sphere kSphere{CQV_Point(-60.0, 35.0, 210.0), 6.35};
constexpr double kMounting[6] = {-8.0, 55.0, 70.0, -140.0, 48.0, 15.0};

struct ScanTables {
  CMatrix traces, points, positions;  // as BestData hands them on
};

// The kept traces of a sweep scan, with or without orientations.
ScanTables Prepared(CQV_LMSIdent& ident, bool rotate,
                    const CQV_Matrix& mounting = CQV_Matrix(kMounting[0], kMounting[1], kMounting[2], kMounting[3],
                                                            kMounting[4], kMounting[5])) {
  synthetic::SweepPlan plan;
  plan.rotate = rotate;
  plan.linesPerSweep = 20;
  const auto lines = synthetic::ScanSphere(kSphere, mounting, synthetic::SweepPoses(kSphere, mounting, plan),
                                           synthetic::ScanOptions{});
  CMatrix input, positions, traces, xyz;
  synthetic::IdentificationTables(lines, rotate, input, positions);
  ScanTables t;
  EXPECT_TRUE(ident.PrepareData(input, positions, traces, xyz));
  EXPECT_TRUE(ident.BestData(traces, xyz, positions, kSphere.radius, t.traces, t.points, t.positions));
  return t;
}

CMatrix TruthRow(double cx, double cy, double cz) {
  return Row({kMounting[0], kMounting[1], kMounting[2], kMounting[3] * kDegree, kMounting[4] * kDegree,
              kMounting[5] * kDegree, cx, cy, cz});
}

// The mean of the chosen circle centres carried by their poses and the mounting.
CQV_Point CentreOfImages(const CMatrix& chosen, const CMatrix& positions, const CMatrix& solution) {
  const CQV_Matrix mounting(solution.GetAt(0, 0), solution.GetAt(1, 0), solution.GetAt(2, 0),
                            solution.GetAt(3, 0) / kDegree, solution.GetAt(4, 0) / kDegree,
                            solution.GetAt(5, 0) / kDegree);
  CQV_Point sum;
  for (int k = 0; k < chosen.GetRowCount(); ++k) {
    const int row = static_cast<int>(chosen.GetAt(0, k));
    const CQV_Matrix pose(positions.GetAt(0, row), positions.GetAt(1, row), positions.GetAt(2, row),
                          positions.GetAt(3, row) / kDegree, positions.GetAt(4, row) / kDegree,
                          positions.GetAt(5, row) / kDegree);
    sum += pose * mounting * CQV_Point(chosen.GetAt(3, k), chosen.GetAt(4, k), 0.0);
  }
  return sum / chosen.GetRowCount();
}

TEST_F(IdentTest, InitialSolutionKeepsTheCentreOfTheChosenStart) {
  const ScanTables prepared = Prepared(m_ident, true);
  // The last start (the current mounting) lies far from the truth; with two
  // iterations per start the starts end in different places.
  for (double limit : {100.0, 2.0}) {
    SCOPED_TRACE(limit);
    IdentTuningValues() = IdentTuning{};
    IdentTuningValues().NMAXITERA = limit;
    IdentCurrentMounting() = CQV_MachinePosition{300, -200, 100, 2.0, 1.0, -2.5};
    ScanTables t = prepared;
    CMatrix solution, chosen;
    ASSERT_TRUE(m_ident.InitialSolutionFourCentres(t.traces, t.positions, kSphere.radius, nullptr, solution, chosen));
    ASSERT_EQ(chosen.GetRowCount(), 4);
    const CQV_Point centre(solution.GetAt(6, 0), solution.GetAt(7, 0), solution.GetAt(8, 0));
    EXPECT_LT(centre.Distance(CentreOfImages(chosen, t.positions, solution)), 1e-9);
    if (limit < 100.0) continue;
    // Sorted in place by radius, ascending.
    for (int k = 1; k < t.traces.GetRowCount(); ++k) EXPECT_LE(t.traces.GetAt(5, k - 1), t.traces.GetAt(5, k));
    // The large circles lie close to the sphere centre, so the first mounting
    // is close to the truth.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(solution.GetAt(k, 0), kMounting[k], 0.5) << k;
    for (int k = 3; k < 6; ++k) {
      EXPECT_NEAR(std::remainder(solution.GetAt(k, 0) - kMounting[k] * kDegree, 2 * kPi), 0.0, 0.02) << k;
    }
    EXPECT_LT(centre.Distance(kSphere.center), 0.5);
  }
}

TEST_F(IdentTest, InitialSolutionNeedsEnoughTracesOfTheRightSize) {
  ScanTables t = Prepared(m_ident, true);
  CMatrix solution, chosen;
  std::vector<std::wstring> texts;
  std::vector<unsigned> ids;
  const auto collect = [&](unsigned id, const std::wstring& text) {
    ids.push_back(id);
    texts.push_back(text);
  };
  CMatrix three = t.traces.GetSubMatrix(0, 0, 7, 3);
  EXPECT_FALSE(m_ident.InitialSolutionFourCentres(three, t.positions, kSphere.radius, collect, solution, chosen));
  // The solver's texts reach a caller that has run no identification before.
  EXPECT_EQ(texts, std::vector<std::wstring>{L"Warning: Not enough data"});
  texts.clear();
  EXPECT_FALSE(
      m_ident.InitialSolutionFourCentres(t.traces, t.positions, kSphere.radius * 1.15, collect, solution, chosen));
  EXPECT_EQ(texts, std::vector<std::wstring>{L"Warning: incorrect diameter"});
  EXPECT_EQ(ids, (std::vector<unsigned>{677, 674}));
}

TEST_F(IdentTest, RefinementsConvergeToTheTruth) {
  const double cz = kSphere.center.z;
  {
    SCOPED_TRACE("RefineMatrix");
    ScanTables t = Prepared(m_ident, true);
    CMatrix start = TruthRow(kSphere.center.x + 1.0, kSphere.center.y - 0.7, cz + 0.5);
    start.SetAt(0, 0, kMounting[0] + 1.5);
    start.SetAt(4, 0, kMounting[4] * kDegree - 0.03);
    int progress = 0;
    const CMatrix result =
        m_ident.RefineMatrix(t.points, t.positions, t.traces, start, kSphere.radius, 1e-8, [&] { ++progress; });
    ASSERT_EQ(result.GetColumnCount(), 11);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(result.GetAt(k, 0), kMounting[k], 1e-7);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(result.GetAt(k, 0), kMounting[k] * kDegree, 1e-9);
    EXPECT_NEAR(result.GetAt(6, 0), kSphere.center.x, 1e-7);
    EXPECT_LT(result.GetAt(9, 0), 1e-9);
    EXPECT_NEAR(result.GetAt(10, 0), kSphere.radius, 1e-9);
    // The progress display is filled up to the limit: every fifth of 100 counts.
    EXPECT_EQ(progress, 20);
  }
  {
    SCOPED_TRACE("FindMatrix3a");
    ScanTables t = Prepared(m_ident, false);
    // Translation held at 0: the centre comes out at c − t.
    const CQV_Point shifted = kSphere.center - CQV_Point(kMounting[0], kMounting[1], kMounting[2]);
    CMatrix start = TruthRow(shifted.x + 0.8, shifted.y, shifted.z - 0.6);
    for (int k = 0; k < 3; ++k) start.SetAt(k, 0, 0.0);
    start.SetAt(5, 0, kMounting[5] * kDegree + 0.04);
    const CMatrix result = m_ident.FindMatrix3a(t.points, t.positions, t.traces, start, kSphere.radius, 1e-8, nullptr);
    ASSERT_EQ(result.GetColumnCount(), 10);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(result.GetAt(k, 0), 0.0);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(result.GetAt(k, 0), kMounting[k] * kDegree, 1e-9);
    EXPECT_NEAR(result.GetAt(6, 0), shifted.x, 1e-7);
    EXPECT_NEAR(result.GetAt(7, 0), shifted.y, 1e-7);
    EXPECT_NEAR(result.GetAt(8, 0), shifted.z, 1e-7);
    EXPECT_LT(result.GetAt(9, 0), 1e-9);
  }
}

TEST_F(IdentTest, RefinementRunsUntilEveryUnknownSettles) {
  // A scanner looking straight down on a machine with translation axes only:
  // at the true angles the gradient of the first unknown (A) vanishes by
  // symmetry, wherever the centre is; it alone cannot tell that the centre
  // is still 0.4 mm off.
  const CQV_Matrix mounting(0.0, 80.0, 0.0, 0.0, 90.0, 0.0);
  ScanTables t = Prepared(m_ident, false, mounting);
  const CQV_Point shifted = kSphere.center - CQV_Point(0.0, 80.0, 0.0);
  const CMatrix start = Row({0, 0, 0, 0, kPi / 2, 0, shifted.x + 0.3, shifted.y, shifted.z - 0.3});
  const CMatrix result = m_ident.FindMatrix3a(t.points, t.positions, t.traces, start, kSphere.radius, 1e-4, nullptr);
  EXPECT_LT(result.GetAt(9, 0), 1e-9);
  EXPECT_NEAR(result.GetAt(6, 0), shifted.x, 1e-7);
  EXPECT_NEAR(result.GetAt(7, 0), shifted.y, 1e-7);
  EXPECT_NEAR(result.GetAt(8, 0), shifted.z, 1e-7);
  EXPECT_NEAR(result.GetAt(4, 0), kPi / 2, 1e-9);
}

TEST_F(IdentTest, RefinementsThroughBZeroAndHalfATurn) {
  // A scanner straight along the flange (B = 0) or turned over (B = 180
  // degrees): A and C turn about one axis. The starts lie 3 mm and 3 degrees
  // off, or just across the gimbal (B 6.2e-5 degrees on the other side, A and
  // C 2 degrees off, the centre 1e-4 mm off), where the normal matrix of the
  // angles is singular to rounding.
  struct Start {
    double translation, A, B, C, centre;  // offsets: mm, degrees, mm
  };
  const Start starts[] = {{3.0, 3.0, 3.0, -3.0, 3.0}, {0.0, 2.0, -6.2e-5, -2.0, 1e-4}};
  for (const double B : {0.0, 180.0}) {
    for (const bool rotate : {true, false}) {
      for (const Start& start : starts) {
        SCOPED_TRACE(testing::Message() << "B=" << B << " orientation " << rotate << " B offset " << start.B);
        const double truth[6] = {-8.0, 55.0, 70.0, 25.0, B, -40.0};
        const CQV_Matrix M(truth[0], truth[1], truth[2], truth[3], truth[4], truth[5]);
        ScanTables t = Prepared(m_ident, rotate, M);
        // Without orientation the translation is held at 0 and the centre is c − t.
        const CQV_Point centre = rotate ? kSphere.center : kSphere.center - M.GetTranslation();
        const double held = rotate ? 1.0 : 0.0;
        const CMatrix initial = Row({held * (truth[0] + start.translation), held * truth[1], held * truth[2],
                                     (truth[3] + start.A) * kDegree, (truth[4] + start.B) * kDegree,
                                     (truth[5] + start.C) * kDegree, centre.x + start.centre, centre.y, centre.z});
        const CMatrix result =
            rotate ? m_ident.RefineMatrix(t.points, t.positions, t.traces, initial, kSphere.radius, 1e-6, nullptr)
                   : m_ident.FindMatrix3a(t.points, t.positions, t.traces, initial, kSphere.radius, 1e-6, nullptr);
        EXPECT_LT(result.GetAt(9, 0), 1e-9);
        EXPECT_GE(result.GetAt(9, 0), 0.0);
        const CQV_Matrix found(result.GetAt(0, 0), result.GetAt(1, 0), result.GetAt(2, 0),
                               result.GetAt(3, 0) / kDegree, result.GetAt(4, 0) / kDegree,
                               result.GetAt(5, 0) / kDegree);
        for (int c = 0; c < 3; ++c) {
          for (int r = 0; r < 3; ++r) EXPECT_NEAR(found[4 * c + r], M[4 * c + r], 1e-9) << r << "," << c;
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(result.GetAt(k, 0), held * truth[k], 1e-7) << k;
        EXPECT_NEAR(result.GetAt(6, 0), centre.x, 1e-7);
        EXPECT_NEAR(result.GetAt(7, 0), centre.y, 1e-7);
        EXPECT_NEAR(result.GetAt(8, 0), centre.z, 1e-7);
      }
    }
  }
}

TEST_F(IdentTest, RefinementSentinelsAndAngleWrapping) {
  ScanTables t = Prepared(m_ident, true);
  const CMatrix truth = TruthRow(kSphere.center.x, kSphere.center.y, kSphere.center.z);
  const double r = kSphere.radius;

  // A tolerance of 1e6 runs nothing: the initial values come back with σ = 0,
  // an angle of 7 radians as 7 − 2π.
  CMatrix seven = truth;
  seven.SetAt(3, 0, 7.0);
  CMatrix result = m_ident.RefineMatrix(t.points, t.positions, t.traces, seven, r, 1e6, nullptr);
  EXPECT_EQ(result.GetAt(9, 0), 0.0);
  EXPECT_NEAR(result.GetAt(3, 0), 7.0 - 2 * kPi, 1e-15);
  EXPECT_EQ(result.GetAt(0, 0), kMounting[0]);

  // Reaching the tolerance on the iteration that uses up the limit still fails.
  IdentTuningValues().NMAXITERA = 1;
  result = m_ident.RefineMatrix(t.points, t.positions, t.traces, truth, r, 1e-4, nullptr);
  EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdent::kMountingFailureSigma);
  IdentTuningValues().NMAXITERA = 100;

  // A tolerance of 0 is out of reach: the iteration ends where no step
  // reduces the residuals any more (their rounding), a failure that keeps the
  // values it reached.
  result = m_ident.RefineMatrix(t.points, t.positions, t.traces, truth, r, 0.0, nullptr);
  EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdent::kMountingFailureSigma);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(result.GetAt(k, 0), kMounting[k] * kDegree, 1e-9);
  EXPECT_NEAR(result.GetAt(6, 0), kSphere.center.x, 1e-9);

  // A huge starting angle is wrapped, not looped over; an infinite one, a
  // centre that makes g run away, and tables naming missing rows all fail.
  CMatrix huge = truth;
  huge.SetAt(5, 0, kMounting[5] * kDegree + 2 * kPi * 1e12);
  result = m_ident.RefineMatrix(t.points, t.positions, t.traces, huge, r, 1e-4, nullptr);
  EXPECT_GE(result.GetAt(5, 0), -kPi);
  EXPECT_LE(result.GetAt(5, 0), kPi);

  CMatrix infinite = truth;
  infinite.SetAt(4, 0, std::numeric_limits<double>::infinity());
  CMatrix farCentre = truth;
  farCentre.SetAt(6, 0, 1e12);
  CMatrix badTraces = t.traces;
  badTraces.SetAt(0, 0, 1e6);
  for (int solver = 0; solver < 2; ++solver) {
    for (const auto& [initial, traces] :
         {std::pair{infinite, t.traces}, std::pair{farCentre, t.traces}, std::pair{truth, badTraces}}) {
      result = solver == 0 ? m_ident.RefineMatrix(t.points, t.positions, traces, initial, r, 1e-4, nullptr)
                           : m_ident.FindMatrix3a(t.points, t.positions, traces, initial, r, 1e-4, nullptr);
      EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdent::kMountingFailureSigma) << solver;
      for (int k = 0; k < 9; ++k) EXPECT_EQ(result.GetAt(k, 0), 0.0) << solver << " " << k;
    }
  }
}

}  // namespace
