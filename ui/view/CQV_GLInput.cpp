// CQV_GL: navigation and selection gestures from the host's mouse and keys.
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "CQV_GL.h"
#include "CQV_PolyTracker.h"
#include "CQV_ViewHost.h"
#include "ConfigSettings.h"
#include "KeyCodes.h"
#include "ViewInput.h"

using namespace view_input;

namespace {

// SelectMode values of the settings record.
constexpr std::uint32_t kSelectRectangle = 0;
// Other SelectMode values pick the point under the cursor instead of running a gesture.
constexpr std::uint32_t kSelectLasso = 3;

}  // namespace

void CQV_GL::Pan(QPoint anchor, QPoint point) {
  // Pixels times projection units per pixel, with y negated because window y runs down: dragging
  // 10 px right at PixelSize 0.5 adds 5 to m_xTranslation.
  const double k = PixelSize();
  m_xTranslation -= static_cast<float>((anchor.x() - point.x()) * k);
  m_yTranslation += static_cast<float>((anchor.y() - point.y()) * k);
  // m_moving makes the release of the button repaint once more.
  m_moving = true;
}

void CQV_GL::BeginRotate(unsigned, QPoint point) {
  // The right button cancels a rubber band; a lasso ignores it.
  if (m_gesture == Gesture::zoomBand || m_gesture == Gesture::selectBand) {
    EndGesture(false);
    return;
  }
  // A running lasso ignores the right press; no rotation starts.
  if (m_gesture != Gesture::none) return;
  m_rotateAnchor = point;
  SetViewCursor(cursorZoomIn);
}

void CQV_GL::BeginPan(unsigned, QPoint point) {
  if (m_gesture != Gesture::none) return;
  m_panAnchor = point;
  SetViewCursor(cursorSizeAll);
}

void CQV_GL::EndMotion(unsigned, QPoint point, bool rightButton) {
  if (m_gesture == Gesture::lasso) {
    // Only a right release goes to the lasso, but either release may have ended it.
    if (rightButton) m_lasso->OnRButtonUp(point);
    if (!m_lasso->IsTracking()) EndGesture(true);
    return;
  }
  // A rotate, zoom or pan ends with one more repaint.
  if (m_moving) {
    m_moving = false;
    Repaint();
  }
}

void CQV_GL::OnMouseMove(unsigned flags, QPoint point) {
  if (m_gesture == Gesture::lasso) {
    m_lasso->OnMouseMove(point, flags & mkLButton);
    return;
  }
  if (m_gesture != Gesture::none) {
    // A band only moves its far corner and repaints the overlay; the scene is not drawn again.
    m_bandEnd = point;
    if (m_host) m_host->update();
    return;
  }
  if (flags & mkRButton) {
    const bool moved = point != m_rotateAnchor;
    if (flags & mkShift) {
      // The scale changes 0.01 per pixel of vertical drag: 50 px upward adds 0.5, clamped to
      // [0.0001, 10000].
      const float delta = static_cast<float>(m_rotateAnchor.y() - point.y()) / 100.0f;
      SetViewCursor(delta > 0.0f ? cursorZoomIn : cursorZoomOut);
      m_Scaling = std::clamp(m_Scaling + delta, kMinScaling, kMaxScaling);
      m_moving = true;
    } else if (flags & mkLButton) {
      Pan(m_rotateAnchor, point);
    } else if (m_is3D) {
      m_moving = true;
      const int axis = RotationAxis(m_rotationMode);
      // Free rotation (axis -1) changes no angle here; otherwise the axis angle moves one unit per
      // pixel of upward drag.
      if (axis >= 0) m_axisAngles[axis] += static_cast<float>(m_rotateAnchor.y() - point.y());
    }
    // The anchor follows the mouse, so each move applies only its own step.
    m_rotateAnchor = point;
    if (moved) Repaint();
    return;
  }
  // Once a select mode is on, motion only keeps the selection cursor.
  if (m_selectMode || m_deselectMode) {
    SetViewCursor(cursorSelect);
  } else if ((flags & mkLButton) && (flags & mkShift)) {
    m_selectMode = true;
    m_deselectMode = false;
    SetViewCursor(cursorSelect);
  } else if ((flags & mkLButton) && (flags & mkControl)) {
    m_deselectMode = true;
    m_selectMode = false;
    SetViewCursor(cursorSelect);
  } else if (flags & mkMButton) {
    Pan(m_panAnchor, point);
    m_panAnchor = point;
    Repaint();
  }
}

void CQV_GL::OnMouseWheel(unsigned, int delta, QPoint) {
  // Zero and negative deltas zoom out; each step divides or multiplies by 1.2, so a scale of 1
  // becomes 0.833 or 1.2.
  if (delta <= 0) {
    m_Scaling /= kWheelFactor;
    // At a limit the scale is clamped and the cursor stays as it was.
    if (m_Scaling < kMinScaling) {
      m_Scaling = kMinScaling;
    } else {
      SetViewCursor(cursorZoomOut);
    }
  } else {
    m_Scaling *= kWheelFactor;
    if (m_Scaling > kMaxScaling) {
      m_Scaling = kMaxScaling;
    } else {
      SetViewCursor(cursorZoomIn);
    }
  }
  Repaint();
}

void CQV_GL::OnLButtonDown(unsigned flags, QPoint point) {
  // While a lasso runs, every press goes to it and may end the gesture.
  if (m_gesture == Gesture::lasso) {
    m_lasso->OnLButtonDown(point);
    if (!m_lasso->IsTracking()) EndGesture(true);
    return;
  }
  if (m_gesture != Gesture::none) return;
  // A left press with the right button held only shows the pan cursor; OnMouseMove then pans.
  if (flags & mkRButton) {
    SetViewCursor(cursorSizeAll);
    return;
  }
  if (flags & mkShift) {
    m_selectMode = true;
    m_deselectMode = false;
  } else if (flags & mkControl) {
    m_deselectMode = true;
    m_selectMode = false;
  }
  // A plain press starts a zoom-to-rectangle band.
  if (!(flags & (mkShift | mkControl))) {
    StartGesture(flags, point);
    return;
  }
  SetViewCursor(cursorSelect);
  const std::uint32_t tool = GetConfigSettings()->SelectMode;
  // The rectangle and lasso tools start a gesture; any other tool picks the point under the
  // cursor.
  if (tool == kSelectRectangle || tool == kSelectLasso) {
    StartGesture(flags, point);
  } else if (m_selectMode || m_deselectMode) {
    PickPoint(flags, point, false);
  }
}

void CQV_GL::StartGesture(unsigned flags, QPoint point) {
  // The keys of the press decide what the gesture does, also when they are
  // let go before it ends.
  m_gestureFlags = flags;
  m_gestureDeselect = m_deselectMode;
  // Start and end are equal, so a release without motion gives an empty band that FinishGesture
  // rejects.
  m_gestureStart = m_bandEnd = point;
  if (!(flags & (mkShift | mkControl))) {
    m_gesture = Gesture::zoomBand;
    return;
  }
  // With Shift or Control, StartGesture runs only for the rectangle and lasso tools, so any other
  // value here means the lasso.
  if (GetConfigSettings()->SelectMode == kSelectRectangle) {
    m_gesture = Gesture::selectBand;
    return;
  }
  m_lasso = std::make_unique<CQV_PolyTracker>(CQV_DrawPoly());
  // The lasso's bounds must also exceed 5 px in each direction.
  m_lasso->m_minWidth = m_lasso->m_minHeight = kMinBandSize;
  m_gesture = Gesture::lasso;
  // A failed Track leaves no gesture; a lasso that already ended inside Track finishes at once.
  if (!m_lasso->Track(*this, point.x(), point.y())) {
    m_gesture = Gesture::none;
    m_lasso.reset();
  } else if (!m_lasso->IsTracking()) {
    EndGesture(true);
  }
}

bool CQV_GL::FinishGesture(bool accepted) {
  const Gesture gesture = m_gesture;
  // Cleared first, so the OnLButtonUp that EndGesture calls afterwards takes the idle path.
  m_gesture = Gesture::none;
  m_outline.reset();
  if (m_host) m_host->update();
  const ScreenRect band =
      ScreenRect{m_gestureStart.x(), m_gestureStart.y(), m_bandEnd.x(), m_bandEnd.y()}.Normalized();
  // The lasso leaves the member here, so it is released on every return path.
  std::unique_ptr<CQV_PolyTracker> lasso = std::move(m_lasso);
  if (!accepted) return false;
  if (gesture == Gesture::zoomBand || gesture == Gesture::selectBand) {
    // A band must exceed 5 px in both directions: a 5 by 40 band is rejected.
    if (band.Width() <= kMinBandSize || band.Height() <= kMinBandSize) return false;
  } else if (gesture == Gesture::lasso) {
    const ScreenRect& bounds = lasso->GetPolygon().GetBounds();
    if (!lasso->GetResult() || bounds.Width() <= kMinBandSize || bounds.Height() <= kMinBandSize) return false;
  } else {
    return false;
  }
  if (gesture == Gesture::zoomBand) {
    ZoomToRect(band);
    return true;
  }
  MakeCurrent();
  if (gesture == Gesture::selectBand) {
    // The flags and the deselect mode come from the press, not from the keys held now.
    m_selection.SetRect(m_host, GetViewTransform(), band, m_gestureFlags, m_gestureDeselect);
  } else {
    m_selection.SetPolygon(m_host, GetViewTransform(), lasso->GetPolygon(), m_gestureFlags, m_gestureDeselect);
  }
  // Repaint only when the host reports that the selection changed.
  if (PickSelection()) Repaint();
  return true;
}

void CQV_GL::EndGesture(bool accepted) {
  const unsigned flags = m_gestureFlags;
  const QPoint start = m_gestureStart;
  // The release of a successful gesture is the press's, as the host would have been told.
  if (FinishGesture(accepted)) OnLButtonUp(flags, start);
}

void CQV_GL::ZoomToRect(const ScreenRect& band) {
  const QSize client = GetClientSize();
  if (client.isEmpty()) return;
  // The larger fraction makes the whole band fit: a 200 by 50 band in an 800 by 600 window gives
  // 0.25, and the scale grows 4 times.
  double ratio = std::max(static_cast<double>(band.Width()) / client.width(),
                          static_cast<double>(band.Height()) / client.height());
  // Guards the divisions by ratio against zero.
  if (ratio == 0.0) ratio = 1.0;
  m_Scaling = std::clamp(static_cast<float>(m_Scaling / ratio), kMinScaling, kMaxScaling);
  const double k = PixelSize();
  const QPoint center = band.Center();
  const int dx = center.x() - client.width() / 2;
  const int dy = center.y() - client.height() / 2;
  // The translation is shifted by the band centre's pixel offset from the window centre (y
  // negated), then divided by ratio like the scale.
  m_xTranslation = static_cast<float>((m_xTranslation - dx * k) / ratio);
  m_yTranslation = static_cast<float>((m_yTranslation + dy * k) / ratio);
  Repaint();
}

bool CQV_GL::PickSelection() {
  const ui::WaitCursor wait;
  return m_viewHost && m_viewHost->Pick(m_selection);
}

void CQV_GL::PickPoint(unsigned flags, QPoint point, bool doubleClick) {
  MakeCurrent();
  m_selection.SetPoint(m_host, GetViewTransform(), point, doubleClick, flags, m_deselectMode);
  if (PickSelection()) Repaint();
}

void CQV_GL::OnLButtonUp(unsigned flags, QPoint point) {
  if (m_gesture == Gesture::lasso) {
    m_lasso->OnLButtonUp(point);
    if (!m_lasso->IsTracking()) EndGesture(true);  // else the user clicks further vertices
    return;
  }
  // A band ends at the release point.
  if (m_gesture != Gesture::none) {
    m_bandEnd = point;
    EndGesture(true);
    return;
  }
  if (flags & mkShift) SetViewCursor(cursorSelect);
  if (m_moving) {
    m_moving = false;
    Repaint();
  }
  if (flags & mkRButton) SetViewCursor(cursorZoomIn);
}

void CQV_GL::OnLButtonDblClk(unsigned flags, QPoint point) {
  if (m_gesture == Gesture::lasso) {
    m_lasso->OnLButtonDblClk(point);
    if (!m_lasso->IsTracking()) EndGesture(true);
    return;
  }
  if (m_gesture != Gesture::none) return;
  // A double click picks only when the held key matches the mode: Shift with select, Control with
  // deselect.
  if (((flags & mkShift) && m_selectMode) || ((flags & mkControl) && m_deselectMode)) PickPoint(flags, point, true);
}

void CQV_GL::OnKeyDown(unsigned key, unsigned repeatCount, unsigned) {
  if (m_gesture == Gesture::lasso) {
    m_lasso->OnKeyDown(key);
    if (!m_lasso->IsTracking()) EndGesture(true);
    return;
  }
  if (m_gesture != Gesture::none) {
    // Escape cancels a band; other keys are ignored while it runs.
    if (key == ui::VK_ESCAPE) EndGesture(false);
    return;
  }
  switch (key) {
    case ui::VK_SHIFT:
      if (!m_selectMode) {
        SetViewCursor(cursorSelect);
        m_selectMode = true;
      }
      return;
    case ui::VK_CONTROL:
      // Control while selecting turns on extend for the arrow keys instead of deselect.
      if (m_selectMode) {
        m_extend = true;
      } else if (!m_deselectMode) {
        SetViewCursor(cursorSelect);
        m_deselectMode = true;
      }
      return;
    case ui::VK_SPACE:
      // The current axis angle is folded into the rotation before the mode changes.
      FoldAxisRotation();
      // Cycles 1, 2, 4, 8, then back to 1 (free, X, Y, Z); back at free, all three angles reset.
      m_rotationMode = m_rotationMode >= rotateZ ? rotateFree : m_rotationMode * 2;
      if (m_rotationMode == rotateFree) m_axisAngles[0] = m_axisAngles[1] = m_axisAngles[2] = 0.0f;
      return;
    case ui::VK_LEFT:
    case ui::VK_UP:
    case ui::VK_RIGHT:
    case ui::VK_DOWN:
      // Only the first press acts, not auto-repeat, and only in select mode.
      if (m_selectMode && repeatCount == 1) OnArrowKey(key);
      return;
    default:
      return;
  }
}

void CQV_GL::OnArrowKey(unsigned key) {
  if (!m_viewHost) return;
  switch (key) {
    case ui::VK_LEFT: m_viewHost->SelectPrevious(m_extend); break;
    case ui::VK_UP: m_viewHost->SelectNextPoint(m_extend); break;
    case ui::VK_RIGHT: m_viewHost->SelectNext(m_extend); break;
    case ui::VK_DOWN: m_viewHost->SelectPreviousPoint(m_extend); break;
    default: break;
  }
}

void CQV_GL::OnKeyUp(unsigned key, unsigned, unsigned) {
  // Letting Shift go ends select mode; letting Control go ends extend and deselect mode.
  if (key == ui::VK_SHIFT) {
    if (m_selectMode) {
      m_selectMode = false;
      SetViewCursor(cursorArrow);
    }
  } else if (key == ui::VK_CONTROL) {
    m_extend = false;
    if (m_deselectMode) {
      m_deselectMode = false;
      SetViewCursor(cursorArrow);
    }
  }
}
