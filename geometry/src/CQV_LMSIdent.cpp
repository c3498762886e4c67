// CQV_LMSIdent: construction, iteration limit and the small linear solver.
// The solvers live in CQV_LMSIdentRefine.cpp (mounting refinement),
// CQV_LMSIdentTraces.cpp (traces, circles, cleaning) and
// CQV_LMSIdentInitial.cpp (initial solution).
#include "CQV_LMSIdent.h"

#include <cmath>
#include <utility>
#include <vector>

#include "IdentMath.h"
#include "IdentTuning.h"

CQV_LMSIdent::CQV_LMSIdent() = default;

CQV_LMSIdent::~CQV_LMSIdent() = default;

int CQV_LMSIdent::IterationLimit() const { return ident_detail::IterationLimit(IdentTuningValues().NMAXITERA); }

void CQV_LMSIdent::SolveLinearSystem(const double* const* matrix, const double* rhs, double* solution, int n) {
  if (n <= 0) return;
  const std::size_t size = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < size; ++k) solution[k] = 0.0;

  // Augmented copy: n rows of n + 1 values.
  std::vector<std::vector<double>> a(size, std::vector<double>(size + 1));
  for (std::size_t r = 0; r < size; ++r) {
    for (std::size_t c = 0; c < size; ++c) a[r][c] = matrix[r][c];
    a[r][size] = rhs[r];
  }

  // Forward elimination without division: row l := pivot·row l − f·row i.
  std::size_t i = 0;
  for (std::size_t j = 0; j < size && i + 1 < size; ++j) {
    std::size_t pivotRow = i;
    while (pivotRow < size && a[pivotRow][j] == 0.0) ++pivotRow;
    if (pivotRow == size) continue;  // no pivot in this column: skipped
    if (pivotRow != i) {
      for (std::size_t c = j; c <= size; ++c) std::swap(a[pivotRow][c], a[i][c]);
    }
    const double pivot = a[i][j];
    for (std::size_t l = i + 1; l < size; ++l) {
      const double f = a[l][j];
      for (std::size_t c = j; c <= size; ++c) a[l][c] = pivot * a[l][c] - f * a[i][c];
    }
    ++i;
  }

  // Back substitution from the last row; each row determines the unknown of
  // its first element that is not negligible.
  for (std::size_t row = size; row-- > 0;) {
    std::size_t k = 0;
    while (k < size && std::fabs(a[row][k]) < 1e-100) ++k;
    if (k == size) continue;
    double sum = a[row][size];
    for (std::size_t m = k + 1; m < size; ++m) sum -= a[row][m] * solution[m];
    solution[k] = sum / a[row][k];
  }
}
