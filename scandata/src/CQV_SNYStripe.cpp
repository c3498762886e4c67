/*
 * Profile stripe of a SNY file: a list of (x, y) points in the stripe's plane, a pose and extra
 * values. A stripe either owns its points, pose and values or reads them from the file at its
 * chunk offset, loading the pose once and caching it. Points are placed by the file's reference
 * times the pose, either into a point list or into a thread-local float buffer. m_pointCount is
 * cleared on every read and set from the last successful placement.
 */
#include "CQV_SNYStripe.h"

#include "CQV_Reference.h"

// File-backed stripe: points and pose are read at chunkOffset on demand.
CQV_SNYStripe::CQV_SNYStripe(CQV_SNYFile* file, std::int64_t chunkOffset, int index, int pointCount)
    : CQV_Stripe(file, chunkOffset, pointCount, index) {}

// Stripe that owns a copy of its pose, points and extra values; its -1 offset keeps it off the
// file.
CQV_SNYStripe::CQV_SNYStripe(CQV_SNYFile* file, const CQV_Matrix& pose, std::span<const PlanePoint> points,
                             std::span<const float> extraValues)
    : CQV_Stripe(file, -1, static_cast<int>(points.size()), 0),
      m_pose(std::make_unique<CQV_Matrix>(pose)),
      m_points(points.begin(), points.end()),
      m_hasPoints(true),
      m_extraValues(extraValues.begin(), extraValues.end()) {}

CQV_SNYStripe::~CQV_SNYStripe() = default;

CQV_SNYFile* CQV_SNYStripe::SNYFile() const { return static_cast<CQV_SNYFile*>(m_file); }

// The point count is cleared before every read and set again only by a successful placement.
// Points read from the file live in the file's thread-local buffer.
std::span<const CQV_SNYStripe::PlanePoint> CQV_SNYStripe::PlanePoints() {
  m_pointCount = 0;
  if (m_hasPoints) return m_points;
  if (!SNYFile()) return {};
  m_file->NotifyStripeRead(m_id);
  return SNYFile()->LoadStripePoints(m_id);
}

CQV_Matrix CQV_SNYStripe::Placement() {
  CQV_Matrix pose;
  GetMatrix(pose);
  const CQV_Reference* reference = m_file ? m_file->GetReference() : nullptr;
  // The reference, when there is one, is applied after the stripe's pose.
  return reference ? *reference * pose : pose;
}

std::unique_ptr<CQV_ListPoint> CQV_SNYStripe::GetListPoint() {
  const std::span<const PlanePoint> points = PlanePoints();
  if (points.empty()) return nullptr;
  const CQV_Matrix placement = Placement();
  auto list = std::make_unique<CQV_ListPoint>(static_cast<int>(points.size()), false);
  for (const PlanePoint& p : points) list->Add(std::make_unique<CQV_Point>(placement * CQV_Point(p.x, p.y, 0.0)));
  m_pointCount = list->GetSize();
  return list;
}

int CQV_SNYStripe::GetPointsFloat(const float*& out) {
  // Shared by the SNY stripes of this thread; valid until the next call.
  thread_local std::vector<float> buffer;
  out = nullptr;
  const std::span<const PlanePoint> points = PlanePoints();
  if (points.empty()) return 0;
  const CQV_Matrix placement = Placement();
  // As with HOV stripes the buffer grows with room for 50 spare points, and the returned pointer
  // stays valid until the next call on this thread.
  if (buffer.size() < 3 * points.size()) buffer.resize(3 * (points.size() + 50));
  for (std::size_t k = 0; k < points.size(); ++k)
    (placement * CQV_Point(points[k].x, points[k].y, 0.0)).GetFloats(buffer.data() + 3 * k);
  out = buffer.data();
  m_pointCount = static_cast<int>(points.size());
  return m_pointCount;
}

void CQV_SNYStripe::SetMatrix(const double elements[16]) {
  if (m_pose) {
    *m_pose = CQV_Matrix(elements);
  } else {
    m_pose = std::make_unique<CQV_Matrix>(elements);
  }
}

void CQV_SNYStripe::GetMatrix(CQV_Matrix& out) {
  // Loaded from the file once and cached; without a file or offset the result is identity.
  if (!m_pose && m_id >= 0 && SNYFile()) m_pose = std::make_unique<CQV_Matrix>(SNYFile()->LoadStripeMatrix(m_id));
  if (m_pose) {
    out = *m_pose;
  } else {
    out.SetIdentity();
  }
}

// A null array clears the values; otherwise six doubles are copied.
void CQV_SNYStripe::SetExtraValues(const double values[6]) {
  m_extraValues.clear();
  if (values) m_extraValues.assign(values, values + 6);
}

// Does nothing; the count changes only when points are read.
void CQV_SNYStripe::ResetPointCount() {}
