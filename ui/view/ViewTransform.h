// The transform of one frame of a view, kept in software: model-view and
// projection matrices, viewport and client size. Screen gestures are mapped
// through a copy of it, so selection never reads the OpenGL state.
#pragma once

#include <QPoint>

#include <array>
#include <optional>

#include "CQV_BoundingBox.h"
#include "CQV_Matrix.h"
#include "ScreenRect.h"

struct WindowPoint {
  double x = 0.0;  // OpenGL window coordinates: y grows upward
  double y = 0.0;
  double z = 0.0;  // depth, 0 (near) to 1 (far)
};

struct ViewTransform {
  CQV_Matrix modelView;
  CQV_Matrix projection;
  std::array<int, 4> viewport{0, 0, 0, 0};  // x, y, width, height
  int clientWidth = 0;
  int clientHeight = 0;

  // gluProject of a model point; none when it projects to infinity.
  std::optional<WindowPoint> Project(const CQV_Point& point) const;
  // gluUnProject of a window point; none for a singular transform.
  std::optional<CQV_Point> UnProject(const WindowPoint& point) const;
  // The pixel of the window (y downward) under a model point: the projected
  // position with y flipped (client height - y), rounded to the nearest
  // pixel with halves upward.
  std::optional<QPoint> Pixel(const CQV_Point& point) const;
  // The window rectangle (y downward) covered by the box's eight corners,
  // inflated by 1 on every side when it is empty.
  ScreenRect BoxScreenRect(const CQV_BoundingBox& box) const;
};

// The orthographic projection of glOrtho.
CQV_Matrix OrthoProjection(double left, double right, double bottom, double top, double zNear, double zFar);

// Rounds to the nearest integer, halves upward.
int RoundHalfUp(double value);
