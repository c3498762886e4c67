// xelto-demo-view SCAN.taz PICTURE.png [WIDTH HEIGHT]: draws the stripes of
// a scan with the kit's view engine (OpenGL off-screen, no screen needed),
// in the engine's 3D view, yellow on a dark blue ground,
// and saves the picture as a PNG. The demo host has no Qt of its own: it
// runs this program for its picture.
#include "AppHost.h"
#include "CQV_BoundingBox.h"
#include "CQV_GL.h"
#include "CQV_ListStripe.h"
#include "CQV_StripeGI.h"
#include "CQV_ZEBFile.h"
#include "ConfigSettings.h"
#include "Text.h"

#include <GL/gl.h>

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The scan's stripes in a window of their own, fitted to its box.
class ScanPicture : public QWidget {
 public:
  ScanPicture(CQV_ZEBFile& scan, QSize size) {
    resize(size);
    for (int i = 0; i < scan.GetListStripe()->GetSize(); ++i) {
      auto item = std::make_unique<CQV_StripeGI>(scan.GetListStripe()->GetAt(i));
      item->SetColor(255, 220, 0);
      item->GetPointSizeRef() = 2.0f;
      m_items.push_back(std::move(item));
    }
    const CQV_BoundingBox* box = scan.GetBoundingBox();
    if (box != nullptr) {
      m_centre = CQV_Point((box->m_min.x + box->m_max.x) / 2, (box->m_min.y + box->m_max.y) / 2,
                           (box->m_min.z + box->m_max.z) / 2);
      // Half the box's diagonal: the box fits whatever way it turns.
      const double dx = box->m_max.x - box->m_min.x, dy = box->m_max.y - box->m_min.y, dz = box->m_max.z - box->m_min.z;
      m_halfSize = 0.45 * std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    m_engine = CQV_GL::Create(this, CQV_GL::targetOffscreen, true);
    if (!m_engine) return;
    m_engine->m_gradient = false;
    m_engine->SetBackgroundColor(0x20, 0x20, 0x60);
    m_engine->SetStandardView(CQV_GL::view3D);
    m_engine->InitScene(size.width(), size.height(), static_cast<float>(std::max(m_halfSize, 1.0)), false);
  }
  bool IsReady() const { return m_engine != nullptr && !m_items.empty(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    m_engine->PaintHost(painter, [this] {
      m_engine->BeginScene(true, false);
      glDisable(GL_LIGHTING);
      glTranslated(-m_centre.x, -m_centre.y, -m_centre.z);
      for (const auto& item : m_items) item->Draw();
      m_engine->EndScene();
    });
  }

 private:
  std::vector<std::unique_ptr<CQV_StripeGI>> m_items;
  std::unique_ptr<CQV_GL> m_engine;
  CQV_Point m_centre;
  double m_halfSize = 1.0;
};

}  // namespace

int main(int argc, char** argv) {
  std::int64_t width = 640, height = 480;
  if ((argc != 3 && argc != 5) ||
      (argc == 5 && (!platform::ParseInt(argv[3], width) || !platform::ParseInt(argv[4], height) || width < 16 ||
                     height < 16 || width > 4096 || height > 4096))) {
    std::fputs("usage: xelto-demo-view SCAN.taz PICTURE.png [WIDTH HEIGHT]\n", stderr);
    return 2;
  }
  platform::EnsureApplication();
  SetConfigSettingsDefaults(*GetConfigSettings());
  CQV_ZEBFile scan(platform::Utf8ToWide(argv[1]), nullptr);
  if (!scan.OpenFile(0) || scan.GetListStripe() == nullptr) {
    std::fprintf(stderr, "xelto-demo-view: cannot read %s: %s\n", argv[1], scan.GetLastError().c_str());
    return 1;
  }
  ScanPicture view(scan, QSize(static_cast<int>(width), static_cast<int>(height)));
  if (!view.IsReady()) {
    std::fprintf(stderr, "xelto-demo-view: no view of %s: %s\n", argv[1], CQV_GL::GetCreateError().c_str());
    return 1;
  }
  // Written beside and renamed: a picture that fails leaves the old one.
  const QImage picture = view.grab().toImage();
  QSaveFile file(QString::fromUtf8(argv[2]));
  if (picture.isNull() || !file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
    std::fprintf(stderr, "xelto-demo-view: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
