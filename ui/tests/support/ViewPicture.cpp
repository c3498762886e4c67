/*
 * Grabs a view widget into an image, optionally saving it, and measures how many model points fall
 * on pixels that pass a colour test.
 */
#include "ViewPicture.h"

#include "TestOutput.h"

namespace uitest {

QImage RenderView(QWidget& view) { return view.grab().toImage(); }

QImage SaveViewPicture(QWidget& view, const std::string& name) {
  QImage picture = RenderView(view);
  SavePicture(picture, name);
  return picture;
}

// The alpha byte is masked off, so only the colour bits decide.
bool IsWhite(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }
bool IsRed(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFF0000; }

bool HasPixelNear(const QImage& picture, QPoint p, PixelTest test) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      if (picture.valid(q) && test(picture.pixel(q))) return true;
    }
  }
  return false;
}

double ShareOfPoints(const QImage& frame, const ViewTransform& transform, const std::vector<CQV_Point>& points,
                     PixelTest test) {
  // No points gives 0 rather than a division by zero. A point the transform gives no pixel for
  // counts as a miss.
  if (points.empty()) return 0.0;
  int hits = 0;
  for (const CQV_Point& point : points) {
    const std::optional<QPoint> pixel = transform.Pixel(point);
    hits += pixel && HasPixelNear(frame, *pixel, test) ? 1 : 0;
  }
  return static_cast<double>(hits) / static_cast<double>(points.size());
}

}  // namespace uitest
