// CQV_DialogView: a control of a dialog turned into an OpenGL view. It takes
// the place of a placeholder control (SubclassDlgItem), makes the view
// engine for itself, owns a trackball when it is a 3D view, forwards the
// mouse and keys to the engine and keeps the box that "Fit All" zooms to.
// The selection operations of the engine's host do nothing here; the
// positioning view and the driver's camera view derive from it.
//
// A right-button drag swallows the next context-menu request (as does the
// first request after the view is made); the request itself goes to
// OnContextMenu, which shows nothing here. While a selection gesture runs
// (rectangle or lasso) the engine's tracker owns the mouse: its presses,
// moves and releases, the release of a press it took and the double click
// that follows such a press (and its release), also when that press or its
// release ended the gesture, go to the engine alone (no trackball rotation,
// no menu, no fit). Enter, Escape and F1 that no gesture takes are left to
// the window. A new size sets the engine's viewport and projection and
// draws the scene again. GUI thread only.
#pragma once

#include "CQV_BoundingBox.h"
#include "CQV_GL.h"
#include "CQV_TrackBall.h"
#include "CQV_ViewHost.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace ui {
class TemplateDialog;
}

class CQV_DialogView : public QWidget, public CQV_ViewHost {
 public:
  // Half-size of the projection a new view starts with.
  static constexpr float kInitialHalfSize = 200.0f;

  explicit CQV_DialogView(bool is3D, QWidget* parent = nullptr);
  ~CQV_DialogView() override;

  // Takes the place of the dialog's control `id` and starts the view; false
  // without such a control.
  bool SubclassDlgItem(int id, ui::TemplateDialog& dialog);
  // The window is attached: makes the engine (the view draws nothing when it
  // cannot), a 3D view's trackball and standard orientation, a 2D view's
  // render mode, and the scene for the client size.
  virtual void InitView();

  // The engine's host operations; nothing is picked or stepped here.
  bool Pick(CQV_SelectionArea& area) override;
  void SelectNextPoint(bool extend) override;
  void SelectPreviousPoint(bool extend) override;
  void SelectPrevious(bool extend) override;
  void SelectNext(bool extend) override;

  bool Is3D() const { return m_b3D != 0; }
  CQV_GL* GetGL() const { return m_pGL.get(); }
  CQV_TrackBall* GetTrackBall() const { return m_pTrackBall.get(); }
  const CQV_BoundingBox* GetFitBox() const { return m_pBoundingBox.get(); }
  // "Fit All": zooms to the fit box (nothing without one).
  void FitAll();
  // A context-menu request at a screen point; (-1, -1) when it came from the
  // keyboard. The base shows nothing.
  virtual void OnContextMenu(QPoint screenPoint);

 protected:
  // Draws the scene when the engine needs a new frame; the base draws
  // nothing.
  virtual void OnPaint();
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

  // The view has a new client size: trackball, viewport and projection for
  // it, and a new frame.
  virtual void OnSize(int width, int height);
  void resizeEvent(QResizeEvent* event) override;

  // A selection gesture (rectangle or lasso) runs: the mouse and keys are its.
  bool IsTracking() const { return m_pGL != nullptr && m_pGL->IsGestureRunning(); }

  // Gives the trackball the orientation of the standard 3D view.
  void ResetTrackBallOrientation();

  std::int32_t m_b3D;
  std::int32_t m_bMenuAllowed = 0;        // 0: the next context-menu request is swallowed
  std::int32_t m_bRightDragStarted = 0;   // set by the first move with the right button
  std::unique_ptr<CQV_GL> m_pGL;
  std::unique_ptr<CQV_TrackBall> m_pTrackBall;
  std::unique_ptr<CQV_BoundingBox> m_pBoundingBox;  // the fit box

 private:
  void OnRightButtonUp(QMouseEvent* event);
  // Events while a selection gesture runs, the release of a press the
  // gesture took and the double click after such a press; true when the
  // event was the tracker's.
  bool PressToTracker(QMouseEvent* event);
  bool ReleaseToTracker(QMouseEvent* event);

  Qt::MouseButtons m_trackerButtons;  // pressed while a gesture ran: their release is its too
  bool m_pressToGesture = false;      // the last press went to a running gesture
};
