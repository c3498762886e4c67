/*
 * Holds four process-wide tolerances that InitPrecision overwrites together and every predicate
 * reads on each call.
 */
#include "Tolerance.h"

#include <cmath>

namespace {

struct ToleranceRecord {
  double epsilonCoincidence;
  double minimalEpsilon;
  double errorChord;
  double distMaxPoints;
};

// Constant-initialised: the defaults hold before any dynamic initialiser runs.
constinit ToleranceRecord g_tolerances{1e-6, 1e-9, 0.0005, 10.0};

}  // namespace

double DistMaxPoints() { return g_tolerances.distMaxPoints; }
double EpsilonCoincidence() { return g_tolerances.epsilonCoincidence; }
double ErrorChord() { return g_tolerances.errorChord; }
double MinimalEpsilon() { return g_tolerances.minimalEpsilon; }

// The arguments come in another order than the record fields; each is stored by name, unchecked.
void InitPrecision(double errorChord, double distMaxPoints, double minimalEpsilon, double epsilonCoincidence) {
  g_tolerances.errorChord = errorChord;
  g_tolerances.distMaxPoints = distMaxPoints;
  g_tolerances.minimalEpsilon = minimalEpsilon;
  g_tolerances.epsilonCoincidence = epsilonCoincidence;
}

// Null tests use epsilonCoincidence, sign tests minimalEpsilon, so with the defaults 5e-7 is both
// null and positive.
bool IsInErrorChord(double x) { return std::fabs(x) < g_tolerances.errorChord; }
bool IsNegative(double x) { return x < -g_tolerances.minimalEpsilon; }
bool IsNegativeOrNull(double x) { return IsNegative(x) || IsNull(x); }
bool IsNull(double x) { return std::fabs(x) < g_tolerances.epsilonCoincidence; }
bool IsPositive(double x) { return x > g_tolerances.minimalEpsilon; }
bool IsPositiveOrNull(double x) { return IsPositive(x) || IsNull(x); }

// With the defaults, a = 1000 and b = 0.0005 give 500 < 1000, true; b = 0.002 gives 2000, false.
bool IsSmallWith(const double& a, const double& b) {
  const double absA = std::fabs(a);
  const double absB = std::fabs(b);
  return absB < absA && absB / g_tolerances.epsilonCoincidence < absA;
}
