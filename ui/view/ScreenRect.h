// A window rectangle with the system's edge rule: left and top inside,
// right and bottom outside (a rectangle of width w spans left .. left + w - 1).
#pragma once

#include <QPoint>

struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  QPoint Center() const { return {(left + right) / 2, (top + bottom) / 2}; }

  // Left/right and top/bottom swapped where needed so that width and
  // height are not negative.
  ScreenRect Normalized() const;
  ScreenRect Inflated(int d) const { return {left - d, top - d, right + d, bottom + d}; }
  // The right and bottom edges are outside.
  bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
  // Shares at least a point with the other rectangle, touching edges counted.
  bool Touches(const ScreenRect& other) const;
  // Lies inside the other rectangle without touching its edges.
  bool IsStrictlyInside(const ScreenRect& other) const;

  bool operator==(const ScreenRect&) const = default;
};
