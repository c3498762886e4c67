// A host's sphere-scan lines (the linked list of QV_LINE_NODE) seen as the
// stripes of a scan: for each line its points in the carrier's frame and its
// pose. The list is walked once, when the object is made; the nodes must
// stay valid while it is used.
#pragma once

#include <vector>

#include "CQV_IdentStripeSource.h"
#include "XeltoCoreTypes.h"

class LineListStripes : public CQV_IdentStripeSource {
 public:
  explicit LineListStripes(const QV_LINE_NODE* first);

  int GetStripeCount() const override { return static_cast<int>(m_nodes.size()); }
  // A node without a point array has no point, whatever its count says.
  int GetStripePointCount(int stripe) const override;
  void GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const override;
  // The points of every line.
  int GetTotalPointCount() const;

 private:
  std::vector<const QV_LINE_NODE*> m_nodes;
};
