// The laser lines an identification reads from a display (the stripes of the
// positioning view): for each stripe its points in the carrier's frame and
// the pose of the carrier when it was scanned.
#pragma once

#include <vector>

#include "CQV_Matrix.h"
#include "CQV_Point.h"

class CQV_IdentStripeSource {
 public:
  virtual ~CQV_IdentStripeSource() = default;

  virtual int GetStripeCount() const = 0;
  // The number of points of a stripe (0 <= stripe < GetStripeCount()).
  virtual int GetStripePointCount(int stripe) const = 0;
  // The points of a stripe in the carrier's frame, and its pose.
  virtual void GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const = 0;
};
