// The lasso polygon of a view: vertices in window coordinates, their
// bounding rectangle and the outline pen. The vertex buffer grows by 16
// vertices at a time.
#pragma once

#include <QPoint>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

#include "ScreenRect.h"

class QPainter;
class CQV_GL;

class CQV_DrawPoly {
 public:
  static constexpr int kGrowth = 16;
  static constexpr std::uint32_t kPenColor = 0x00C0C0C0;  // 0x00BBGGRR

  CQV_DrawPoly();
  explicit CQV_DrawPoly(const ScreenRect& bounds);  // no vertices
  CQV_DrawPoly(const CQV_DrawPoly& other);
  CQV_DrawPoly& operator=(const CQV_DrawPoly& other);
  virtual ~CQV_DrawPoly();

  // The other's vertices (same count and capacity) and bounds.
  void CopyFrom(const CQV_DrawPoly& other);
  // Appends a vertex unless it equals the last one; recomputes the bounds.
  void AddPoint(QPoint point);
  // Moves vertex `index` (from 1) when it is elsewhere; recomputes the bounds.
  void SetPoint(int index, int x, int y);
  // Vertex `index` (from 0); (0, 0) outside the list.
  QPoint GetPoint(int index) const;
  int GetPointCount() const { return static_cast<int>(m_vertices.size()); }
  int GetCapacity() const { return m_capacity; }
  void RemoveLastPoint();
  void RemoveAll();
  // The bounding rectangle of the vertices becomes the bounds; false with
  // no vertex, else whether the bounds changed.
  bool RecomputeBounds();
  const ScreenRect& GetBounds() const { return m_bounds; }
  // Same bounds and the same vertices in the same order.
  bool Equals(const CQV_DrawPoly& other) const;
  // The region inside the polygon (alternate fill); none without vertices.
  std::unique_ptr<QRegion> CreateRegion() const;

  // The outline, merged with the inverted picture under it.
  void Draw(QPainter& painter) const;
  // Shows the outline over the engine's clean scene.
  void DrawOn(CQV_GL& engine) const;

 private:
  ScreenRect m_bounds;
  std::vector<QPoint> m_vertices;
  int m_capacity = 0;
};
