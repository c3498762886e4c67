// Pictures of views for the tests: what a view window shows, as an image,
// and saved as a PNG in the test's output folder.
#pragma once

#include <QImage>
#include <QWidget>

#include <filesystem>
#include <string>

namespace uitest {

// The view window as it paints itself now (its scene drawn when it needs it).
QImage RenderView(QWidget& view);
// RenderView saved as <TestOutputFolder>/<name>.png; answers the picture.
QImage SaveViewPicture(QWidget& view, const std::string& name);

}  // namespace uitest
