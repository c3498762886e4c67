/*
 * Maps between model space and the view's window through GLU, using the transform's matrices and
 * viewport. It turns GL's bottom-up window y into top-down client pixels and rounds it.
 */
#include "ViewTransform.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>

// gluProject fails when the point's clip w is 0, and gluUnProject when the combined matrix cannot
// be inverted; either answers no value.
std::optional<WindowPoint> ViewTransform::Project(const CQV_Point& point) const {
  WindowPoint out;
  if (!gluProject(point.x, point.y, point.z, modelView.GetElements(), projection.GetElements(), viewport.data(),
                  &out.x, &out.y, &out.z)) {
    return std::nullopt;
  }
  return out;
}

std::optional<CQV_Point> ViewTransform::UnProject(const WindowPoint& point) const {
  CQV_Point out;
  if (!gluUnProject(point.x, point.y, point.z, modelView.GetElements(), projection.GetElements(), viewport.data(),
                    &out.x, &out.y, &out.z)) {
    return std::nullopt;
  }
  return out;
}

std::optional<QPoint> ViewTransform::Pixel(const CQV_Point& point) const {
  const std::optional<WindowPoint> window = Project(point);
  if (!window) return std::nullopt;
  // y is flipped against the client height: with height 480, window y 100.4 becomes 379.6, rounded
  // to 380.
  return QPoint(RoundHalfUp(window->x), RoundHalfUp(clientHeight - window->y));
}

ScreenRect ViewTransform::BoxScreenRect(const CQV_BoundingBox& box) const {
  double minX = std::numeric_limits<double>::max(), minY = minX;
  double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
  for (const CQV_Point& corner : box.GetCorners()) {
    const std::optional<WindowPoint> window = Project(corner);
    // Corners that cannot be projected are left out of the bounds.
    if (!window) continue;
    const double flippedY = clientHeight - window->y;
    minX = std::min(minX, window->x);
    maxX = std::max(maxX, window->x);
    minY = std::min(minY, flippedY);
    maxY = std::max(maxY, flippedY);
  }
  // No projected corner leaves min above max, giving the rectangle -1, -1, 1, 1.
  if (minX > maxX) return ScreenRect{}.Inflated(1);  // no corner projects
  const ScreenRect rect =
      ScreenRect{RoundHalfUp(minX), RoundHalfUp(minY), RoundHalfUp(maxX), RoundHalfUp(maxY)}.Normalized();
  // A result with zero width or height grows by 1 on each side so it never counts as empty.
  return rect.IsEmpty() ? rect.Inflated(1) : rect;
}

// Fills the glOrtho entries in column-major order, with the translation at 12..14; the other
// entries are those of a default CQV_Matrix.
CQV_Matrix OrthoProjection(double left, double right, double bottom, double top, double zNear, double zFar) {
  CQV_Matrix m;
  m[0] = 2.0 / (right - left);
  m[5] = 2.0 / (top - bottom);
  m[10] = -2.0 / (zFar - zNear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zFar + zNear) / (zFar - zNear);
  return m;
}

int RoundHalfUp(double value) {
  // floor(x + 0.5) rounds halves upward: 2.5 gives 3, -2.5 gives -2.
  const double rounded = std::floor(value + 0.5);
  constexpr double kLimit = 1 << 30;  // far outside any window; keeps the conversion defined
  return static_cast<int>(std::clamp(rounded, -kLimit, kLimit));
}
