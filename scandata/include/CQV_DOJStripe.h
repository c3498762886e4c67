// One stripe of a DOJ file: R consecutive raw records (one per camera) from
// its first record's offset, its identifier. Its records are decoded by the
// file, which keeps those of the last stripe read; a record that cannot be
// read yields nothing.
//
// Laser-plane points (BuildListPoint), by the display record:
//   - SmoothCamera k (1 or 2): the plane points of record k - 1 (none when
//     the stripe has fewer records), flagged with the record's camera byte;
//   - SmoothCamera 0, SmoothDegree or SmoothNeighbour 0, two records or more:
//     the fusion of the line samples of records 0 and 1;
//   - otherwise SmoothCamera 0: the 500-bin profile of all R records along
//     the file's profile axis, smoothed by local least-squares fits (its
//     parabolas solved with pivots of at least 1e-6); with the display's
//     first value set every bin of the field gives a point, the empty ones
//     (x = y = the second value as an unsigned number, flag 3);
//   - any other SmoothCamera: none.
// 3D points (GetListPoint): SmoothCamera k, the space points of record
// k - 1 (its own pose); otherwise the plane points through the pose of the
// first record. No reference frame applies.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CQV_BufferAcq.h"
#include "CQV_Stripe.h"

class CQV_DOJFile;
class CameraPointBlock;

class CQV_DOJStripe : public CQV_Stripe {
 public:
  // The pivot limit of the parabola fits of the profile.
  static constexpr double kPivotLimit = 1e-6;

  // The stripe whose first record lies at firstRecord; index: its number.
  CQV_DOJStripe(CQV_DOJFile* file, std::int64_t firstRecord, int index);
  ~CQV_DOJStripe() override;

  // The line samples of camera k (record k - 1); none for a camera the
  // stripe has no record of, or a line without points.
  std::unique_ptr<CQV_ListLC> GetListLC(int camera) override;
  std::unique_ptr<CQV_ListPoint> BuildListPoint() override;
  // A new list into which every camera point of the given one is moved
  // (its slot left empty) after being moved by the pose (the first
  // record's), flags kept; another point is copied as one of flag 0. The
  // point count grows by one per point. No reference frame.
  std::unique_ptr<CQV_ListPoint> TransformCameraPoints(CQV_ListPoint& points) override;
  // The 3D points as above; the progress sink is told afterwards.
  std::unique_ptr<CQV_ListPoint> GetListPoint() override;
  // The arm pose of the first record; the identity when it cannot be read.
  void GetMatrix(CQV_Matrix& out) override;
  // Whether a record has line samples.
  bool HasData() override;

  // Sets the file's grid from this stripe's records: the profile axis, the
  // direction, the bins over the field of view of every record, and the
  // fusion from the homographies of the first two records. Nothing is set
  // when the records cannot be read.
  void SetupGrid();

 private:
  CQV_DOJFile& DOJFile() const;
  // All R records (decoded by the file, which keeps those of the last
  // stripe read); none when they cannot all be read.
  std::span<const CQV_BufferAcq> Records() const;
  // Record k (0-based) of the stripe; null beyond the stripe's records or
  // when it cannot be read.
  const CQV_BufferAcq* Record(int k) const;
  std::unique_ptr<CQV_ListPoint> FusedPoints();
  // A list of the block's camera points moved by the pose; the point count
  // grows by their number.
  std::unique_ptr<CQV_ListPoint> MovedByPose(const CameraPointBlock& block);
  std::unique_ptr<CQV_ListPoint> ProfilePoints();
};
