// CQV_StripeGI: per-point state, box, hiding, deletion and copies.
#include "CQV_StripeGI.h"

#include <algorithm>

#include "CQV_SelectionArea.h"
#include "CQV_Stripe.h"
#include "ConfigSettings.h"
#include "ScreenRect.h"

namespace {

// A point counts as selected when any of these three bits is set.
constexpr std::uint8_t kSelectedBits = CQV_StripeGI::codeSelected | CQV_StripeGI::codeLine | CQV_StripeGI::codeCurrent;

std::uint8_t At(const std::vector<std::uint8_t>& values, int index) {
  // Out-of-range indexes, including every index of an empty vector, read as 0: not deleted, no
  // mark, not selected.
  return index >= 0 && static_cast<std::size_t>(index) < values.size() ? values[static_cast<std::size_t>(index)] : 0;
}

}  // namespace

CQV_StripeGI::CQV_StripeGI(CQV_Stripe* stripe, void* reference) : CQV_GI(reference), m_stripe(stripe) {
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  const std::uint32_t color = settings.glStripeColor;
  // The packed setting holds red in the low byte, then green, then blue. 0x00FF8000 gives red
  // 0x00, green 0x80 and blue 0xFF.
  SetColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  m_pointSize = settings.glPointSize;
}

CQV_StripeGI::~CQV_StripeGI() = default;

// A point is shown when it is neither deleted nor carrying any nonzero mark.
bool CQV_StripeGI::IsPointShown(int index) const { return At(m_deleted, index) == 0 && At(m_marks, index) == 0; }

bool CQV_StripeGI::IsPointDeleted(int index) const { return At(m_deleted, index) != 0; }

bool CQV_StripeGI::IsPointSelected(int index) const { return (At(m_selection, index) & kSelectedBits) != 0; }

void CQV_StripeGI::SetColorFloats(float red, float green, float blue) {
  m_color[0] = red;
  m_color[1] = green;
  m_color[2] = blue;
}

bool CQV_StripeGI::HasStripe() const { return m_stripe != nullptr; }

bool CQV_StripeGI::IsSelected() const { return !m_selection.empty(); }

void CQV_StripeGI::SetSelected(bool selected) {
  if (!selected) {
    m_selection.clear();
    m_selected = 0;
    return;
  }
  // Selecting the whole stripe marks every point codeLine and the last also codeCurrent. An
  // existing per-point selection is kept, and a stripe with no points stays unselected.
  if (m_selection.empty()) {
    const int count = GetPointCount();
    if (count < 1) return;
    m_selection.assign(static_cast<std::size_t>(count), codeLine);
    m_selection.back() |= codeCurrent;
  }
  m_selected = 1;
}

bool CQV_StripeGI::DeleteSelected() {
  if (m_selection.empty()) return false;  // nothing selected, nothing deleted
  std::size_t deleted = 0;
  if (m_deleted.empty()) {
    m_deleted.assign(m_selection.size(), 0);
  } else {
    // Points already deleted count too, so the result says whether the deleted count has reached
    // the selection's length.
    deleted = static_cast<std::size_t>(std::count(m_deleted.begin(), m_deleted.end(), 1));
    m_deleted.resize(std::max(m_deleted.size(), m_selection.size()), 0);
  }
  for (std::size_t i = 0; i < m_selection.size(); ++i) {
    if ((m_selection[i] & kSelectedBits) && !m_deleted[i]) {
      m_deleted[i] = 1;
      m_selection[i] = codeNone;
      ++deleted;
    }
  }
  // For example, four points with 0 and 1 selected give {1, 1, 0, 0} and false. Selecting and
  // deleting 2 and 3 later gives 4 and true.
  return deleted == m_selection.size();
}

const CQV_BoundingBox* CQV_StripeGI::GetBoundingBox(bool recompute) {
  if (m_box && !recompute) return m_box.get();
  m_box.reset();
  const float* xyz = nullptr;
  const int count = GetPointArray(xyz);
  for (int i = 0; i < count; ++i) {
    // Only shown points count, so the box is null when none is shown.
    if (!IsPointShown(i)) continue;
    const float* point = xyz + 3 * i;
    if (m_box) {
      m_box->Extend(point);
    } else {
      m_box = std::make_unique<CQV_BoundingBox>(point, point);
    }
  }
  return m_box.get();
}

bool CQV_StripeGI::IsHidden() {
  // An empty mark list means nothing has been hidden yet, so this returns false.
  return !m_marks.empty() && std::all_of(m_marks.begin(), m_marks.end(), [](std::uint8_t mark) { return mark != 0; });
}

bool CQV_StripeGI::IsHiddenAndSelected() {
  const int count = GetPointCount();
  for (int i = 0; i < count; ++i) {
    if (IsPointSelected(i) && IsPointShown(i)) return false;
  }
  // This also returns true for a stripe with no points.
  return true;
}

void CQV_StripeGI::SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  CQV_GI::SetColor(red, green, blue);
  // The color is written back to the stripe in the same packed layout the constructor reads.
  if (m_stripe) m_stripe->GetFileColorRef() = red | (green << 8) | (static_cast<std::uint32_t>(blue) << 16);
}

void CQV_StripeGI::SetHidden(bool hidden) {
  // The mark list is created on first use, with one entry per point, all shown.
  if (m_marks.empty()) m_marks.assign(static_cast<std::size_t>(std::max(GetPointCount(), 0)), markShown);
  for (std::size_t i = 0; i < m_marks.size(); ++i) {
    // Only selected points change.
    if (IsPointSelected(static_cast<int>(i))) m_marks[i] = hidden ? markHidden : markShown;
  }
  // The cached box is dropped because it depends on which points are shown.
  InvalidateBoundingBox();
}

void CQV_StripeGI::ShowAll() {
  for (std::uint8_t& mark : m_marks) {
    // Only hidden marks are reset; other nonzero marks stay.
    if (mark == markHidden) mark = markShown;
  }
  InvalidateBoundingBox();
}

bool CQV_StripeGI::AllMarksHidden() const {
  return !m_marks.empty() &&
         std::all_of(m_marks.begin(), m_marks.end(), [](std::uint8_t mark) { return mark == markHidden; });
}

bool CQV_StripeGI::IsInsideRect(const CQV_SelectionArea& area) {
  ScreenRect box;
  if (!BoxOnWindow(area, box)) return false;
  const QSize client = area.GetClientSize();
  // The item's box must touch both the client area and the gesture's rectangle.
  return box.Touches(ScreenRect{0, 0, client.width(), client.height()}) && box.Touches(area.GetRect());
}

int CQV_StripeGI::GetPointCount() { return m_stripe ? m_stripe->GetPointCount() : 0; }

int CQV_StripeGI::GetPointArray(const float*& out) {
  out = nullptr;
  return m_stripe ? m_stripe->GetPointsFloat(out) : 0;
}

std::unique_ptr<CQV_ListPoint> CQV_StripeGI::GetStripePoints() {
  return m_stripe ? m_stripe->GetListPoint() : nullptr;
}

const CQV_ListPoint* CQV_StripeGI::GetOwnPoints() {
  // The list is fetched once and kept, so later calls return the same list.
  if (!m_stripePoints) m_stripePoints = GetStripePoints();
  return m_stripePoints.get();
}

std::unique_ptr<CQV_ListPoint> CQV_StripeGI::GetShownPoints() {
  return CopyPoints([this](int i) { return IsPointShown(i); });
}

std::unique_ptr<CQV_ListPoint> CQV_StripeGI::GetSelectedPoints() {
  return CopyPoints([this](int i) { return IsPointShown(i) && IsPointSelected(i); });
}
