// CQV_HOVStripe: the 3D points through the file's calibration, their
// floats, and the stripe's box.
#include <algorithm>

#include "CQV_Fusion.h"
#include "HOVStripeInternals.h"

using hovstripe::Homography;

// Grid calibration maps camera 0's image points through the file's calibration into laser
// coordinates. A result exactly at the origin is dropped, and every kept point carries flag 1. The
// caller must have checked that the stripe has a file.
bool CQV_HOVStripe::AddGridPoints(PointSink& sink) {
  const CQV_CalibQD& calibration = HOVFile()->GetCalibration();
  return VisitImagePoints(0, sink.Reserve(), [&](float row, float column) {
    const CQV_Point laser = calibration.CameraToLaser(row, column);
    if (laser.x != 0.0 || laser.y != 0.0 || laser.z != 0.0) sink.Add(laser.x, laser.y, laser.z, 1);
  });
}

// The camera is 1-based and becomes the point's flag. A homography that fails to load fails the
// whole call, while single points that ToPlane rejects are skipped. Kept points lie at z = 0.
bool CQV_HOVStripe::AddCameraPoints(int camera, PointSink& sink) {
  Homography homography;
  if (!homography.Load(*HOVFile(), camera)) return false;
  return VisitImagePoints(camera - 1, sink.Reserve(), [&](float row, float column) {
    double u = 0.0;
    double v = 0.0;
    if (homography.ToPlane(row, column, u, v)) sink.Add(u, v, 0.0, static_cast<std::uint8_t>(camera));
  });
}

// The fused profile; outside the laser plane its quality is recorded.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::FusedPoints(bool laserPlane, const CQV_Matrix& pose) {
  const std::unique_ptr<CQV_ListLC> first = GetListLC(1);
  const std::unique_ptr<CQV_ListLC> second = GetListLC(2);
  int quality = 255;
  std::unique_ptr<CQV_ListPoint> fused =
      HOVFile()->GetFusion().Fuse(first.get(), second.get(), laserPlane, &pose, &quality);
  if (!laserPlane && quality != 255) HOVFile()->UpdateCalibrationStatistics(quality);
  return fused;
}

// The path is chosen in order: grid calibration, then a single camera (SmoothCamera 1 or 2), then
// the smoothed profile (SmoothCamera 0 with nonzero SmoothNeighbour and SmoothDegree), else
// fusion. For example SmoothCamera 0 with neighbour 3 and degree 2 takes the profile, while
// neighbour 0 or SmoothCamera 3 fuses. In the laser plane the sink gets neither pose nor
// reference.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::Convert(bool laserPlane) {
  CQV_HOVFile* file = HOVFile();
  if (!file) return nullptr;
  auto points = std::make_unique<CameraPointBlock>();
  PointSink sink{*points, laserPlane, CQV_Matrix(), laserPlane ? nullptr : file->GetReference()};
  // The pose must be in the sink before any point reaches it.
  if (!laserPlane) GetMatrix(sink.pose);
  const _S_drawing_parameters& display = file->GetDrawingParameters();
  bool converted = false;
  if (file->IsGridCalibration()) {
    converted = AddGridPoints(sink);
  } else if (display.SmoothCamera == 1 || display.SmoothCamera == 2) {
    converted = AddCameraPoints(display.SmoothCamera, sink);
  } else if (display.SmoothCamera == 0 && display.SmoothNeighbour != 0 && display.SmoothDegree != 0) {
    converted = AddProfilePoints(sink);
  } else {
    // Fusion builds its own list and never uses the sink or the point block.
    return FusedPoints(laserPlane, sink.pose);
  }
  // A failed conversion throws away any points already added.
  if (!converted) return nullptr;
  return CameraPointBlock::ToList(std::move(points));
}

// Points placed by the stripe's pose and the file's reference.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::GetListPoint() { return Convert(false); }

// The flag is ignored, so this gives the same list as GetListPoint.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::ReadListLC(bool) { return Convert(false); }

// Points left in the laser plane, with no pose or reference.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::BuildListPoint() { return Convert(true); }

// Sends existing points through the stripe's pose and reference again, keeping each point's flag.
// An empty list gives null.
std::unique_ptr<CQV_ListPoint> CQV_HOVStripe::TransformCameraPoints(CQV_ListPoint& points) {
  if (points.IsEmpty()) return nullptr;
  auto moved = std::make_unique<CameraPointBlock>();
  moved->Reserve(static_cast<std::size_t>(points.GetSize()));
  PointSink sink{*moved, false, CQV_Matrix(), m_file ? m_file->GetReference() : nullptr};
  GetMatrix(sink.pose);
  camerapoints::ForEach(points, [&](const CQV_Point& point, std::uint8_t flag) {
    sink.Add(point.x, point.y, point.z, flag);
  });
  return std::make_unique<CQV_ListPoint>(std::move(moved));
}

int CQV_HOVStripe::GetPointsFloat(const float*& out) {
  // Shared by the HOV stripes of this thread; valid until the next call.
  thread_local std::vector<float> buffer;
  out = nullptr;
  const std::unique_ptr<CQV_ListPoint> points = GetListPoint();
  if (!points) return 0;
  const std::size_t n = static_cast<std::size_t>(points->GetSize());
  // The buffer grows with room for 50 spare points: 100 points on a smaller buffer resize it to 3
  // × 150 = 450 floats, so slightly larger later stripes reuse it.
  if (buffer.size() < 3 * n) buffer.resize(3 * (n + 50));
  float* at = buffer.data();
  camerapoints::ForEach(*points, [&](const CQV_Point& point, std::uint8_t) {
    point.GetFloats(at);
    at += 3;
  });
  out = buffer.data();
  return static_cast<int>(n);
}

// The box is estimated from seven points, not all of them: the first, the last and those at
// k·(n/7) for k = 1..5. For n = 14 that is indices 0, 13, 2, 4, 6, 8, 10. When n is below 7, m is
// 0 and the samples repeat point 0. A null result is not cached, so it is tried again on the next
// call.
const CQV_BoundingBox* CQV_HOVStripe::GetBoundingBox() {
  if (m_boundingBox) return m_boundingBox.get();
  const std::unique_ptr<CQV_ListPoint> points = GetListPoint();
  if (points) {
    const int n = points->GetSize();
    const CQV_Point first = camerapoints::At(*points, 0);
    auto box = std::make_unique<CQV_BoundingBox>(first, first);
    box->Extend(camerapoints::At(*points, n - 1));
    const int m = n / 7;
    for (int k = 1; k <= 5; ++k) box->Extend(camerapoints::At(*points, k * m));
    m_boundingBox = std::move(box);
  } else {
    m_boundingBox = FieldBox();
  }
  return m_boundingBox.get();
}

// With no points the box comes from the field of view: the calibration's four corners under grid
// calibration, else the corners of each camera's image window mapped through its homography. The
// corners then go through the same pose and reference as real points. Gives null when no corner
// could be mapped.
std::unique_ptr<CQV_BoundingBox> CQV_HOVStripe::FieldBox() {
  CQV_HOVFile* file = HOVFile();
  if (!file) return nullptr;
  std::vector<CQV_Point> corners;
  if (file->IsGridCalibration()) {
    CQV_Point field[4];
    file->GetCalibration().GetCorners(field);
    corners.assign(field, field + 4);
  } else {
    const int selection = file->GetDrawingParameters().SmoothCamera;
    for (int camera = 1; camera <= 2; ++camera) {
      Homography homography;
      // Selection 1 or 2 keeps only that camera; any other value keeps both.
      if ((selection == 1 || selection == 2) && selection != camera) continue;
      if (!homography.Load(*file, camera)) continue;
      // Windows not yet set are computed first; ComputeImageBounds takes the 0-based camera index.
      if (!m_windowSet[static_cast<std::size_t>(camera - 1)]) ComputeImageBounds(camera - 1);
      const ImageBounds& w = m_windows[static_cast<std::size_t>(camera - 1)];
      for (float row : {w.firstRow, w.lastRow}) {
        for (float column : {w.firstColumn, w.lastColumn}) {
          double u = 0.0;
          double v = 0.0;
          if (homography.ToPlane(row, column, u, v)) corners.emplace_back(u, v, 0.0);
        }
      }
    }
  }
  if (corners.empty()) return nullptr;
  CameraPointBlock moved;
  PointSink sink{moved, false, CQV_Matrix(), file->GetReference()};
  GetMatrix(sink.pose);
  for (const CQV_Point& corner : corners) sink.Add(corner.x, corner.y, corner.z, 0);
  std::unique_ptr<CQV_BoundingBox> box;
  for (const CameraPointBlock::Record& r : moved.Records()) {
    const CQV_Point corner(r.x, r.y, r.z);
    if (box) {
      box->Extend(corner);
    } else {
      box = std::make_unique<CQV_BoundingBox>(corner, corner);
    }
  }
  return box;
}
