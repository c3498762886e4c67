// Lets the user draw a lasso polygon on a view, one mouse or key event at a
// time: Track starts at the press, the view's events are handed over while
// IsTracking, and the answer is whether the polygon was changed and kept.
//
// The press puts the first vertex and a moving vertex one pixel right of it
// that follows the mouse. Dragging with the left button appends vertices
// (freehand); after a release the user may click further vertices. A double
// click, a right-button release or Enter closes the polygon (a trailing
// moving vertex left where a click put it is dropped); a click on the first
// vertex closes it too. Esc restores the polygon as it was.
#pragma once

#include <QPoint>

#include "CQV_DrawPoly.h"

class CQV_GL;

class CQV_PolyTracker {
 public:
  explicit CQV_PolyTracker(const CQV_DrawPoly& polygon);
  CQV_PolyTracker(const CQV_PolyTracker&) = delete;
  CQV_PolyTracker& operator=(const CQV_PolyTracker&) = delete;
  virtual ~CQV_PolyTracker();

  // Starts tracking at (x, y) on the engine's view; false at once when
  // another tracking runs (only one can at a time). The tracking may end
  // at once (a press on the first vertex of the polygon closes it).
  bool Track(CQV_GL& engine, int x, int y);
  bool IsTracking() const { return m_tracking; }
  // Once tracking has ended: whether the polygon was changed and kept.
  bool GetResult() const { return m_changed; }
  const CQV_DrawPoly& GetPolygon() const { return m_polygon; }

  // Events of the view while tracking; ignored otherwise.
  void OnMouseMove(QPoint point, bool leftButton);
  void OnLButtonDown(QPoint point);
  void OnLButtonUp(QPoint point);
  void OnLButtonDblClk(QPoint point);
  void OnRButtonUp(QPoint point);
  void OnKeyDown(unsigned key);

  int m_minWidth = 5;
  int m_minHeight = 5;

 private:
  // A vertex at a click: the first vertex and its moving vertex, a close on
  // the first vertex (true), or a new moving vertex one pixel right.
  bool AddVertexAt(QPoint point);
  void Close();
  void End();
  // The outline over the scene, or a repaint once done or erasing.
  void Show();
  // Records whether an edit changed the polygon.
  template <typename Edit>
  void Change(Edit&& edit);

  CQV_DrawPoly m_polygon;
  CQV_DrawPoly m_saved;
  CQV_GL* m_engine = nullptr;
  bool m_erase = false;
  bool m_done = false;
  bool m_tracking = false;
  bool m_changed = false;
  QPoint m_start;
  QPoint m_last;
  int m_moving = -1;  // index (from 0) of the vertex that follows the mouse; -1 none
};
