// CQV_DialogViewPositioning: selection gestures, selection steps, deletion
// and the keys of the view.
#include "CQV_DialogViewPositioning.h"

#include "CQV_SelectionArea.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

// Only the first list takes part in selection; when its hidden flag is set, callers get null and
// select nothing.
CQV_DialogViewPositioning::ItemList* CQV_DialogViewPositioning::SelectableList() {
  return m_bListHidden[0] ? nullptr : &m_lists[0];
}

// Returns true when the selection may have changed: something was selected before or something is
// selected now. A keep gesture that hits nothing still reports true if a selection existed.
bool CQV_DialogViewPositioning::Pick(CQV_SelectionArea& area) {
  const std::lock_guard lock(m_lock);
  ItemList* items = SelectableList();
  if (items == nullptr) return false;
  const auto isSelected = [](const auto& item) { return item->IsSelected(); };
  // Taken before clearing, so that clearing an existing selection counts as a change.
  const bool selectedBefore = std::any_of(items->begin(), items->end(), isSelected);
  // Without keep, every item is deselected before the hit test, hidden ones included.
  if (!area.IsKeep()) {
    for (const auto& item : *items) item->SetSelected(false);
  }
  bool selectedNow = false;
  const bool click =
      area.GetKind() == CQV_SelectionArea::kindClick || area.GetKind() == CQV_SelectionArea::kindDoubleClick;
  for (const auto& item : *items) {
    // A click or double click selects only the first item hit, in list order; a region gesture
    // selects every item inside the region.
    if (!(click ? item->SelectAtPoint(area) : item->SelectInRegion(area))) continue;
    item->SetSelected(true);
    selectedNow = true;
    if (click) break;
  }
  return selectedBefore || selectedNow;
}

// Hidden items are skipped, and the search runs from the back when last is set. Callers here hold
// m_lock.
CQV_StripeXYZGI* CQV_DialogViewPositioning::FindSelected(bool last) {
  ItemList* items = SelectableList();
  if (items == nullptr) return nullptr;
  const auto selectedAndVisible = [](const auto& item) { return item->IsSelected() && !item->IsHidden(); };
  if (last) {
    const auto found = std::find_if(items->rbegin(), items->rend(), selectedAndVisible);
    return found == items->rend() ? nullptr : found->get();
  }
  const auto found = std::find_if(items->begin(), items->end(), selectedAndVisible);
  return found == items->end() ? nullptr : found->get();
}

void CQV_DialogViewPositioning::SelectStep(int direction, bool extend) {
  {
    const std::lock_guard lock(m_lock);
    // Forward starts from the last selected visible item and backward from the first, so the step
    // leaves the selected run at the end it moves toward.
    CQV_StripeXYZGI* start = FindSelected(direction > 0);
    if (start == nullptr) return;
    // Not null here, because FindSelected found an item in this list under the same lock.
    ItemList& items = *SelectableList();
    if (!extend) {
      for (const auto& item : items) {
        if (!item->IsHidden()) item->SetSelected(false);
      }
    }
    const auto count = static_cast<long>(items.size());
    const auto isStart = [start](const auto& item) { return item.get() == start; };
    const long from = std::find_if(items.begin(), items.end(), isStart) - items.begin();
    // The index wraps at both ends. With 5 items, from 0 and direction -1, step 1 gives (0 - 1) %
    // 5 = -1, then -1 + 5 = 4, which is the last item. When every visible item is already
    // selected, nothing changes. Without extend, a lone visible item comes back to itself at steps
    // == count.
    for (long steps = 1; steps <= count; ++steps) {
      // Wrapping at both ends.
      const long index = ((from + direction * steps) % count + count) % count;
      CQV_StripeXYZGI& candidate = *items[static_cast<std::size_t>(index)];
      if (candidate.IsHidden() || candidate.IsSelected()) continue;
      candidate.SetSelected(true);
      break;
    }
  }
  InvalidateOwner();
}

void CQV_DialogViewPositioning::SelectNext(bool extend) { SelectStep(1, extend); }

void CQV_DialogViewPositioning::SelectPrevious(bool extend) { SelectStep(-1, extend); }

void CQV_DialogViewPositioning::StepPoint(bool forward, bool extend) {
  {
    const std::lock_guard lock(m_lock);
    // Only the last selected visible item moves its point selection.
    CQV_StripeXYZGI* item = FindSelected(true);
    if (item == nullptr) return;
    forward ? item->SelectNextPoint(extend) : item->SelectPreviousPoint(extend);
  }
  InvalidateOwner();
}

void CQV_DialogViewPositioning::SelectNextPoint(bool extend) { StepPoint(true, extend); }

void CQV_DialogViewPositioning::SelectPreviousPoint(bool extend) { StepPoint(false, extend); }

void CQV_DialogViewPositioning::DeleteSelection() {
  {
    const std::lock_guard lock(m_lock);
    // Works on the first list even when it is hidden, unlike the selection steps.
    ItemList& items = m_lists[0];
    for (auto it = items.begin(); it != items.end();) {
      CQV_StripeXYZGI& item = **it;
      // Unselected items stay. A selected item whose DeleteSelected returns true is erased; any
      // other selected item is kept and deselected.
      if (!item.IsSelected()) {
        ++it;
      } else if (item.DeleteSelected()) {
        // Cleared before the erase, so m_pLastAdded never points at an erased item.
        if (&item == m_pLastAdded) m_pLastAdded = nullptr;
        it = items.erase(it);
      } else {
        item.SetSelected(false);
        ++it;
      }
    }
  }
  // Runs after the lock is released.
  UpdateBoundingBox();
  InvalidateOwner();
}

void CQV_DialogViewPositioning::keyPressEvent(QKeyEvent* event) {
  // Auto-repeated keys, and keys pressed while tracking, do nothing here; the base handler still
  // gets every key.
  if (!event->isAutoRepeat() && !IsTracking()) {
    if (event->key() == Qt::Key_Delete) {
      DeleteSelection();
      if (m_pScanningWnd != nullptr) {
        // After the local deletion, the scanning window receives a fresh Delete press with no
        // modifiers, delivered synchronously by sendEvent.
        QKeyEvent deleteKey(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(m_pScanningWnd.data(), &deleteKey);
      }
    } else if (event->key() == Qt::Key_F4) {
      FitAll();
    }
  }
  CQV_DialogView::keyPressEvent(event);
}
