/*
 * Gives the line item its own point list, so counts, copies and the float array for drawing all
 * come from m_points rather than from a bound stripe. The float array lives in one buffer shared
 * by every item, so a pointer from GetPointArray is overwritten by the next item's call.
 * AppendToFile writes the shown copies under the pose m_matrix times the caller's matrix.
 */
#include "CQV_StripeXYZGI.h"

#include <vector>

#include "CQV_ZEBFile.h"

namespace {

// The float triples of the last item asked, shared by every item of the
// process (GUI thread only); grows to the count needed plus 50.
std::vector<float>& SharedPointBuffer() {
  static std::vector<float> buffer;
  return buffer;
}

}  // namespace

CQV_StripeXYZGI::CQV_StripeXYZGI() = default;

CQV_StripeXYZGI::~CQV_StripeXYZGI() = default;

int CQV_StripeXYZGI::GetPointCount() { return m_points.GetSize(); }

const CQV_ListPoint* CQV_StripeXYZGI::GetOwnPoints() { return &m_points; }

int CQV_StripeXYZGI::GetPointArray(const float*& out) {
  const int count = m_points.GetSize();
  std::vector<float>& buffer = SharedPointBuffer();
  // The buffer grows only when too small, with room for 50 more points: 100 points in an empty
  // buffer make it 450 floats. It never shrinks.
  if (buffer.size() < 3 * static_cast<std::size_t>(count)) buffer.resize(3 * (static_cast<std::size_t>(count) + 50));
  for (int i = 0; i < count; ++i) {
    float* xyz = &buffer[3 * static_cast<std::size_t>(i)];
    if (const CQV_Point* point = m_points.GetAt(i)) {
      point->GetFloats(xyz);
    } else {
      // A null entry is placed at the origin, so indices stay aligned with m_points.
      xyz[0] = xyz[1] = xyz[2] = 0.0f;
    }
  }
  out = buffer.data();
  return count;
}

std::unique_ptr<CQV_ListPoint> CQV_StripeXYZGI::GetShownPoints() { return GetShownPointCopies(); }

std::unique_ptr<CQV_ListPoint> CQV_StripeXYZGI::GetShownPointCopies() {
  return CopyPoints([this](int i) { return IsPointShown(i); });
}

std::unique_ptr<CQV_ListPoint> CQV_StripeXYZGI::GetListPoint() {
  return CopyPoints([](int) { return true; });
}

bool CQV_StripeXYZGI::AppendToFile(CQV_ZEBFile& target, const CQV_Matrix& matrix,
                                   std::unique_ptr<CQV_BoundingBox>& box, int& points, int& lines) {
  std::unique_ptr<CQV_ListPoint> shown = GetShownPointCopies();
  if (!shown) return true;
  if (!target.WriteStripeChunk(*shown, m_matrix * matrix)) return false;
  for (int i = 0; i < shown->GetSize(); ++i) {
    const CQV_Point& point = (*shown)[i];
    if (box) {
      box->Extend(point);
    } else {
      box = std::make_unique<CQV_BoundingBox>(point, point);
    }
  }
  points += shown->GetSize();
  lines += 1;
  return true;
}
