/*
 * Keeps a lasso polygon's vertex list and its bounding rectangle in step. AddPoint, SetPoint and
 * RemoveLastPoint each end in RecomputeBounds, so the bounds follow each of those changes.
 * m_capacity is counted apart from the vector and grows in steps of kGrowth. CreateRegion turns
 * the vertices into a region, Draw paints the outline through a raster operation, and DrawOn
 * passes the polygon to the engine's ShowOutline.
 */
#include "CQV_DrawPoly.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "CQV_GL.h"
#include "ViewTrace.h"

CQV_DrawPoly::CQV_DrawPoly() = default;

CQV_DrawPoly::CQV_DrawPoly(const ScreenRect& bounds) : m_bounds(bounds) {}

// Rebuilds the list vertex by vertex through AddPoint, so the capacity climbs from zero in steps
// of kGrowth; the other's bounds then replace the ones AddPoint computed.
CQV_DrawPoly::CQV_DrawPoly(const CQV_DrawPoly& other) {
  for (const QPoint& vertex : other.m_vertices) AddPoint(vertex);
  m_bounds = other.m_bounds;
}

CQV_DrawPoly& CQV_DrawPoly::operator=(const CQV_DrawPoly& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CQV_DrawPoly::~CQV_DrawPoly() = default;

// Copies the capacity count as it stands, and reserve makes the vector hold at least that many
// vertices.
void CQV_DrawPoly::CopyFrom(const CQV_DrawPoly& other) {
  m_vertices = other.m_vertices;
  m_capacity = other.m_capacity;
  m_vertices.reserve(static_cast<std::size_t>(m_capacity));
  m_bounds = other.m_bounds;
}

void CQV_DrawPoly::AddPoint(QPoint point) {
  if (!m_vertices.empty() && m_vertices.back() == point) return;
  // Growth example: the first point takes the capacity from 0 to 16, and the 17th, arriving at a
  // count of 16, takes it to 32.
  if (GetPointCount() == m_capacity) {
    m_capacity += kGrowth;
    m_vertices.reserve(static_cast<std::size_t>(m_capacity));
  }
  m_vertices.push_back(point);
  RecomputeBounds();
}

void CQV_DrawPoly::SetPoint(int index, int x, int y) {
  // Index 1 is the first vertex; 0, a negative index or one past the count changes nothing.
  if (index < 1 || index > GetPointCount()) return;
  QPoint& vertex = m_vertices[static_cast<std::size_t>(index - 1)];
  if (vertex == QPoint(x, y)) return;
  vertex = QPoint(x, y);
  RecomputeBounds();
}

QPoint CQV_DrawPoly::GetPoint(int index) const {
  if (index < 0 || index >= GetPointCount()) return {};
  return m_vertices[static_cast<std::size_t>(index)];
}

void CQV_DrawPoly::RemoveLastPoint() {
  if (m_vertices.empty()) return;
  m_vertices.pop_back();
  RecomputeBounds();
}

// Only the vertices go; the bounds and the capacity count keep their values.
void CQV_DrawPoly::RemoveAll() { m_vertices.clear(); }

bool CQV_DrawPoly::RecomputeBounds() {
  if (m_vertices.empty()) return false;
  m_bounds = m_bounds.Normalized();
  // Starts from the first vertex, not from the old bounds, so the result is the box of the
  // vertices alone: (5, 9) and (2, 12) give left 2, top 9, right 5, bottom 12.
  ScreenRect bounds{m_vertices[0].x(), m_vertices[0].y(), m_vertices[0].x(), m_vertices[0].y()};
  for (const QPoint& vertex : m_vertices) {
    bounds.left = std::min(bounds.left, vertex.x());
    bounds.top = std::min(bounds.top, vertex.y());
    bounds.right = std::max(bounds.right, vertex.x());
    bounds.bottom = std::max(bounds.bottom, vertex.y());
  }
  const bool changed = !(bounds == m_bounds);
  m_bounds = bounds;
  return changed;
}

bool CQV_DrawPoly::Equals(const CQV_DrawPoly& other) const {
  return m_bounds == other.m_bounds && m_vertices == other.m_vertices;
}

std::unique_ptr<QRegion> CQV_DrawPoly::CreateRegion() const {
  if (m_vertices.empty()) return nullptr;
  const QPolygon polygon(QList<QPoint>(m_vertices.begin(), m_vertices.end()));
  return std::make_unique<QRegion>(polygon, Qt::OddEvenFill);
}

void CQV_DrawPoly::Draw(QPainter& painter) const {
  if (m_vertices.empty()) return;
  painter.save();
  // Each pixel becomes the pen colour OR the inverse of what is already there.
  painter.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
  // The low byte is red, so 0x00C0C0C0 gives red, green and blue of 192 each.
  QPen pen(QColor(kPenColor & 0xFF, (kPenColor >> 8) & 0xFF, (kPenColor >> 16) & 0xFF));
  pen.setWidth(1);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolygon(m_vertices.data(), GetPointCount());
  painter.restore();
}

void CQV_DrawPoly::DrawOn(CQV_GL& engine) const {
  // With no host window, the trace is written and nothing is shown.
  if (!engine.GetHostWindow()) {
    ViewTrace(L"pGL->GetDC renvoie NULL, GetLastError = %u\n", 0u);
    return;
  }
  engine.ShowOutline(this);
}
