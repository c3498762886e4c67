// A host's list of sphere-scan lines (QV_LINE_NODE) made from synthetic scan
// lines: each line's points as the core gave them to the host, computed
// with the mounting the core had (the estimate), and its pose.
#pragma once

#include <algorithm>
#include <vector>

#include "SyntheticSphereScan.h"
#include "XeltoCore.h"

namespace acqtest {

class HostLines {
 public:
  HostLines(const std::vector<synthetic::ScanLine>& lines, const CQV_Matrix& estimate)
      : m_points(lines.size()), m_nodes(lines.size()) {
    const synthetic::ScanLineStripes stripes(lines, estimate);
    std::vector<CQV_Point> points;
    CQV_Matrix pose;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      stripes.GetStripe(static_cast<int>(k), points, pose);
      for (const CQV_Point& p : points) m_points[k].insert(m_points[k].end(), {p.x, p.y, p.z});
      QV_LINE_NODE& node = m_nodes[k];
      node.pointCount = static_cast<std::uint32_t>(points.size());
      node.points = m_points[k].data();
      std::copy(pose.GetElements(), pose.GetElements() + 16, node.pose);
      node.next = k + 1 < lines.size() ? &m_nodes[k + 1] : nullptr;
    }
  }
  HostLines(const HostLines&) = delete;
  HostLines& operator=(const HostLines&) = delete;

  const QV_LINE_NODE* First() const { return m_nodes.empty() ? nullptr : m_nodes.data(); }
  const std::vector<double>& PointsOf(std::size_t line) const { return m_points[line]; }

 private:
  std::vector<std::vector<double>> m_points;
  std::vector<QV_LINE_NODE> m_nodes;
};

}  // namespace acqtest
