// CQV_StripeGI: thinning and filtering of the shown points.
#include <algorithm>
#include <vector>

#include "CQV_StripeGI.h"

void CQV_StripeGI::ThinPoints(int step, bool onlySelected) {
  // When AllMarksHidden answers true, the marks are left as they are.
  if (AllMarksHidden()) return;
  const int count = std::max(GetPointCount(), 0);
  // Every mark, user-hidden ones included, restarts at 0 before thinning.
  m_marks.assign(static_cast<std::size_t>(count), markShown);
  for (int i = 0; i < count; ++i) {
    if (!m_deleted.empty() && static_cast<std::size_t>(i) < m_deleted.size() && m_deleted[static_cast<std::size_t>(i)]) continue;
    if (onlySelected && !IsPointSelected(i)) continue;
    // With step 3, indices 0, 3 and 6 stay shown and 1, 2, 4 and 5 get mark 4; deleted points, and
    // unselected ones when asked, keep mark 0.
    const bool thinned = step == 0 || (step > 1 && i % step != 0);
    if (thinned) m_marks[static_cast<std::size_t>(i)] = markThinned;
  }
  InvalidateBoundingBox();
}

void CQV_StripeGI::FilterPoints(double decimation, double parameter, double gap, bool onlySelected) {
  if (AllMarksHidden()) return;
  // Both parameters 0 undo a filter: every mark 4 returns to 0 and other marks stay.
  if (decimation == 0.0 && gap == 0.0) {
    for (std::uint8_t& mark : m_marks) {
      if (mark == markThinned) mark = markShown;
    }
    InvalidateBoundingBox();
    return;
  }
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  m_marks.resize(static_cast<std::size_t>(count), markShown);
  // The candidates get mark 4 and are listed with their points.
  std::vector<int> candidates;
  CQV_ListPoint candidatePoints;
  for (int i = 0; i < count; ++i) {
    const bool deleted = static_cast<std::size_t>(i) < m_deleted.size() && m_deleted[static_cast<std::size_t>(i)];
    if (deleted || (onlySelected && !IsPointSelected(i))) continue;
    // Each candidate starts thinned; only the survivors of both stages are shown again.
    m_marks[static_cast<std::size_t>(i)] = markThinned;
    candidates.push_back(i);
    candidatePoints.Add(std::make_unique<CQV_Point>(xyz + 3 * i));
  }
  // Islands: only the candidates of long enough runs stay (no filter for gap 0).
  std::vector<bool> inRun(candidates.size(), true);
  // inRun is indexed like candidates, and entries that FilterIslands leaves false drop out.
  if (gap != 0.0) candidatePoints.FilterIslands(gap, inRun);
  std::vector<int> flagged;
  CQV_ListPoint flaggedPoints;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    if (!inRun[k]) continue;
    flagged.push_back(candidates[k]);
    flaggedPoints.Add(std::make_unique<CQV_Point>(candidatePoints[static_cast<int>(k)]));
  }
  std::vector<std::uint16_t> kept;
  // kept holds positions in flagged, not point indices: kept {0, 4} with flagged {2, 5, 9, 11, 12}
  // shows points 2 and 12. If Decimate answers false, every flagged point is shown.
  const bool decimated = decimation != 0.0 && flaggedPoints.Decimate(decimation, parameter, kept);
  if (decimated) {
    for (std::uint16_t k : kept) m_marks[static_cast<std::size_t>(flagged[k])] = markShown;
  } else {
    for (int i : flagged) m_marks[static_cast<std::size_t>(i)] = markShown;
  }
  InvalidateBoundingBox();
}
