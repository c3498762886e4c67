#include "ViewPicture.h"

#include "TestOutput.h"

namespace uitest {

QImage RenderView(QWidget& view) { return view.grab().toImage(); }

QImage SaveViewPicture(QWidget& view, const std::string& name) {
  QImage picture = RenderView(view);
  SavePicture(picture, name);
  return picture;
}

}  // namespace uitest
