/*
 * Draws the view cursors onto transparent 32 x 32 pixmaps and maps cursor kinds to them, falling
 * back to Qt's size-all or arrow cursor.
 */
#include "ViewCursors.h"

#include <QBitmap>
#include <QPainter>
#include <QPixmap>

#include "CQV_GL.h"

namespace {

// A 32 x 32 cursor drawn in black with a white outline.
template <typename Draw>
QCursor DrawnCursor(int hotX, int hotY, Draw&& draw) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The wide white pen draws first and the thin black pen repeats the shape on top, leaving a
  // white rim; antialiasing off keeps the edges hard.
  painter.setPen(QPen(Qt::white, 3));
  draw(painter);
  painter.setPen(QPen(Qt::black, 1));
  draw(painter);
  painter.end();
  return QCursor(pixmap, hotX, hotY);
}

QCursor Magnifier(bool plus) {
  // The hot spot 10, 10 is the centre of the lens circle.
  return DrawnCursor(10, 10, [plus](QPainter& p) {
    p.drawEllipse(3, 3, 14, 14);
    p.drawLine(15, 15, 26, 26);
    p.drawLine(6, 10, 14, 10);
    if (plus) p.drawLine(10, 6, 10, 14);
  });
}

QCursor Selection() {
  // The hot spot is where the cross lines meet.
  return DrawnCursor(8, 8, [](QPainter& p) {
    p.drawLine(8, 1, 8, 15);
    p.drawLine(1, 8, 15, 8);
    p.drawRect(14, 14, 10, 8);
  });
}

}  // namespace

QCursor ViewCursorShape(int kind) {
  switch (kind) {
    case CQV_GL::cursorZoomIn: return Magnifier(true);
    case CQV_GL::cursorZoomOut: return Magnifier(false);
    case CQV_GL::cursorSelect: return Selection();
    case CQV_GL::cursorSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}
