// Least-squares identification of where a scanner sits on its carrier (arm or
// machine) from laser lines scanned on a sphere of known radius, plus the
// touch-probe solvers it inherits from CQV_LMSIdentTP.
//
// Model: a point p of the scanner's frame lies at w = P·(Rm·p + t) in the
// carrier's frame, P being the pose of its position and M = (Rm, t) the
// mounting; every w lies at distance r from the sphere centre c.
//
// Tables (CMatrix, one record per row; distances in mm, angles in radians):
//   input point table   5 columns: laser-line number (from 1; position row + 1),
//                        weight 1.0, x, y, z in the scanner's frame (z = 0)
//   point table         3 columns: x, y, z
//   position table      6 columns: X, Y, Z, A, B, C (Z-X-Z angles)
//   trace table         7 columns: position row, first point row, point count,
//                        circle centre x, centre y, radius, deviation (2.0 and
//                        radius 0 when the circle was refused)
//   mounting solution   9 columns: X, Y, Z, A, B, C, cx, cy, cz
// Every iterative step obeys the tuning table's NMAXITERA (IdentTuning.h).
#pragma once

#include <functional>
#include <string>

#include "CMatrix.h"
#include "CQV_LMSIdentTP.h"
#include "CQV_Vector.h"

class CQV_LMSIdent : public CQV_LMSIdentTP {
 public:
  // Called between stages and every fifth iteration, so that the host can
  // pump its messages and advance a progress display. May be empty.
  using Progress = std::function<void()>;
  // Receives the texts for the operator: the string id (IdentTexts.h), by
  // which a caller tells the messages apart, and the text in the current
  // language. May be empty.
  using Message = std::function<void(unsigned id, const std::wstring& text)>;

  // σ of a mounting solver that failed.
  static constexpr double kMountingFailureSigma = -1.0;
  // A tolerance at or above this runs no iteration.
  static constexpr double kNoIterationTolerance = 1e6;

  CQV_LMSIdent();
  ~CQV_LMSIdent() override;

  // Solves the n x n system A·x = b by Gaussian elimination without division
  // on an augmented copy, then back substitution. Pivots are the first
  // element of a column that is not exactly 0 (a column without one is
  // skipped); back substitution takes the first element of a row of magnitude
  // at least 1e-100 (a row without one is skipped). Unknowns that no row
  // determines stay 0. Never fails; the inputs are left unchanged.
  static void SolveLinearSystem(const double* const* matrix, const double* rhs, double* solution, int n);

  // Mounting refinement for positions without orientation: unknowns the
  // rotation of the mounting and the centre; X, Y, Z keep the initial row's
  // values. Gauss-Newton steps δ = −(JᵀJ)⁻¹Jᵀρ on the residuals |w − c| − r
  // until g = maxₖ |(Jᵀρ)ₖ| ≤ tolerance (no iteration at all for a tolerance of
  // at least kNoIterationTolerance: the initial values come back with σ = 0).
  // The rotation's unknowns are a small turn ω of it, Rm ← Rot(ω)·Rm, from
  // which A, B, C follow (nearest to their previous values): unlike the angles,
  // ω fixes the rotation at B = 0 and 180 degrees too, where A and C turn
  // about one axis. A step that does not reduce the residuals is halved.
  // Result row of 10: X, Y, Z, A, B, C (each in [−π, π]), cx, cy, cz, σ (the
  // RMS residual of the last iteration). σ is kMountingFailureSigma when the
  // limit was used up (even if the last iteration reached the tolerance) or
  // no fraction of a step reduces the residuals (the iteration is stuck, as
  // at their rounding with a tolerance below it); the row is all zeros with
  // that σ when g exceeds 1e13, the unknowns stop being finite, the data
  // leave an unknown free at the solution (a normal matrix singular to
  // rounding), or the tables are inconsistent (a trace naming a missing
  // position or points).
  CMatrix FindMatrix3a(const CMatrix& points, const CMatrix& positions, const CMatrix& traces, const CMatrix& initial,
                       double r, double tolerance, const Progress& progress);

  // The same for positions with orientation: unknowns cx, cy, cz, X, Y, Z
  // and the rotation. Result row of 11: the 10 columns above and the distance |w − c|
  // of the last point of the last iteration. Failures as FindMatrix3a.
  CMatrix RefineMatrix(const CMatrix& points, const CMatrix& positions, const CMatrix& traces, const CMatrix& initial,
                       double r, double tolerance, const Progress& progress);

  // Cuts the laser lines of an input point table into traces: a trace is a
  // run of consecutive points of one laser line whose neighbours lie at most
  // CRITERE_ct apart in x, y; traces never join two laser lines. Fits each
  // trace's circle (FitTraceCircle). Outputs the trace table and the 3-column
  // point table. False when there are fewer than 4 positions, or the tables
  // are malformed: columns missing, a laser-line number that names no
  // position, a value that is not finite.
  bool PrepareData(const CMatrix& input, const CMatrix& positions, CMatrix& traces, CMatrix& points);

  // The circle of count points of a 3-column table from row first, in the
  // x, y plane: centre x, centre y, radius and the standard deviation of the
  // radial residuals. Algebraic least squares, min Σ(x² + y² + D·x + E·y + F)²,
  // taken about the centroid. Refused (false) with fewer than 3 points,
  // aligned points (a null moment determinant), a negative squared radius, a
  // centre whose y is below that of its projection on the chord first-last
  // (with a chord of length 0: below that point), or an arc between the first
  // and the last point that is measurable and shorter than CRITERE_sa degrees.
  bool FitTraceCircle(const CMatrix& points, int first, int count, double circle[4]) const;

  // Keeps the traces sorted by deviation (ascending, stable) whose point
  // count exceeds MINDATA, deviation is below MAXTOL and radius lies strictly
  // between RMIN·r and RMAX·r (a refused circle never). Kept traces are
  // renumbered: column 0 their index in the kept position table, column 1
  // their first row in the kept point table. False when none is kept.
  bool BestData(const CMatrix& traces, const CMatrix& points, const CMatrix& positions, double r, CMatrix& keptTraces,
                CMatrix& keptPoints, CMatrix& keptPositions) const;

  // First mounting from the circle centres of three traces (positions
  // without orientation; unknowns A, B, C with translation 0) or four traces
  // (with orientation; unknowns X, Y, Z, A, B, C). Sorts the traces in place
  // by radius (ascending) and searches from the largest down for the first
  // combination that meets the criteria, reducing them after each failed
  // search (8 times for three traces, 5 for four; the reduced values stay in
  // the tuning table). Five starts are iterated; the one whose centre images
  // spread least gives the mounting and the sphere-centre estimate.
  // solution: X, Y, Z, A, B, C, cx, cy, cz; chosen: the trace rows used.
  // False, after sending 677 (too few traces), 674 (largest radius more
  // than 10 % from r) or 672 (no combination), or when no start stays finite.
  bool InitialSolutionThreeCentres(CMatrix& traces, const CMatrix& positions, double r, const Message& message,
                                   CMatrix& solution, CMatrix& chosen);
  bool InitialSolutionFourCentres(CMatrix& traces, const CMatrix& positions, double r, const Message& message,
                                  CMatrix& solution, CMatrix& chosen);

  // Keeps the points w = P·M·p within CRITERE_er of the sphere surface and,
  // for cap side 1 to 6, outside the cap of height CRITERE_cut on the side
  // +x, −x, +y, −y, +z, −z of the centre (any other side but 0 keeps no
  // point while CRITERE_cut is positive). Outputs a 5-column input table
  // numbered by trace (from 1, traces without a kept point left out) and
  // their positions. False with 4 traces kept or fewer.
  bool CleanTraces(const CMatrix& solution, const CMatrix& traces, const CMatrix& positions, const CMatrix& points,
                   double r, int capSide, CMatrix& cleanedInput, CMatrix& cleanedPositions) const;

  // Three circle centres: every side longer than CRITERE_dT and every angle
  // above CRITERE_aT degrees. False for a side of length 0.
  bool CheckTriangle(const CQV_Point& a, const CQV_Point& b, const CQV_Point& c) const;
  // Three orientations (A, B, C in radians, held as vectors): every distance
  // √(ΔA² + ΔB² + ΔC²), each difference wrapped into [−π, π], above CRITERE_dR
  // degrees and every angle of their triangle above CRITERE_aR degrees.
  bool CheckPositionsVariety(const CQV_Vector& o1, const CQV_Vector& o2, const CQV_Vector& o3) const;
  // Two traces: circle centres more than CRITERE_dT apart, or else
  // orientations more than CRITERE_dR degrees apart.
  bool CheckPositionPair(const CQV_Point& centre1, const CQV_Vector& orientation1, const CQV_Point& centre2,
                         const CQV_Vector& orientation2) const;

 protected:
  // The tuning table's NMAXITERA.
  int IterationLimit() const override;
};
