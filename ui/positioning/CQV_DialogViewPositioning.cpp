// CQV_DialogViewPositioning: the item lists, lines added from the
// acquisition and the fit box.
#include "CQV_DialogViewPositioning.h"

#include "CQV_Stripe.h"

#include <QMetaObject>
#include <QThread>

#include <stdexcept>

namespace {

// Colours of the items of list 0 and list 1.
constexpr float kListColors[2][3] = {{1.0f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.1f}};
// The radius filter keeps points within size x kRadiusFactor of the origin.
constexpr double kRadiusFactor = 0.5 * 1.3;

// Only lists 0 and 1 exist. Each public entry that takes a list index checks this first and then
// returns early, returns 0 or false, or throws in GetStripe, so m_lists and m_bListHidden are
// never indexed out of range.
bool IsList(int list) { return list == 0 || list == 1; }

}  // namespace

CQV_DialogViewPositioning::CQV_DialogViewPositioning(QWidget* parent) : CQV_DialogView(true, parent) {}

CQV_DialogViewPositioning::~CQV_DialogViewPositioning() {
  // Holds the lock so that no other holder of m_lock is inside the lists while both are freed.
  const std::lock_guard lock(m_lock);
  DeleteItems(0);
  DeleteItems(1);
}

void CQV_DialogViewPositioning::AddStripe(CQV_Stripe& stripe, const CQV_Matrix& pose, int list,
                                          const CQV_Matrix& positioningMatrix, bool drawNow, bool radiusFilter,
                                          double size) {
  if (!IsList(list)) return;
  std::unique_ptr<CQV_StripeXYZGI> item = MakeItem(stripe, pose, list, positioningMatrix, radiusFilter, size);
  // A null item means the stripe gave no list or an empty one: nothing is added, nothing is drawn
  // and the fit box stays as it was.
  if (item == nullptr) return;
  // On the GUI thread the item is inserted at once, so with drawNow it is drawn before AddStripe
  // returns.
  if (QThread::currentThread() == thread()) {
    InsertItem(std::move(item), list, drawNow);
    return;
  }
  // Widgets and the GL context belong to the GUI thread: the item goes there
  // (and is freed with the call when the view is gone first).
  auto parcel = std::make_shared<std::unique_ptr<CQV_StripeXYZGI>>(std::move(item));
  QMetaObject::invokeMethod(
      this, [this, parcel, list, drawNow] { InsertItem(std::move(*parcel), list, drawNow); }, Qt::QueuedConnection);
}

std::unique_ptr<CQV_StripeXYZGI> CQV_DialogViewPositioning::MakeItem(CQV_Stripe& stripe, const CQV_Matrix& pose,
                                                                     int list, const CQV_Matrix& positioningMatrix,
                                                                     bool radiusFilter, double size) {
  // The list returned here is owned by this function and freed at its return, together with any
  // point that was released but then filtered out.
  const std::unique_ptr<CQV_ListPoint> points = stripe.GetListPoint();
  if (points == nullptr || points->IsEmpty()) return nullptr;
  auto item = std::make_unique<CQV_StripeXYZGI>();
  item->m_matrix = pose;
  // AddStripe has already checked that list is 0 or 1, so the colour row stays in range: red for
  // list 0, dark grey for list 1.
  item->SetColorFloats(kListColors[list][0], kListColors[list][1], kListColors[list][2]);
  // Each point p becomes pose x (positioningMatrix x p).
  const CQV_Matrix transform = pose * positioningMatrix;
  // For example, size 100 gives a limit of 65.
  const double limit = size * kRadiusFactor;
  // The stripe's list is a new one of the caller's: its point objects (a
  // camera point keeping its flag) are moved in place and go to the item.
  for (int i = 0; i < points->GetSize(); ++i) {
    std::unique_ptr<CQV_Point> point = points->Release(i);
    if (point == nullptr) continue;
    *point = transform * *point;
    // The negated test also drops a point whose distance is NaN. With a limit of 65, a point at
    // distance 65 or more is dropped and one at 64.9 is kept.
    if (radiusFilter && !(point->Distance(CQV_Point(0.0, 0.0, 0.0)) < limit)) continue;
    item->m_points.Add(std::move(point));
  }
  return item;
}

void CQV_DialogViewPositioning::InsertItem(std::unique_ptr<CQV_StripeXYZGI> item, int list, bool drawNow) {
  // Only the first item that has a box sets the fit box and the projection; later items do not
  // grow it until UpdateBoundingBox or ClearAll runs.
  if (m_pBoundingBox == nullptr) {
    if (const CQV_BoundingBox* box = item->GetBoundingBox(true)) {
      m_pBoundingBox = std::make_unique<CQV_BoundingBox>(box);
      m_pBoundingBox->Inflate(box->GetDiagonal() / 2.0);
      if (m_pGL != nullptr)
        m_pGL->InitScene(width(), height(), static_cast<float>(m_pBoundingBox->GetDiagonal() / 2.0), false);
    }
  }
  // The reference is taken before the move. Only the unique_ptr moves into the vector, so the item
  // keeps its address for DrawAdded.
  CQV_StripeXYZGI& added = *item;
  {
    const std::lock_guard lock(m_lock);
    m_lists[list].push_back(std::move(item));
  }
  // DrawAdded records this item as m_pLastAdded, so the next item drawn with drawNow turns this
  // one red.
  if (drawNow) DrawAdded(added);
}

CQV_StripeXYZGI* CQV_DialogViewPositioning::GetStripe(int list, int index) {
  const std::lock_guard lock(m_lock);
  // The pointer returned is not owned by the caller and stays valid only until its list is
  // cleared; the lock is released on return.
  if (!IsList(list) || index < 0 || index >= static_cast<int>(m_lists[list].size()))
    throw std::invalid_argument("no display item at this index");
  return m_lists[list][static_cast<std::size_t>(index)].get();
}

int CQV_DialogViewPositioning::GetStripeCount(int list) const {
  const std::lock_guard lock(m_lock);
  return IsList(list) ? static_cast<int>(m_lists[list].size()) : 0;
}

void CQV_DialogViewPositioning::DeleteItems(int list) {
  for (const std::unique_ptr<CQV_StripeXYZGI>& item : m_lists[list]) {
    // Forgets the last added item when it is freed, so DrawAdded never redraws a deleted item in
    // red.
    if (item.get() == m_pLastAdded) m_pLastAdded = nullptr;
  }
  m_lists[list].clear();
}

// Unlike ClearList, this also shows both lists again and drops the fit box, so the next item added
// sets a new fit box in InsertItem.
void CQV_DialogViewPositioning::ClearAll() {
  {
    const std::lock_guard lock(m_lock);
    DeleteItems(0);
    DeleteItems(1);
    m_bListHidden = {};
    m_pLastAdded = nullptr;
    m_pBoundingBox.reset();
  }
  if (m_pGL != nullptr) m_pGL->Repaint();
}

// Keeps the fit box and the hidden flags; the positioning window calls this for list 0 when a new
// scan starts.
void CQV_DialogViewPositioning::ClearList(int list) {
  if (!IsList(list)) return;
  {
    const std::lock_guard lock(m_lock);
    DeleteItems(list);
  }
  if (m_pGL != nullptr) m_pGL->Repaint();
}

// Rebuilds the fit box as the union of the boxes of the shown items. If no shown item has a box,
// the fit box stays null and the projection is left as it was.
void CQV_DialogViewPositioning::UpdateBoundingBox() {
  m_pBoundingBox.reset();
  {
    const std::lock_guard lock(m_lock);
    for (int list = 0; list < 2; ++list) {
      // A hidden list adds nothing, so hiding list 1 and then calling this fits the view to list 0
      // alone.
      if (m_bListHidden[list]) continue;
      for (const std::unique_ptr<CQV_StripeXYZGI>& item : m_lists[list]) {
        const CQV_BoundingBox* box = item->GetBoundingBox(true);
        if (box == nullptr) continue;
        if (m_pBoundingBox == nullptr)
          m_pBoundingBox = std::make_unique<CQV_BoundingBox>(box);
        else
          m_pBoundingBox->Union(*box);
      }
    }
  }
  if (m_pBoundingBox != nullptr && m_pGL != nullptr)
    m_pGL->InitScene(width(), height(), static_cast<float>(m_pBoundingBox->GetDiagonal() / 2.0), false);
}

void CQV_DialogViewPositioning::SetListHidden(int list, bool hidden) {
  if (!IsList(list)) return;
  const std::lock_guard lock(m_lock);
  m_bListHidden[list] = hidden ? 1 : 0;
}

bool CQV_DialogViewPositioning::IsListHidden(int list) const {
  const std::lock_guard lock(m_lock);
  return IsList(list) && m_bListHidden[list] != 0;
}

void CQV_DialogViewPositioning::SetAcquisitionState(std::int32_t value) {
  const std::lock_guard lock(m_lock);
  // The positioning window uses 0 while it records into list 0 and -1 when it is not recording.
  m_nAcquisitionState = value;
}

std::int32_t CQV_DialogViewPositioning::GetAcquisitionState() const {
  const std::lock_guard lock(m_lock);
  return m_nAcquisitionState;
}

void CQV_DialogViewPositioning::InvalidateOwner() {
  // m_pOwnerWnd is a QPointer, so an owner window that has been destroyed reads as null and is
  // skipped.
  if (m_pOwnerWnd != nullptr) m_pOwnerWnd->update();
  // The view shows the new selection too.
  if (m_pGL != nullptr) m_pGL->Repaint();
}
