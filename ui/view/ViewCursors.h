// The cursors of the views, by the kind numbers of CQV_GL::ViewCursor: a
// magnifier with "+" (zoom in, rotate), with "-" (zoom out), a cross with a
// small frame (selection), the size-all and the arrow cursors.
#pragma once

#include <QCursor>

QCursor ViewCursorShape(int kind);
