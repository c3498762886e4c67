// One laser line of a SNY file: a profile of plane points (x, y) with its
// pose and the file's extra values. A stripe read from a file holds only its
// block's offset and reads its points (each time: they are not kept) and its
// pose (once) when needed; a stripe made for writing carries its own.
//
// Its 3D points are the plane points (x, y, 0) through the pose and then the
// file's reference frame, as plain CQV_Point.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CQV_SNYFile.h"
#include "CQV_Stripe.h"

class CQV_SNYStripe : public CQV_Stripe {
 public:
  using PlanePoint = CQV_SNYFile::PlanePoint;

  // A stripe of a file's block 61 at chunkOffset (its head), index-th of
  // the file, with pointCount points.
  CQV_SNYStripe(CQV_SNYFile* file, std::int64_t chunkOffset, int index, int pointCount);
  // The writer's stripe: its pose, its plane points and extra values
  // (copied; the file writes as many as its extra-value count, zeros for
  // those missing).
  CQV_SNYStripe(CQV_SNYFile* file, const CQV_Matrix& pose, std::span<const PlanePoint> points,
                std::span<const float> extraValues = {});
  ~CQV_SNYStripe() override;

  // The 3D points; none without any. The point count becomes their number.
  std::unique_ptr<CQV_ListPoint> GetListPoint() override;
  // The same points as floats in a buffer shared by the SNY stripes of this
  // thread (valid until the next call); the number of points.
  int GetPointsFloat(const float*& out) override;
  void SetMatrix(const double elements[16]) override;
  // The pose, read from the block the first time.
  void GetMatrix(CQV_Matrix& out) override;
  // Six values kept as floats; none clears them.
  void SetExtraValues(const double values[6]) override;
  // The count is the block's or the own points': nothing to reset.
  void ResetPointCount() override;

  bool HasOwnPoints() const { return m_hasPoints; }
  const std::vector<PlanePoint>& GetOwnPoints() const { return m_points; }
  const std::vector<float>& GetExtraValues() const { return m_extraValues; }

 private:
  CQV_SNYFile* SNYFile() const;
  // The plane points: the own ones, else read from the block (the progress
  // sink told first); the point count restarts at 0.
  std::span<const PlanePoint> PlanePoints();
  // The pose, then the file's reference frame when it has one.
  CQV_Matrix Placement();

  std::unique_ptr<CQV_Matrix> m_pose;
  std::vector<PlanePoint> m_points;
  bool m_hasPoints = false;
  std::vector<float> m_extraValues;
};
