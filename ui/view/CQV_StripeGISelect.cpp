// CQV_StripeGI: selection by screen gestures and stepping of the current point.
#include <optional>

#include "CQV_SelectionArea.h"
#include "CQV_StripeGI.h"

namespace {

// Whether the point i of the float triples is hit by the gesture.
bool IsHit(const CQV_SelectionArea& area, const float* xyz, int i) {
  // A point that the view cannot turn into a pixel (an empty optional) is never hit.
  const std::optional<QPoint> pixel = area.GetView().Pixel(CQV_Point(xyz + 3 * i));
  return pixel && area.HitTest(*pixel);
}

}  // namespace

bool CQV_StripeGI::SelectInRegion(CQV_SelectionArea& area) {
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  if (area.IsDeselect()) {
    // Deselecting clears only points that are selected, shown and hit, and answers whether any
    // code changed.
    if (m_selection.empty()) return false;
    bool changed = false;
    for (int i = 0; i < count && static_cast<std::size_t>(i) < m_selection.size(); ++i) {
      if (IsPointSelected(i) && IsPointShown(i) && IsHit(area, xyz, i)) {
        m_selection[static_cast<std::size_t>(i)] = codeNone;
        changed = true;
      }
    }
    return changed;
  }
  const bool wasEmpty = m_selection.empty();
  // Without keep, or when no codes exist yet, every code restarts at 0, sized to the point count;
  // with keep the earlier codes, current marks included, stay.
  if (!area.IsKeep() || wasEmpty) m_selection.assign(static_cast<std::size_t>(count), codeNone);
  int last = -1;
  for (int i = 0; i < count && static_cast<std::size_t>(i) < m_selection.size(); ++i) {
    if (IsPointShown(i) && IsHit(area, xyz, i)) {
      m_selection[static_cast<std::size_t>(i)] = codeSelected;
      last = i;
    }
  }
  // The highest hit index becomes the current point: hits at 3, 7 and 9 give codes 2, 2 and 10.
  if (last >= 0) {
    m_selection[static_cast<std::size_t>(last)] |= codeCurrent;
  } else if (wasEmpty) {
    // A miss on a stripe that had no codes drops the array again, so it stays empty until used.
    m_selection.clear();
  }
  return last >= 0;
}

bool CQV_StripeGI::SelectAtPoint(CQV_SelectionArea& area) {
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  const bool select = !area.IsDeselect();
  const bool wasEmpty = m_selection.empty();
  if (select && (!area.IsKeep() || wasEmpty)) m_selection.assign(static_cast<std::size_t>(count), codeNone);
  int hit = -1;
  // Only the first shown hit in index order counts.
  for (int i = 0; i < count; ++i) {
    if (IsPointShown(i) && IsHit(area, xyz, i)) {
      hit = i;
      break;
    }
  }
  if (hit >= 0 && select && static_cast<std::size_t>(hit) < m_selection.size()) {
    m_selection[static_cast<std::size_t>(hit)] = codeSelected | codeCurrent;
    if (area.GetKind() == CQV_SelectionArea::kindClick) {
      // A click selects the whole line, its last point current.
      m_selection[static_cast<std::size_t>(hit)] = codeLine;
      // Every shown point gets bit 4, then the last entry becomes 12, the current point.
      for (std::size_t i = 0; i < m_selection.size(); ++i) {
        if (IsPointShown(static_cast<int>(i))) m_selection[i] |= codeLine;
      }
      m_selection.back() = codeLine | codeCurrent;
    } else if (area.GetKind() == CQV_SelectionArea::kindDoubleClick) {
      // A double click keeps the hit point alone.
      for (std::uint8_t& code : m_selection) {
        // Codes lacking bit 2 (4, 8, 12) drop to 0, so a whole-line selection goes while codes 2
        // and 10 remain.
        if (!(code & codeSelected)) code = codeNone;
      }
    }
  }
  if (hit < 0 && wasEmpty) m_selection.clear();
  return hit >= 0;
}

bool CQV_StripeGI::SelectNextPoint(bool extend) { return StepCurrentPoint(+1, extend); }

bool CQV_StripeGI::SelectPreviousPoint(bool extend) { return StepCurrentPoint(-1, extend); }

bool CQV_StripeGI::StepCurrentPoint(int direction, bool extend) {
  const int count = static_cast<int>(m_selection.size());
  // Forward from the first current point, backward from the last one.
  int current = -1;
  for (int k = 0; k < count; ++k) {
    const int i = direction > 0 ? k : count - 1 - k;
    if (m_selection[static_cast<std::size_t>(i)] & codeCurrent) {
      current = i;
      break;
    }
  }
  if (current < 0) return false;
  // Extending keeps the old current as plain selected (2); otherwise every code is cleared first.
  if (extend) {
    m_selection[static_cast<std::size_t>(current)] = codeSelected;
  } else {
    m_selection.assign(m_selection.size(), codeNone);
  }
  // At most 2*count steps; if no point is shown, none becomes current, yet true is still answered.
  for (int step = 1; step <= 2 * count; ++step) {
    // Wrapping index: count 5, current 0, direction -1 and step 1 give ((-1 % 5) + 5) % 5 = 4.
    const int i = ((current + direction * step) % count + count) % count;
    if (!IsPointShown(i)) continue;
    std::uint8_t& code = m_selection[static_cast<std::size_t>(i)];
    if (extend && code != codeNone) m_selection[static_cast<std::size_t>(current)] = codeNone;  // stepping back shrinks
    code = codeSelected | codeCurrent;
    break;
  }
  return true;
}
