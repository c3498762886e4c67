/*
 * Normalizing and overlap tests for ScreenRect; Touches counts shared edges, so {0,0,10,10} and
 * {10,0,20,10} touch, while neither is strictly inside the other.
 */
#include "ScreenRect.h"

#include <algorithm>

ScreenRect ScreenRect::Normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

bool ScreenRect::Touches(const ScreenRect& other) const {
  return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
}

bool ScreenRect::IsStrictlyInside(const ScreenRect& other) const {
  return left > other.left && right < other.right && top > other.top && bottom < other.bottom;
}
