// CQV_DOJStripe: its records, image and 3D points, pose, and the set-up of
// the file's grid.
#include "CQV_DOJStripe.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "CQV_DOJFile.h"
#include "CameraPointBlock.h"

// firstRecord becomes the stripe's id (m_id), which every record lookup passes to the file as the
// byte offset of the stripe's first record.
CQV_DOJStripe::CQV_DOJStripe(CQV_DOJFile* file, std::int64_t firstRecord, int index)
    : CQV_Stripe(file, firstRecord, 0, index) {}

CQV_DOJStripe::~CQV_DOJStripe() = default;

// m_file was given to the constructor as a CQV_DOJFile, which makes the downcast valid.
CQV_DOJFile& CQV_DOJStripe::DOJFile() const { return static_cast<CQV_DOJFile&>(*m_file); }

// Either the full stripe of records or an empty span.
std::span<const CQV_BufferAcq> CQV_DOJStripe::Records() const { return DOJFile().StripeRecords(m_id); }

const CQV_BufferAcq* CQV_DOJStripe::Record(int k) const { return DOJFile().StripeRecord(m_id, k); }

// Cameras are numbered from 1 and record k-1 belongs to camera k; a missing record gives null.
std::unique_ptr<CQV_ListLC> CQV_DOJStripe::GetListLC(int camera) {
  const CQV_BufferAcq* record = Record(camera - 1);
  return record ? record->GetLineSamples() : nullptr;
}

// SmoothCamera 1 or 2 takes that camera's own plane points, and 0 combines the cameras; any other
// value gives null. With 0, fusion is used when smoothing is off (degree or neighbour 0) and there
// are at least two records; otherwise the binned profile is used. For example, degree 2 with
// neighbour 5 takes ProfilePoints.
std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::BuildListPoint() {
  const _S_drawing_parameters& display = m_file->GetDrawingParameters();
  const int camera = display.SmoothCamera;
  if (camera == 1 || camera == 2) {
    const CQV_BufferAcq* record = Record(camera - 1);
    return record ? record->GetPlanePoints() : nullptr;
  }
  if (camera != 0) return nullptr;
  const bool fuse = display.SmoothDegree == 0 || display.SmoothNeighbour == 0;
  return fuse && DOJFile().GetRecordsPerStripe() >= 2 ? FusedPoints() : ProfilePoints();
}

std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::FusedPoints() {
  // Either camera's list may be null when its record is missing; both are passed to Fuse as they
  // are.
  const std::unique_ptr<CQV_ListLC> first = GetListLC(1);
  const std::unique_ptr<CQV_ListLC> second = GetListLC(2);
  return DOJFile().GetFusion().Fuse(first.get(), second.get(), true, nullptr, nullptr);
}

// Each record is moved by the pose of record 0 and keeps its flag. m_pointCount grows by the
// number added, across every call.
std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::MovedByPose(const CameraPointBlock& block) {
  CQV_Matrix pose;
  GetMatrix(pose);
  auto records = std::make_unique<CameraPointBlock>();
  records->Reserve(block.Records().size());
  for (const CameraPointBlock::Record& r : block.Records()) {
    CQV_Point point(r.x, r.y, r.z);
    point.Transform(pose);
    records->Add(point, r.flag);
  }
  m_pointCount += records->Count();
  return std::make_unique<CQV_ListPoint>(std::move(records));
}

std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::TransformCameraPoints(CQV_ListPoint& points) {
  if (points.IsEmpty()) return nullptr;
  if (const CameraPointBlock* block = CameraPointBlock::Of(points)) {
    // Camera points all: they move over as records, every slot left empty.
    std::unique_ptr<CQV_ListPoint> moved = MovedByPose(*block);
    // The source is replaced by an empty list of the same size, so its points are not used a
    // second time.
    points = CQV_ListPoint(points.GetSize(), true);
    return moved;
  }
  CQV_Matrix pose;
  GetMatrix(pose);
  auto moved = std::make_unique<CQV_ListPoint>(points.GetSize(), false);
  for (int k = 0; k < points.GetSize(); ++k) {
    const CQV_Point* point = points.GetAt(k);
    if (!point) continue;
    // A camera point moves over; another point becomes one of flag 0.
    std::unique_ptr<CQV_Point> camera;
    // Release takes the camera point out of the source slot. Any other point is copied as a camera
    // point with flag 0, and the original stays in the source.
    if (dynamic_cast<const CQV_CameraPoint*>(point)) {
      camera = points.Release(k);
    } else {
      camera = std::make_unique<CQV_CameraPoint>(*point, 0);
    }
    camera->Transform(pose);
    moved->Add(std::move(camera));
    ++m_pointCount;
  }
  return moved;
}

std::unique_ptr<CQV_ListPoint> CQV_DOJStripe::GetListPoint() {
  const int camera = m_file->GetDrawingParameters().SmoothCamera;
  std::unique_ptr<CQV_ListPoint> points;
  // Cameras 1 and 2 take the record's space points as given, with no pose applied. Otherwise plane
  // points from BuildListPoint are moved by the pose.
  if (camera == 1 || camera == 2) {
    if (const CQV_BufferAcq* record = Record(camera - 1)) points = record->GetSpacePoints();
  } else if (const std::unique_ptr<CQV_ListPoint> plane = BuildListPoint()) {
    // The plane points go afterwards: a block of them need not be emptied.
    const CameraPointBlock* block = CameraPointBlock::Of(*plane);
    points = block ? MovedByPose(*block) : TransformCameraPoints(*plane);
  }
  // The sink is told the stripe was read even when no points came out.
  m_file->NotifyStripeRead(m_id);
  return points;
}

void CQV_DOJStripe::GetMatrix(CQV_Matrix& out) {
  const CQV_BufferAcq* record = Record(0);
  // With no record 0, a default-constructed matrix is used.
  out = record ? record->GetMatrix() : CQV_Matrix();
}

// Walks the records in order and returns true at the first one that has at least one sample;
// running out of records gives false.
bool CQV_DOJStripe::HasData() {
  bool samples = false;
  for (int k = 0; !samples; ++k) {
    const CQV_BufferAcq* record = Record(k);
    if (!record) return false;
    record->ForEachSample([&](float, float) { samples = true; });
  }
  return true;
}

// The plane points of the image corners A (c 127, l 31), B (c 127, l 605),
// C (c 840, l 31), D (c 840, l 605) of every record; p the coordinate along
// the profile axis, q the other.
void CQV_DOJStripe::SetupGrid() {
  // Only a full stripe is used; a short stripe leaves the file's grid unchanged.
  const std::span<const CQV_BufferAcq> records = Records();
  if (records.empty()) return;
  CQV_DOJFile::Grid grid;
  const std::array<double, 8> first = records[0].GetHomography();
  // The profile axis p is x when coefficient 1 of record 0's homography outweighs coefficient 4;
  // for example, 0.5 against 0.1 chooses x.
  grid.axisFlag = std::fabs(first[1]) > std::fabs(first[4]);
  if (records.size() >= 2) {
    double coefficients[16];
    const std::array<double, 8> second = records[1].GetHomography();
    std::copy(first.begin(), first.end(), coefficients);
    std::copy(second.begin(), second.end(), coefficients + 8);
    // The fusion is initialised from the 8 coefficients of record 0 followed by the 8 of record 1.
    DOJFile().GetFusion().Init(8, coefficients);
  }
  const auto along = [&](const CQV_Point& point) { return grid.axisFlag ? point.x : point.y; };
  const auto across = [&](const CQV_Point& point) { return grid.axisFlag ? point.y : point.x; };
  double pMin = INFINITY;
  double pMax = -INFINITY;
  for (std::size_t r = 0; r < records.size(); ++r) {
    const std::array<double, 8> a = records[r].GetHomography();
    // ImageToPlane takes the line first and then the column, giving corners A, B, C and D in the
    // order named above.
    const CQV_Point corners[4] = {CQV_BufferAcq::ImageToPlane(a.data(), 31.0, 127.0),
                                  CQV_BufferAcq::ImageToPlane(a.data(), 605.0, 127.0),
                                  CQV_BufferAcq::ImageToPlane(a.data(), 31.0, 840.0),
                                  CQV_BufferAcq::ImageToPlane(a.data(), 605.0, 840.0)};
    if (r == 0) {
      const auto& [A, B, C, D] = corners;
      // The direction comes from record 0 alone: the pair of corners that spreads more along p
      // decides which of the across comparisons is used.
      const bool alongColumns = std::fabs(along(B) - along(A)) > std::fabs(along(D) - along(C));
      grid.directionFlag = alongColumns ? across(C) > across(A) : across(A) > across(C);
    }
    for (const CQV_Point& corner : corners) {
      // Non-finite corners are skipped so that they cannot widen or poison the range.
      if (!std::isfinite(along(corner))) continue;
      pMin = std::min(pMin, along(corner));
      pMax = std::max(pMax, along(corner));
    }
  }
  // A field without a finite corner has no bins (step 0).
  if (pMin <= pMax) {
    // Example with pMin 12.34 and pMax 100.0: the span 87.66 exceeds 75, so the step is 0.2. The
    // origin is trunc(123.4)/10 = 12.3, and the end is 12.3 + (trunc(87.7/0.2) + 1) * 0.2 = 12.3 +
    // 439 * 0.2 = 100.1.
    grid.step = pMax - pMin > 75.0 ? 0.2 : 0.1;
    grid.origin = std::trunc(pMin * 10.0) / 10.0;
    grid.end = grid.origin + (std::trunc((pMax - grid.origin) / grid.step) + 1.0) * grid.step;
  }
  // SetGrid also drops the file's kept profile, which was binned on the old grid.
  DOJFile().SetGrid(grid);
}
