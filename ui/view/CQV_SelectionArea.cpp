/*
 * Holds one selection gesture with the view transform of its frame and answers hit tests for it.
 * Each setter first records the shared context through Record, then the gesture's shape and kind.
 * HitTest picks its test by that kind.
 */
#include "CQV_SelectionArea.h"

#include "ConfigSettings.h"
#include "ViewInput.h"

CQV_SelectionArea::CQV_SelectionArea() = default;

CQV_SelectionArea::~CQV_SelectionArea() = default;

void CQV_SelectionArea::Record(QWidget* window, const ViewTransform& view, unsigned keyFlags, bool deselect) {
  m_window = window;
  m_view = view;
  m_keep = (keyFlags & view_input::mkControl) ? 1 : 0;
  // SelectIn is read when the gesture is recorded, so a later settings change does not alter this
  // gesture.
  m_selectInside = GetConfigSettings()->SelectIn;
  m_deselect = deselect ? 1 : 0;
}

void CQV_SelectionArea::SetRect(QWidget* window, const ViewTransform& view, const ScreenRect& rect,
                                unsigned keyFlags, bool deselect) {
  Record(window, view, keyFlags, deselect);
  m_rect = rect;
  m_kind = kindRectangle;
}

void CQV_SelectionArea::SetPolygon(QWidget* window, const ViewTransform& view, const CQV_DrawPoly& polygon,
                                   unsigned keyFlags, bool deselect) {
  Record(window, view, keyFlags, deselect);
  m_region = polygon.CreateRegion();
  m_polygon.CopyFrom(polygon);
  m_rect = polygon.GetBounds();
  m_kind = kindPolygon;
}

void CQV_SelectionArea::SetPoint(QWidget* window, const ViewTransform& view, QPoint point, bool doubleClick,
                                 unsigned keyFlags, bool deselect) {
  Record(window, view, keyFlags, deselect);
  m_rect = {point.x() - 2, point.y() - 2, point.x() + 2, point.y() + 2};
  m_kind = doubleClick ? kindDoubleClick : kindClick;
}

bool CQV_SelectionArea::HitTest(QPoint point) const {
  switch (m_kind) {
    // Rubber band and lasso follow SelectIn, so with 0 a point outside counts as hit; a click
    // ignores it.
    case kindRectangle: return m_rect.Contains(point) == IsSelectInside();
    case kindClick:
    case kindDoubleClick: return m_rect.Contains(point);
    case kindPolygon: {
      // The cheap bounds test runs before the region test, and a missing region makes no point
      // inside.
      const bool inside = m_rect.Contains(point) && m_region && m_region->contains(point);
      return inside == IsSelectInside();
    }
    case kindNone: break;
  }
  return false;
}
