// Pictures of views for the tests: what a view window shows, as an image,
// and saved as a PNG in the test's output folder; the colours found at the
// pixels of model points.
#pragma once

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "CQV_Point.h"
#include "ViewTransform.h"

namespace uitest {

// The view window as it paints itself now (its scene drawn when it needs it).
QImage RenderView(QWidget& view);
// RenderView saved as <TestOutputFolder>/<name>.png; answers the picture.
QImage SaveViewPicture(QWidget& view, const std::string& name);

using PixelTest = bool (*)(QRgb);
bool IsWhite(QRgb pixel);
bool IsRed(QRgb pixel);
// Whether a pixel of the 3 x 3 around p passes the test.
bool HasPixelNear(const QImage& picture, QPoint p, PixelTest test);
// The share of the points whose pixel through the frame's transform (or a
// neighbour of it) passes the test.
double ShareOfPoints(const QImage& frame, const ViewTransform& transform, const std::vector<CQV_Point>& points,
                     PixelTest test);

}  // namespace uitest
