/*
 * Identifies a scanner's mounting matrix from laser stripes on a sphere of known diameter.
 * IdentifyScannerMounting runs a fixed chain on one CQV_LMSIdent: prepare the data, keep the best
 * traces, build a first solution from four sphere centres with orientation or three without, clean
 * the traces against it, prepare and select again, then refine. The incoming mounting is stored in
 * IdentCurrentMounting and the tuning loaded before the chain starts. BuildIdentStripeTables thins
 * the stripes and expresses their points in the scanner frame; IdentifyFromPositioningStripes
 * feeds those tables into the chain.
 */
#include "SphereIdentification.h"

#include <climits>
#include <utility>
#include <vector>

#include "IdentMath.h"
#include "IdentTexts.h"
#include "IdentTrace.h"
#include "StringTable.h"

namespace {

// Convergence tolerance handed to the refinement when identifying from positioning stripes.
constexpr double kStripeTolerance = 0.00001;
// Stripes with more points than this count for the thinning.
constexpr int kThinningPoints = 50;

// An empty callback is skipped, so callers may pass none.
void CallProgress(const CQV_LMSIdent::Progress& progress) {
  if (progress) progress();
}

template <typename... Args>
void Send(const CQV_LMSIdent::Message& message, unsigned id, const Args&... args) {
  // The text is loaded by its id and formatted with the arguments only when a message callback is
  // set.
  if (message) message(id, platform::FormatMessage(platform::LoadString(id), args...));
}

// Writes the trace line, sends the text and answers false.
bool Fail(const wchar_t* trace, const CQV_LMSIdent::Message& message, unsigned id) {
  ident_detail::Trace(trace);
  Send(message, id);
  return false;
}

// X, Y, Z and the Z-X-Z angles of a matrix, angles in radians.
CQV_MachinePosition Decompose(const CQV_Matrix& matrix) {
  // Works on a copy; the degrees from GetEulerZXZ are divided by kDegreesPerRadian.
  CQV_Matrix copy(matrix);
  CQV_MachinePosition position;
  copy.GetEulerZXZ(position);
  position.A /= ident_detail::kDegreesPerRadian;
  position.B /= ident_detail::kDegreesPerRadian;
  position.C /= ident_detail::kDegreesPerRadian;
  return position;
}

// The output point table: the points of each final trace, numbered by the
// trace's row (from 0), with weight 1.
CMatrix OutputPoints(const CMatrix& traces, const CMatrix& points) {
  // Each trace row holds its first point index in column 1 and its count in column 2: traces
  // (first 0, count 3) and (first 3, count 2) give five rows tagged 0, 0, 0, 1, 1.
  std::vector<double> rows;
  rows.reserve(static_cast<std::size_t>(points.GetRowCount()) * 5);
  for (int k = 0; k < traces.GetRowCount(); ++k) {
    const int first = static_cast<int>(traces.GetAt(1, k));
    const int count = static_cast<int>(traces.GetAt(2, k));
    for (int i = first; i < first + count; ++i) {
      const double row[5] = {static_cast<double>(k), 1.0, points.GetAt(0, i), points.GetAt(1, i), points.GetAt(2, i)};
      rows.insert(rows.end(), row, row + 5);
    }
  }
  return ident_detail::TableFromRows(std::move(rows), 5);
}

// The thinning step of the stripes: every e-th stripe is kept.
int ThinningStep(int largeStripes, double maxLaserLine) {
  // A limit below 1, or NaN, keeps every stripe. Otherwise 120 large stripes with a limit of 50
  // give 120 / 50 + 1 = 3, so every third stripe is kept; 49 give 1.
  if (!(maxLaserLine >= 1.0)) return 1;
  // Limits at or beyond INT_MAX are clamped before the cast.
  const int limit = maxLaserLine >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(maxLaserLine);
  return largeStripes / limit + 1;
}

}  // namespace

bool IdentifyScannerMounting(CQV_Matrix& mounting, CQV_Point& sphereCenter, double& sigma, CMatrix& points,
                             CMatrix& positions, double diameter, bool orientation, int capSide, double tolerance,
                             const CQV_LMSIdent::Progress& progress, const CQV_LMSIdent::Message& message,
                             const IdentSettingsFile& settings) {
  RegisterIdentStrings();
  // Every step below works with the radius, not the diameter.
  const double r = diameter * 0.5;
  // The incoming mounting is stored, in radians, before the tuning is loaded and the solver is
  // built.
  IdentCurrentMounting() = Decompose(mounting);
  LoadIdentTuning(settings);

  CQV_LMSIdent ident;
  CMatrix traces, xyz;
  // The first pass splits the raw points into traces and XYZ tables; BestData then keeps the
  // traces that suit the radius.
  if (!ident.PrepareData(points, positions, traces, xyz)) {
    return Fail(L"Donn\u00e9es incorrectes\n", message, IDS_IDENT_CANNOT_IDENTIFY_DIAMETER);
  }
  CallProgress(progress);
  CMatrix keptTraces, keptPoints, keptPositions;
  if (!ident.BestData(traces, xyz, positions, r, keptTraces, keptPoints, keptPositions)) {
    return Fail(L"Diam\u00e8tre incorrect\n", message, IDS_IDENT_CANNOT_IDENTIFY_DIAMETER);
  }
  CallProgress(progress);
  CMatrix initial, chosen;
  // With orientation the first solution comes from four centres, otherwise from three; either may
  // send its own messages.
  const bool started = orientation
                           ? ident.InitialSolutionFourCentres(keptTraces, keptPositions, r, message, initial, chosen)
                           : ident.InitialSolutionThreeCentres(keptTraces, keptPositions, r, message, initial, chosen);
  if (!started) return Fail(L"Pas assez de ligne laser\n", message, IDS_IDENT_POSITIONS_NOT_VARIED);
  // The first solution has X, Y, Z in columns 0 to 2 and radians in columns 3 to 5, turned into
  // degrees only for the trace.
  ident_detail::Trace(L"Premi\u00e8re approximation : X=%f Y=%f Z=%f A=%f B=%f C=%f\n", initial.GetAt(0, 0),
                      initial.GetAt(1, 0), initial.GetAt(2, 0), initial.GetAt(3, 0) * ident_detail::kDegreesPerRadian,
                      initial.GetAt(4, 0) * ident_detail::kDegreesPerRadian,
                      initial.GetAt(5, 0) * ident_detail::kDegreesPerRadian);

  CMatrix cleanedInput, cleanedPositions;
  // Cleaning uses the first solution and capSide; the cleaned tables then pass PrepareData and
  // BestData again, so the refinement sees only the final traces.
  if (!ident.CleanTraces(initial, keptTraces, keptPositions, keptPoints, r, capSide, cleanedInput, cleanedPositions)) {
    return Fail(L"Echec du nettoyage automatique\n", message, IDS_IDENT_POSITIONS_NOT_VARIED);
  }
  if (!ident.PrepareData(cleanedInput, cleanedPositions, traces, xyz)) {
    return Fail(L"Echec lors du PrepareData\n", message, IDS_IDENT_CANNOT_IDENTIFY_DIAMETER);
  }
  CMatrix finalTraces, finalPoints, finalPositions;
  if (!ident.BestData(traces, xyz, cleanedPositions, r, finalTraces, finalPoints, finalPositions)) {
    return Fail(L"Echec lors du BestData\n", message, IDS_IDENT_CANNOT_IDENTIFY_DIAMETER);
  }
  Send(message, IDS_IDENT_FIRST_STEP_PASSED);
  // points and positions are replaced before the refinement, so the caller keeps the cleaned
  // tables even when the convergence check fails.
  points = OutputPoints(finalTraces, finalPoints);
  positions = finalPositions;

  // Both refinements start from the first solution and return a one-row result.
  const CMatrix result =
      orientation ? ident.RefineMatrix(finalPoints, finalPositions, finalTraces, initial, r, tolerance, progress)
                  : ident.FindMatrix3a(finalPoints, finalPositions, finalTraces, initial, r, tolerance, progress);
  const double resultSigma = result.GetAt(9, 0);
  // Column 9 is the sigma; a negative value or NaN fails, leaving mounting, sphereCenter and sigma
  // untouched.
  if (!(resultSigma >= 0.0)) {
    return Fail(L"Le calcul ne converge pas !\n", message, IDS_IDENT_REGRESSION_FAILED);
  }

  // Columns 6 to 8 hold the sphere centre. Without orientation a centre at (10, 20, 30) gives the
  // translation (-10, -20, -30).
  const CQV_Point centre(result.GetAt(6, 0), result.GetAt(7, 0), result.GetAt(8, 0));
  // Without orientation the sphere centre becomes the machine's origin.
  const CQV_Point translation =
      orientation ? CQV_Point(result.GetAt(0, 0), result.GetAt(1, 0), result.GetAt(2, 0)) : centre * -1.0;
  // Angles go back to degrees for the CQV_Matrix constructor, the reverse of Decompose.
  const double A = result.GetAt(3, 0) * ident_detail::kDegreesPerRadian;
  const double B = result.GetAt(4, 0) * ident_detail::kDegreesPerRadian;
  const double C = result.GetAt(5, 0) * ident_detail::kDegreesPerRadian;
  mounting = CQV_Matrix(translation.x, translation.y, translation.z, A, B, C);
  Send(message, IDS_IDENT_MATRIX, translation.x, translation.y, translation.z, A, B, C, centre.x, centre.y, centre.z);
  sphereCenter = centre;
  sigma = resultSigma;
  return true;
}

IdentStripeTables BuildIdentStripeTables(const CQV_Matrix& mounting, bool orientation, double maxLaserLine,
                                         const CQV_IdentStripeSource& stripes) {
  // A stripe counts as large above kThinningPoints points.
  const int n = stripes.GetStripeCount();
  int large = 0;
  for (int s = 0; s < n; ++s) {
    if (stripes.GetStripePointCount(s) > kThinningPoints) ++large;
  }
  IdentStripeTables tables;
  tables.step = ThinningStep(large, maxLaserLine);

  std::size_t keptPoints = 0;
  // This pass only sums the kept stripes' sizes, so the point table is reserved once.
  for (int s = 0; s < n; s += tables.step) keptPoints += static_cast<std::size_t>(stripes.GetStripePointCount(s));
  std::vector<double> pointRows, positionRows;
  pointRows.reserve(keptPoints * 5);
  std::vector<CQV_Point> stripePoints;
  CQV_Matrix pose;
  for (int s = 0; s < n; s += tables.step) {
    // kept rises before the stripe is used, so stripe numbers start at 1: with 10 stripes and step
    // 3, stripes 0, 3, 6 and 9 become 1 to 4.
    ++tables.kept;
    stripes.GetStripe(s, stripePoints, pose);
    CQV_Matrix toScanner;
    (pose * mounting).GetRigidInverse(toScanner);
    for (const CQV_Point& p : stripePoints) {
      const CQV_Point q = toScanner * p;
      const double row[5] = {static_cast<double>(tables.kept), 1.0, q.x, q.y, q.z};
      pointRows.insert(pointRows.end(), row, row + 5);
    }
    const CQV_MachinePosition position = Decompose(pose);
    // Without orientation the angles are written as 0.
    const double row[6] = {position.X,
                           position.Y,
                           position.Z,
                           orientation ? position.A : 0.0,
                           orientation ? position.B : 0.0,
                           orientation ? position.C : 0.0};
    positionRows.insert(positionRows.end(), row, row + 6);
  }
  tables.points = ident_detail::TableFromRows(std::move(pointRows), 5);
  tables.positions = ident_detail::TableFromRows(std::move(positionRows), 6);
  return tables;
}

bool IdentifyFromPositioningStripes(CQV_Matrix& mounting, CQV_Point& sphereCenter, double diameter, bool orientation,
                                    int capSide, CMatrix& points, CMatrix& positions,
                                    const CQV_LMSIdent::Progress& progress, const CQV_LMSIdent::Message& message,
                                    const CQV_IdentStripeSource& stripes, const IdentSettingsFile& settings) {
  RegisterIdentStrings();
  CallProgress(progress);
  LoadIdentTuning(settings);
  // The tuning is loaded first because MAXLASERLINE comes from it.
  IdentStripeTables tables = BuildIdentStripeTables(mounting, orientation, IdentTuningValues().MAXLASERLINE, stripes);
  // Sent only when thinning dropped stripes.
  if (tables.step > 1) Send(message, IDS_IDENT_FILTERING, tables.kept, stripes.GetStripeCount());
  points = std::move(tables.points);
  positions = std::move(tables.positions);
  // The sigma is dropped; only mounting, centre and tables return.
  double sigma = 0.0;
  return IdentifyScannerMounting(mounting, sphereCenter, sigma, points, positions, diameter, orientation, capSide,
                                 kStripeTolerance, progress, message, settings);
}
