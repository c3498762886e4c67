// CQV_Fusion::Fuse: one profile from both cameras' image points.
#include <algorithm>
#include <cmath>
#include <new>

#include "CQV_File.h"
#include "CQV_ListLC.h"
#include "CQV_Matrix.h"
#include "CameraPointBlock.h"
#include "FusionInternals.h"

using namespace fusion;

std::unique_ptr<CQV_ListPoint> CQV_Fusion::Fuse(const CQV_ListLC* camera1, const CQV_ListLC* camera2,
                                                bool laserPlane, const CQV_Matrix* pose, int* quality) {
  if (quality) *quality = 255;
  if (!laserPlane && !pose) return nullptr;
  // Without a file there is no working array; an unknown model has no source
  // and no gap limit to fuse with.
  if (!m_file || !m_setUp || m_model == modelUnknown) return nullptr;
  if (m_stripeCount++ == 0) {
    m_gapCount = 0;
    m_gapSum = 0.0;
  }
  if (!ReserveEntries(camera1, camera2)) return nullptr;
  FillEntries(camera1, 0);
  FillEntries(camera2, 1);
  RejectParasites(0);
  RejectParasites(1);
  // By angle, entries of equal angle in the order they were filled (a
  // stable sort without its scratch buffer).
  std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
    return a.angle < b.angle || (a.angle == b.angle && a.order < b.order);
  });
  FuseRuns();
  if (quality && m_gapCount > 0) *quality = Quality();
  return Output(laserPlane, pose);
}

// The working array grows to what the profiles can fill (at most
// kMaxEntries) and keeps its room for the next fusions; emptied.
bool CQV_Fusion::ReserveEntries(const CQV_ListLC* camera1, const CQV_ListLC* camera2) {
  static_assert(sizeof(Entry) == 64, "the working array holds entries of 64 bytes");
  m_entries.clear();
  const auto count = [](const CQV_ListLC* points) { return points ? static_cast<std::size_t>(points->GetSize()) : 0; };
  try {
    m_entries.reserve(std::min<std::size_t>(kMaxEntries, count(camera1) + count(camera2)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The camera's points inside its box, walked backwards when the camera is
// reversed, while the working array has room.
void CQV_Fusion::FillEntries(const CQV_ListLC* points, int camera) {
  if (!points) return;
  const ImageBox& box = m_box[static_cast<std::size_t>(camera)];
  const int n = points->GetSize();
  for (int k = 0; k < n && m_entries.size() < static_cast<std::size_t>(kMaxEntries); ++k) {
    const _S_point_lc& point = points->GetAt(m_reverse[static_cast<std::size_t>(camera)] ? n - 1 - k : k);
    // Written so that a NaN row or column fails the test.
    if (!(point.l >= box.firstRow && point.l <= box.lastRow && point.c >= box.firstColumn &&
          point.c <= box.lastColumn))
      continue;
    Entry entry;
    entry.row = point.l;
    entry.column = point.c;
    if (!ImageToPlane(camera, point.l, point.c, entry.plane)) continue;
    entry.camera = static_cast<std::uint8_t>(camera);
    entry.radius = Distance(entry.plane, m_origin);
    entry.angle = WrapAngle(PolarAngle(entry.plane, m_origin) - m_angleOffset);
    entry.fused = entry.plane;
    entry.valid = true;
    entry.order = static_cast<std::uint16_t>(m_entries.size());
    m_entries.push_back(entry);
  }
}

// A point whose neighbours (of its camera, in array order) both lie on the
// side it came from, within the parasite angle, is a spike.
void CQV_Fusion::RejectParasites(int camera) {
  std::vector<Entry*> own;
  own.reserve(m_entries.size());
  for (Entry& entry : m_entries)
    if (entry.camera == camera) own.push_back(&entry);
  std::vector<bool> spike(own.size(), false);
  for (std::size_t i = 1; i + 1 < own.size(); ++i) {
    const FusionPoint a = own[i]->plane - own[i - 1]->plane;
    const FusionPoint b = own[i + 1]->plane - own[i]->plane;
    const double lengths = Length(a) * Length(b);
    if (lengths > 0.0 && -Dot(a, b) / lengths > m_parasiteCos) spike[i] = true;
  }
  for (std::size_t i = 0; i < own.size(); ++i)
    if (spike[i]) own[i]->valid = false;
}

bool CQV_Fusion::CellOf(double radius, double angle, int& i, int& j) const {
  if (m_map.empty()) return false;
  const double fi = (radius - m_rMin) / m_radiusStep;
  const double fj = (angle - m_tMin) / m_angleStep;
  // NaN fails both tests; the upper edge belongs to the last patch.
  if (!(fi >= 0.0 && fi <= m_mapU - 1) || !(fj >= 0.0 && fj <= m_mapV - 1)) return false;
  i = std::min(static_cast<int>(fi), m_mapU - 2);
  j = std::min(static_cast<int>(fj), m_mapV - 2);
  return true;
}

// Every valid entry, run by run: the valid entries of one camera that follow
// each other share their partners, the entries just before and after the
// run (a search from each entry would walk its run again).
void CQV_Fusion::FuseRuns() {
  const std::size_t n = m_entries.size();
  for (std::size_t first = 0; first < n;) {
    if (!m_entries[first].valid) {
      ++first;
      continue;
    }
    const std::uint8_t camera = m_entries[first].camera;
    std::size_t end = first + 1;
    while (end < n && m_entries[end].valid && m_entries[end].camera == camera) ++end;
    const Entry* before = first > 0 ? &m_entries[first - 1] : nullptr;
    const Entry* after = end < n ? &m_entries[end] : nullptr;
    const bool partners = before && after && Partners(*before, *after, camera);
    for (std::size_t k = first; k < end; ++k) FuseEntry(m_entries[k], partners ? before : nullptr, after);
    first = end;
  }
}

// The entries around a run of one camera are its partners when both are
// valid entries of the other camera, at most the neighbour angle limit apart.
bool CQV_Fusion::Partners(const Entry& before, const Entry& after, std::uint8_t camera) const {
  if (!before.valid || !after.valid || before.camera == camera || after.camera == camera) return false;
  return after.angle - before.angle <= m_neighbourLimit;
}

// The entry with its partners (before null: none).
void CQV_Fusion::FuseEntry(Entry& entry, const Entry* before, const Entry* after) {
  int i = 0;
  int j = 0;
  // A point outside the map is fused like one of an empty cell; the map is
  // neither read nor changed for it.
  const bool inMap = CellOf(entry.radius, entry.angle, i, j);
  const double learned = inMap ? InterpolateMap(i, j, entry.radius, entry.angle) : 0.0;
  const bool emptyCell = !inMap || m_map[static_cast<std::size_t>(i + j * m_mapU)].weight == 0.0;
  double gap = 0.0;
  if (before && MeasureGap(entry, *before, *after, gap)) {
    if ((emptyCell && std::fabs(gap - learned) < m_gapLimit) || std::fabs(gap) <= m_gapLimit) {
      CorrectPoint(entry, gap);
      if (inMap) UpdateMap(i, j, entry.radius, entry.angle, gap - learned);
      ++m_gapCount;
      m_gapSum += gap;
    }
    return;
  }
  if (!emptyCell) {
    CorrectPoint(entry, learned);
  } else if (!m_settings.cleanMode) {
    entry.corrected = true;
  }
}

// The signed distance from the entry to the line through the partners,
// along the ray from the origin through the entry (away from the origin
// positive; negated for camera 2). False when the ray misses the line.
bool CQV_Fusion::MeasureGap(const Entry& entry, const Entry& first, const Entry& second, double& gap) const {
  const FusionPoint direction = entry.plane - m_origin;
  const FusionPoint along = second.plane - first.plane;
  const double denominator = Cross(direction, along);
  if (denominator == 0.0) return false;
  // origin + t direction lies on the line: t = cross(first - origin, along) / cross(direction, along).
  const double t = Cross(first.plane - m_origin, along) / denominator;
  const double measured = (t - 1.0) * entry.radius;
  if (!std::isfinite(measured)) return false;
  gap = entry.camera == 0 ? measured : -measured;
  return true;
}

void CQV_Fusion::CorrectPoint(Entry& entry, double gap) const {
  const double radius = entry.camera == 0 ? entry.radius + gap / 2.0 : entry.radius - gap / 2.0;
  const double angle = entry.angle + m_angleOffset;
  entry.fused = {m_origin.u + radius * std::cos(angle), m_origin.v + radius * std::sin(angle)};
  entry.corrected = true;
}

// The mean gap scaled to the gap limit, halves up, as a byte.
int CQV_Fusion::Quality() const {
  const double scaled = std::fabs(m_gapSum / static_cast<double>(m_gapCount)) * 255.0 / m_gapLimit;
  return static_cast<int>(std::min(255.0, std::floor(scaled + 0.5)));
}

std::unique_ptr<CQV_ListPoint> CQV_Fusion::Output(bool laserPlane, const CQV_Matrix* pose) const {
  const Coefficients& first = m_coefficients[0];
  const CQV_Reference* reference = laserPlane ? nullptr : m_file->GetReference();
  const std::size_t step = static_cast<std::size_t>(std::max(m_settings.decimation, 1));
  const auto output = [&](std::size_t k) { return m_entries[k].valid && m_entries[k].corrected; };
  std::size_t count = 0;
  for (std::size_t k = 0; k < m_entries.size(); k += step) count += output(k) ? 1 : 0;
  auto points = std::make_unique<CameraPointBlock>();
  points->Reserve(count);
  for (std::size_t k = 0; k < m_entries.size(); k += step) {
    if (!output(k)) continue;
    const Entry& entry = m_entries[k];
    CQV_Point point(entry.fused.u + first[8], entry.fused.v + first[9], 0.0);
    if (!laserPlane) {
      point.Transform(*pose);
      if (reference) point.Transform(*reference);
    }
    points->Add(point, static_cast<std::uint8_t>(entry.camera + 1));
  }
  return CameraPointBlock::ToList(std::move(points));
}
