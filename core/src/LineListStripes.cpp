/*
 * Walks a host's linked list of scan lines once, keeping the node pointers in a vector, and then
 * answers stripe queries by index from that vector. Points and poses are read from the nodes
 * themselves each time a stripe is asked for.
 */
#include "LineListStripes.h"

#include <climits>
#include <unordered_set>

LineListStripes::LineListStripes(const QV_LINE_NODE* first) {
  // A list that comes back to one of its nodes ends before it.
  std::unordered_set<const QV_LINE_NODE*> seen;
  // The cap keeps the size within int, because GetStripeCount narrows it to int.
  for (const QV_LINE_NODE* node = first; node != nullptr && m_nodes.size() < INT_MAX; node = node->next) {
    // A node met a second time closes a loop, so the walk stops there and each node is kept once.
    // For example, A then B then A yields the stripes A and B.
    if (!seen.insert(node).second) break;
    m_nodes.push_back(node);
  }
}

int LineListStripes::GetStripePointCount(int stripe) const {
  const QV_LINE_NODE* node = m_nodes.at(static_cast<std::size_t>(stripe));
  // A count above INT_MAX is reported as no points rather than narrowed to an int.
  if (node->points == nullptr || node->pointCount > INT_MAX) return 0;
  return static_cast<int>(node->pointCount);
}

void LineListStripes::GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const {
  const QV_LINE_NODE* node = m_nodes.at(static_cast<std::size_t>(stripe));
  const int count = GetStripePointCount(stripe);
  points.clear();
  points.reserve(static_cast<std::size_t>(count));
  // The points are packed x, y, z triples, so point i starts at element 3 * i; point 2, for
  // example, reads elements 6, 7 and 8.
  for (int i = 0; i < count; ++i) points.emplace_back(node->points[3 * i], node->points[3 * i + 1], node->points[3 * i + 2]);
  pose = CQV_Matrix(node->pose);
}

int LineListStripes::GetTotalPointCount() const {
  long long total = 0;
  for (int s = 0; s < GetStripeCount(); ++s) total += GetStripePointCount(s);
  // The sum is kept in long long and clamped to INT_MAX, because several stripes of up to INT_MAX
  // points each would overflow an int.
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}
