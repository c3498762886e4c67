/*
 * Tracks one lasso polygon through mouse and key events. A file-wide pointer lets only one tracker
 * run: Track claims it, and End and the destructor release it. End restores m_saved unless an edit
 * changed the polygon, and Change detects such edits by comparing before and after. Show draws the
 * outline while tracking, or repaints the view once done or erasing.
 */
#include "CQV_PolyTracker.h"

#include <cstdlib>

#include "CQV_GL.h"
#include "KeyCodes.h"

namespace {

// The one tracking that runs.
const CQV_PolyTracker* g_active = nullptr;

}  // namespace

CQV_PolyTracker::CQV_PolyTracker(const CQV_DrawPoly& polygon) : m_polygon(polygon) {}

CQV_PolyTracker::~CQV_PolyTracker() {
  if (g_active == this) g_active = nullptr;
}

template <typename Edit>
void CQV_PolyTracker::Change(Edit&& edit) {
  const CQV_DrawPoly before(m_polygon);
  edit();
  if (!m_polygon.Equals(before)) m_changed = true;
}

bool CQV_PolyTracker::Track(CQV_GL& engine, int x, int y) {
  if (g_active) return false;
  g_active = this;
  m_engine = &engine;
  m_tracking = true;
  m_changed = m_erase = m_done = false;
  m_start = m_last = QPoint(x, y);
  m_saved.CopyFrom(m_polygon);
  // A press on the first vertex of an existing polygon closes it at once.
  if (AddVertexAt(m_start)) {
    End();
    return m_changed;
  }
  // The polygon is saved again so that the vertices the press added outside Change are part of
  // what End restores.
  m_saved.CopyFrom(m_polygon);
  Show();
  return true;
}

bool CQV_PolyTracker::AddVertexAt(QPoint point) {
  if (m_polygon.GetPointCount() == 0) {
    m_polygon.AddPoint(point);
    m_polygon.AddPoint(point + QPoint(1, 0));
    m_moving = m_polygon.GetPointCount() - 1;
    return false;
  }
  if (point == m_polygon.GetPoint(0)) {
    Change([&] {
      if (m_moving >= 0) m_polygon.RemoveLastPoint();
      m_moving = -1;
      if (m_polygon.GetPointCount() < 2) m_polygon.RemoveAll();
    });
    if (m_polygon.GetPointCount() >= 2) Show();
    return true;
  }
  Change([&] { m_polygon.AddPoint(point + QPoint(1, 0)); });
  m_moving = m_polygon.GetPointCount() - 1;
  return false;
}

void CQV_PolyTracker::OnMouseMove(QPoint point, bool leftButton) {
  if (!m_tracking) return;
  // A move within the minimum size in both directions is ignored. With 5, a move by (3, 4) is
  // dropped and a move by (6, 0) is taken.
  if (std::abs(point.x() - m_last.x()) <= m_minWidth && std::abs(point.y() - m_last.y()) <= m_minHeight) return;
  Change([&] {
    if (leftButton) {
      m_polygon.AddPoint(point);
      m_moving = m_polygon.GetPointCount() - 1;
    } else if (m_moving >= 0) {
      m_polygon.SetPoint(m_moving + 1, point.x(), point.y());
    }
  });
  m_engine->SetViewCursor(CQV_GL::cursorSelect);
  m_last = point;
  Show();
}

void CQV_PolyTracker::OnLButtonDown(QPoint point) {
  if (!m_tracking) return;
  if (AddVertexAt(point)) {
    End();
    return;
  }
  Show();
}

void CQV_PolyTracker::OnLButtonUp(QPoint) {
  if (!m_tracking) return;
  const ScreenRect& bounds = m_polygon.GetBounds();
  // A polygon under the minimum size ends tracking here. With 5 x 5, a 3 x 40 outline ends.
  if (m_changed && bounds.Width() >= m_minWidth && bounds.Height() >= m_minHeight) return;  // more clicks to come
  if (m_changed) {
    m_done = true;
    Show();
  }
  End();
}

void CQV_PolyTracker::OnLButtonDblClk(QPoint) {
  if (!m_tracking) return;
  Close();
  End();
}

void CQV_PolyTracker::OnRButtonUp(QPoint) { OnLButtonDblClk({}); }

void CQV_PolyTracker::OnKeyDown(unsigned key) {
  if (!m_tracking) return;
  // Esc after a change restores the saved polygon and erases the outline. Esc before any change,
  // or Enter, closes the polygon instead.
  if (key == ui::VK_ESCAPE && m_changed) {
    m_polygon.CopyFrom(m_saved);
    m_changed = false;
    m_erase = m_done = true;
    Show();
    End();
    return;
  }
  if (key == ui::VK_ESCAPE || key == ui::VK_RETURN) {
    Close();
    End();
  }
}

void CQV_PolyTracker::Close() {
  const int count = m_polygon.GetPointCount();
  if (count >= 3) {
    const QPoint last = m_polygon.GetPoint(count - 1);
    const QPoint before = m_polygon.GetPoint(count - 2);
    // This drops a last vertex that sits on, or one pixel right of, the vertex before it.
    if (last == before || last == before + QPoint(1, 0)) {
      Change([&] { m_polygon.RemoveLastPoint(); });
      Show();
    }
  }
  m_moving = -1;
  m_done = true;
  Show();
}

void CQV_PolyTracker::End() {
  if (!m_changed) m_polygon.CopyFrom(m_saved);
  m_done = m_erase = false;
  m_tracking = false;
  if (g_active == this) g_active = nullptr;
}

void CQV_PolyTracker::Show() {
  if (m_done || m_erase) {
    m_engine->Repaint();
  } else {
    m_polygon.DrawOn(*m_engine);
  }
}
