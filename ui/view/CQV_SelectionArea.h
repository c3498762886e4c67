// The selection context of a view: one screen gesture (rubber band, click,
// double click or lasso) with the transform of the frame it was made on,
// so that display items can project their points and boxes and ask whether
// they are hit.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QSize>

#include <memory>

#include "CQV_BoundingBox.h"
#include "CQV_DrawPoly.h"
#include "ScreenRect.h"
#include "ViewTransform.h"

class QWidget;

class CQV_SelectionArea {
 public:
  enum Kind { kindRectangle = 0, kindClick = 1, kindDoubleClick = 2, kindPolygon = 3, kindNone = 4 };

  CQV_SelectionArea();
  CQV_SelectionArea(const CQV_SelectionArea&) = delete;
  CQV_SelectionArea& operator=(const CQV_SelectionArea&) = delete;
  ~CQV_SelectionArea();

  // Each setter records the window, the frame's transform, keep (the Ctrl
  // bit of the press's key flags), the settings record's SelectIn and the
  // deselect flag, then the gesture.
  void SetRect(QWidget* window, const ViewTransform& view, const ScreenRect& rect, unsigned keyFlags, bool deselect);
  void SetPolygon(QWidget* window, const ViewTransform& view, const CQV_DrawPoly& polygon, unsigned keyFlags,
                  bool deselect);
  // A click covers the 4 x 4 pixels (x - 2, y - 2) .. (x + 1, y + 1).
  void SetPoint(QWidget* window, const ViewTransform& view, QPoint point, bool doubleClick, unsigned keyFlags,
                bool deselect);

  ScreenRect GetBoxScreenRect(const CQV_BoundingBox& box) const { return m_view.BoxScreenRect(box); }
  QSize GetClientSize() const { return {m_view.clientWidth, m_view.clientHeight}; }
  // Whether a window point (y downward) is hit: inside the rectangle (or
  // outside it when SelectIn was 0), inside the click's square, inside the
  // lasso (or outside it when SelectIn was 0); never for no gesture.
  bool HitTest(QPoint point) const;

  Kind GetKind() const { return m_kind; }
  bool IsKeep() const { return m_keep != 0; }
  bool IsDeselect() const { return m_deselect != 0; }
  bool IsSelectInside() const { return m_selectInside != 0; }
  const ScreenRect& GetRect() const { return m_rect; }
  const ViewTransform& GetView() const { return m_view; }
  QWidget* GetWindow() const { return m_window; }
  const CQV_DrawPoly& GetPolygon() const { return m_polygon; }

 private:
  void Record(QWidget* window, const ViewTransform& view, unsigned keyFlags, bool deselect);

  ViewTransform m_view;
  QWidget* m_window = nullptr;
  int m_keep = 0;
  CQV_DrawPoly m_polygon;
  Kind m_kind = kindNone;
  ScreenRect m_rect;
  std::unique_ptr<QRegion> m_region;
  int m_selectInside = 1;
  int m_deselect = 0;
};
