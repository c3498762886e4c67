/*
 * Builds the help window of the touch-probe calibration from template 2002 and draws, into each of
 * its three picture controls, a grey sphere marked with the ten red touch points of one pass. The
 * constructor registers the touch-probe texts and templates. OnInitDialog then draws each picture
 * at the size its label already has.
 */
#include "CQV_DialogTouchProbeHelp.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <numbers>

#include "TouchProbeResources.h"

namespace {

// A sphere seen from the side with ten touch points: around its equator
// (pass 0), along a meridian from top to bottom (pass 1) or from left to
// right across its front (pass 2).
QPixmap TouchPicture(int pass, QSize size) {
  QPixmap picture(size);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(size.width() / 2.0, size.height() / 2.0);
  // The radius is 0.4 of the shorter side. For an 80 by 80 label the centre is (40, 40) and the
  // radius is 32, which leaves 8 pixels of margin for the 2.5-pixel dots.
  const double radius = 0.4 * std::min(size.width(), size.height());
  painter.setPen(QPen(Qt::darkGray, 1.5));
  painter.setBrush(QColor(220, 220, 220));
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(QColor(200, 30, 30));
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 10; ++i) {
    const double t = i / 9.0;
    QPointF point;
    if (pass == 0) {
      // The steps are 36 degrees round a full turn. The vertical part is scaled by 0.3, so the
      // ring is drawn as a flat ellipse. With radius 32, point 0 lands at (72, 40) and point 5 at
      // (8, 40).
      const double angle = 2.0 * std::numbers::pi * i / 10.0;
      point = centre + QPointF(radius * std::cos(angle), 0.3 * radius * std::sin(angle));
    } else {
      // For i from 0 to 9 the angle runs from -0.45π to +0.45π (about -81 to +81 degrees), so the
      // ends stop short of the sphere's edge at about 0.988 of the radius.
      const double angle = std::numbers::pi * (t - 0.5) * 0.9;
      const QPointF along(radius * std::sin(angle), 0.0);
      // Pass 1 swaps the offset onto the y axis, which runs from the top down in Qt. Pass 2 keeps
      // it on x, from left to right.
      point = pass == 1 ? centre + QPointF(along.y(), along.x()) : centre + along;
    }
    painter.drawEllipse(point, 2.5, 2.5);
  }
  return picture;
}

}  // namespace

CQV_DialogTouchProbeHelp::CQV_DialogTouchProbeHelp(QWidget* parent)
    : CQV_Dialog(kTouchProbeHelpTemplateId, parent, nullptr) {
  RegisterTouchProbeResources();
}

bool CQV_DialogTouchProbeHelp::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  for (int pass = 0; pass < 3; ++pass) {
    if (auto* label = Item<QLabel>(IDC_TP_HELP_PICTURES[pass])) label->setPixmap(TouchPicture(pass, label->size()));
  }
  return true;
}
