/*
 * Base stripe of a scan file: it keeps the owning file, an id, a point count and an index, and its
 * point readers here return null, empty or false, so a stripe class with its own readers supplies
 * the data. The bounding box is built once from GetListPoint and cached. GetPlane combines that
 * box with the pose from GetMatrix. Two numeric helpers solve a dense linear system and fit a
 * straight line from running sums.
 */
#include "CQV_Stripe.h"

#include <algorithm>
#include <cmath>

#include "CQV_File.h"
#include "CameraPointBlock.h"

CQV_Stripe::CQV_Stripe(CQV_File* file, std::int64_t id, int pointCount, int index)
    : m_id(id), m_file(file), m_pointCount(pointCount), m_index(index) {}

CQV_Stripe::~CQV_Stripe() = default;

std::unique_ptr<CQV_ListLC> CQV_Stripe::GetListLC(int) { return nullptr; }

std::unique_ptr<CQV_ListPoint> CQV_Stripe::BuildListPoint() { return nullptr; }

std::unique_ptr<CQV_ListPoint> CQV_Stripe::TransformCameraPoints(CQV_ListPoint&) { return nullptr; }

std::unique_ptr<CQV_ListPoint> CQV_Stripe::GetListPoint() { return nullptr; }

std::unique_ptr<CQV_ListPoint> CQV_Stripe::ReadListLC(bool) { return nullptr; }

std::unique_ptr<std::vector<const std::uint8_t*>> CQV_Stripe::GetFlaggedListPoint() { return nullptr; }

int CQV_Stripe::GetPointsFloat(const float*& out) {
  out = nullptr;
  return 0;
}

bool CQV_Stripe::LoadPoints(const CQV_ListPoint*) { return false; }

// Cached after the first success; a null or empty list caches nothing, so the next call reads
// again. The point count is zeroed before the list is read.
const CQV_BoundingBox* CQV_Stripe::GetBoundingBox() {
  if (m_boundingBox) return m_boundingBox.get();
  ResetPointCount();
  const std::unique_ptr<CQV_ListPoint> points = GetListPoint();
  if (!points || points->IsEmpty()) return nullptr;
  const CQV_Point first = camerapoints::At(*points, 0);
  auto box = std::make_unique<CQV_BoundingBox>(first, first);
  for (int i = 1; i < points->GetSize(); ++i) box->Extend(camerapoints::At(*points, i));
  m_boundingBox = std::move(box);
  return m_boundingBox.get();
}

void CQV_Stripe::SetMatrix(const double*) {}

void CQV_Stripe::SetExtraValues(const double*) {}

std::unique_ptr<CQV_Plane> CQV_Stripe::GetPlane() {
  const CQV_BoundingBox* box = GetBoundingBox();
  if (!box) return nullptr;
  CQV_Matrix pose;
  GetMatrix(pose);
  const CQV_Point origin = pose.GetTranslation();
  // A corner on the pose's origin leaves the three points without a plane.
  if (box->m_min == origin || box->m_max == origin) return nullptr;
  // The plane passes through the two box corners and the pose translation.
  return std::make_unique<CQV_Plane>(box->m_min, box->m_max, origin);
}

void CQV_Stripe::GetMatrix(CQV_Matrix& out) { out.SetIdentity(); }

bool CQV_Stripe::HasData() { return true; }

CQV_Stripe::ImageBounds CQV_Stripe::GetImageBounds(int) { return {}; }

// Gaussian elimination with partial pivoting on the n×n row-major A; A and b are overwritten and x
// receives the solution. It fails when the largest pivot left in a column is below minPivot, and
// the negated test also refuses a NaN pivot.
bool CQV_Stripe::SolveLinearSystem(int n, double* A, double* b, double* x, double minPivot) {
  const auto at = [A, n](int row, int column) -> double& { return A[row * n + column]; };
  for (int i = 0; i < n; ++i) {
    int pivotRow = i;
    for (int j = i + 1; j < n; ++j)
      if (std::fabs(at(j, i)) > std::fabs(at(pivotRow, i))) pivotRow = j;
    if (!(std::fabs(at(pivotRow, i)) >= minPivot)) return false;
    if (pivotRow != i) {
      for (int c = 0; c < n; ++c) std::swap(at(i, c), at(pivotRow, c));
      std::swap(b[i], b[pivotRow]);
    }
    for (int j = i + 1; j < n; ++j) {
      const double factor = at(j, i) / at(i, i);
      // A zero factor leaves row j as it is, so the row update is skipped.
      if (factor == 0.0) continue;
      for (int c = i; c < n; ++c) at(j, c) -= factor * at(i, c);
      // Set to exactly zero instead of keeping rounding residue below the diagonal.
      at(j, i) = 0.0;
      b[j] -= factor * b[i];
    }
  }
  // Back substitution over the upper-triangular system left by the elimination.
  for (int i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (int c = i + 1; c < n; ++c) sum -= at(i, c) * x[c];
    x[i] = sum / at(i, i);
  }
  return true;
}

// Least-squares line y = a + b·x from the sums {n, Σx, Σy, Σx², Σxy}. Example: points (0,1) and
// (1,3) give sums {2,1,4,1,3}, so d = 1, a = 1 and b = 2. d is zero when n is zero or all x are
// equal.
bool CQV_Stripe::FitLine(const double sums[5], double& a, double& b) {
  const double n = sums[0], sx = sums[1], sy = sums[2], sxx = sums[3], sxy = sums[4];
  const double d = n * sxx - sx * sx;
  if (d == 0.0) return false;
  const double intercept = (sy * sxx - sxy * sx) / d;
  const double slope = (n * sxy - sx * sy) / d;
  if (!std::isfinite(intercept) || !std::isfinite(slope)) return false;
  a = intercept;
  b = slope;
  return true;
}

void CQV_Stripe::SetId(std::int64_t id) { m_id = id; }

void CQV_Stripe::ResetPointCount() { m_pointCount = 0; }

// m_file must be set; the returned reference is into the file's own color.
std::uint32_t& CQV_Stripe::GetFileColorRef() { return m_file->GetColorRef(); }

int CQV_Stripe::GetFileAttribute1() { return m_file->GetAttribute1Ref(); }

int& CQV_Stripe::GetIndexRef() { return m_index; }
