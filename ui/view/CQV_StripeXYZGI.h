// The display item that the positioning and scanning views create for every
// acquired laser line: its own copy of the line's 3D points with the line's
// pose matrix. The views fill m_matrix and m_points directly.
#pragma once

#include <memory>

#include "CQV_BoundingBox.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_StripeGI.h"

class CQV_ZEBFile;

class CQV_StripeXYZGI : public CQV_StripeGI {
 public:
  CQV_StripeXYZGI();
  ~CQV_StripeXYZGI() override;

  int GetPointCount() override;
  // Copies x, y, z of every point into the buffer shared by all items.
  int GetPointArray(const float*& out) override;
  std::unique_ptr<CQV_ListPoint> GetShownPoints() override;

  // Camera-point copies of the shown points (none when no point is shown)
  // or of all points (none when there are none).
  virtual std::unique_ptr<CQV_ListPoint> GetShownPointCopies();
  virtual std::unique_ptr<CQV_ListPoint> GetListPoint();

  // Writes the shown points as a stripe of the TAZ file being written,
  // with the pose m_matrix x matrix; extends the box (made from the first
  // point when none), adds to the point and line counts. True when there
  // is nothing to write; false when the write fails.
  bool AppendToFile(CQV_ZEBFile& target, const CQV_Matrix& matrix, std::unique_ptr<CQV_BoundingBox>& box,
                    int& points, int& lines);

  CQV_Matrix m_matrix;
  CQV_ListPoint m_points;

 protected:
  const CQV_ListPoint* GetOwnPoints() override;
};
