// The OpenGL view engine behind every 3D view: it renders a host window's
// scene off-screen (OffscreenContext) into an image that the host paints,
// keeps the view transform (translation, rotation matrix, extra rotation
// about one axis, uniform scale) and an orthographic projection, turns mouse
// and key input into navigation (rotate, pan, zoom, zoom to a rectangle) and
// selection gestures (rectangle, lasso, point), draws an axis trihedron with
// letter labels and text through bitmap-font display lists, and drives two
// lights. The transform of every frame is kept in software (ViewTransform),
// so gestures are mapped without reading the OpenGL state.
//
// Hosting: the host window is a QWidget. Its paintEvent calls PaintHost with
// the function that draws its scene (BeginScene ... EndScene); the engine
// renders only when the host was invalidated (Repaint, a resize) and paints
// the last frame and the outline of a running gesture. A frame presented
// outside painting (EndScene, Present) is shown without drawing the scene
// again; its pixels are read back when it is painted, so that frames
// presented faster than the host paints cost one read-back. The host forwards its mouse and key events (with the key flags of
// view_input; it should track the mouse so that a lasso follows it between
// clicks); when it implements CQV_ViewHost it receives the selection
// gestures and the arrow keys. The keys held at a gesture's press decide
// whether it selects or deselects, also when they are let go before it ends.
//
// Archive form: the rotation matrix (CQV_Matrix's form), version word 1,
// then m_Scaling, m_xTranslation, m_yTranslation as floats (144 bytes).
// Values out of range load as 1 or 0 with a trace.
#pragma once

#include <QImage>
#include <QPoint>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CQV_BoundingBox.h"
#include "CQV_DrawPoly.h"
#include "CQV_Light.h"
#include "CQV_Matrix.h"
#include "CQV_SelectionArea.h"
#include "OffscreenContext.h"
#include "ScreenRect.h"
#include "Serializable.h"
#include "ViewTransform.h"
#include "WaitCursor.h"

class QPainter;
class QWidget;
class CQV_PolyTracker;
class CQV_ViewHost;

class CQV_GL : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_GL)

  enum RenderTarget : std::uint32_t { targetWindow = 0, targetOffscreen = 1 };
  enum RenderMode : std::uint32_t { renderWireframe = 1, renderFlat = 2, renderSmooth = 4, renderFlatColors = 8 };
  enum RotationMode : std::int32_t { rotateFree = 1, rotateX = 2, rotateY = 4, rotateZ = 8 };
  // The cursors the engine shows: 150, 152 and 155 are the core's cursor
  // resources (zoom in or rotate, zoom out, selection).
  enum ViewCursor { cursorArrow = 0, cursorZoomIn = 150, cursorZoomOut = 152, cursorSelect = 155, cursorSizeAll = 1 };
  // Standard views.
  enum StandardView { view3D = 0, viewTop, viewBottom, viewRight, viewLeft, viewFront, viewBack };

  static constexpr float kMinScaling = 0.0001f;
  static constexpr float kMaxScaling = 10000.0f;
  static constexpr float kWheelFactor = 1.2f;
  static constexpr float kMaxTranslation = 50000.0f;  // loaded translations beyond are refused
  static constexpr int kMinBandSize = 5;              // a gesture must be larger in both directions
  static constexpr double kDepthRange = 100000.0;     // the projection spans -/+ this in depth

  // An engine for the host window (none for one made by an archive):
  // defaults of a view, both lights at their defaults, no context yet.
  explicit CQV_GL(QWidget* host = nullptr);
  CQV_GL(const CQV_GL&) = delete;
  CQV_GL& operator=(const CQV_GL&) = delete;
  ~CQV_GL() override;

  // Makes the engine for the host window and opens its context; null when
  // that fails, with the reason in GetCreateError (the host then draws
  // nothing). The font lists are made for hosts that are views
  // (CQV_ViewHost, CVaristaneView).
  static std::unique_ptr<CQV_GL> Create(QWidget* host, std::uint32_t renderTarget, bool is3D);
  // Why the last Create of the process failed; empty after a success.
  static const std::string& GetCreateError();

  void Serialize(platform::Archive& archive) override;

  bool MakeCurrent();
  // Viewport, projection, shading and lights for a new size; true (nothing
  // done) when the client area is empty. `recreate` makes the framebuffer again.
  bool InitScene(int width, int height, float halfSize, bool recreate);
  // Viewport over the client area, shading, lights and the projection for a
  // new half-size (nothing for a window of no size).
  void SetupProjection(float halfSize);
  // Clears (and draws the gradient), then loads the view transform.
  void BeginScene(bool clear, bool noGradient);
  // Keeps the model-view of the frame, restores the one before and
  // presents the frame.
  void EndScene();
  // Presents the current frame again.
  void Present();
  void SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void ApplyLights(bool recompute);
#ifndef XELTO_DRIVER_BUILD
  // Rotation of a standard view (StandardView); axis angles reset.
  void SetStandardView(int view);
  // Axis trihedron from (x, y, z), each axis length / 20 long, labelled.
  void DrawAxes(float x, float y, float z, float length, bool keepDepth);
#endif
  // The one-byte text at the current raster position.
  void DrawText(const char* text);
  // Window rectangle covered by the box in the last frame.
  ScreenRect GetBoxScreenRect(const CQV_BoundingBox& box) const;
  // Fits the box into the window (nothing without one) and paints at once.
  void ZoomToBox(const CQV_BoundingBox* box);

  // Input forwarded by the host: key flags of view_input and the window
  // point (y downward); keys as virtual-key codes.
  void OnLButtonDown(unsigned flags, QPoint point);
  void OnLButtonUp(unsigned flags, QPoint point);
  void OnLButtonDblClk(unsigned flags, QPoint point);
  void BeginRotate(unsigned flags, QPoint point);  // right button down
  void BeginPan(unsigned flags, QPoint point);     // middle button down
  // Right (rightButton) or middle button up.
  void EndMotion(unsigned flags, QPoint point, bool rightButton = true);
  void OnMouseMove(unsigned flags, QPoint point);
  void OnMouseWheel(unsigned flags, int delta, QPoint point);
  void OnKeyDown(unsigned key, unsigned repeatCount, unsigned flags);
  void OnKeyUp(unsigned key, unsigned repeatCount, unsigned flags);

  // Host painting.
  // True when the scene must be drawn again before it is painted.
  bool NeedsRender() const;
  // From the host's paintEvent: draws the scene through `render` when
  // needed, then paints the frame and the outline of a running gesture.
  void PaintHost(QPainter& painter, const std::function<void()>& render);
  // Asks the host to draw the scene again (invalidates without erasing).
  void Repaint();
  // Shows a lasso outline over the clean scene (none: no outline).
  void ShowOutline(const CQV_DrawPoly* polygon);
  void SetViewCursor(ViewCursor cursor);

  // State.
  QWidget* GetHostWindow() const { return m_host; }
  bool HasContext() const { return m_context.IsValid(); }
  // The frame presented last (read from the framebuffer when it was
  // presented since the last read).
  const QImage& GetFrame();
  ViewCursor GetViewCursor() const { return m_cursor; }
  // The transform of the last frame (the one gestures are mapped through).
  ViewTransform GetViewTransform() const;
  // A scene was drawn: the transform is that of a frame.
  bool HasDrawnScene() const { return m_sceneDrawn; }
  const CQV_Matrix& GetLastModelView() const { return m_lastModelView; }
  const CQV_Matrix& GetProjection() const { return m_projection; }
  CQV_Matrix& GetRotationMatrix() { return m_rotation; }
  CQV_SelectionArea& GetSelectionArea() { return m_selection; }
  CQV_Light& GetLight(int index) { return m_lights[index & 1]; }
  bool IsGestureRunning() const;
  QSize GetClientSize() const;

  float m_xTranslation = 0.0f;
  float m_yTranslation = 0.0f;
  float m_Scaling = 1.0f;
  float m_axisAngles[3] = {0.0f, 0.0f, 0.0f};
  float m_halfSize = 20.0f;
  float m_background[3] = {32.0f / 255.0f, 32.0f / 255.0f, 96.0f / 255.0f};
  float m_fitMargin = 1.2f;
  float m_gradientFactor = 1.6f;
  bool m_gradient = false;
  bool m_moving = false;
  bool m_waitCursor = true;
  std::uint32_t m_renderMode = renderFlat;
  std::int32_t m_rotationMode = rotateFree;
  bool m_selectMode = false;
  bool m_deselectMode = false;
  bool m_extend = false;

 private:
  enum class Gesture { none, zoomBand, selectBand, lasso };

  bool OpenContext();
  bool EnsureOffscreenBitmap();
  // The framebuffer at this size, the frame presented in it read first
  // when the framebuffer is made again.
  bool ResizeFramebuffer(QSize size);
  // Shading, polygon mode and lighting of the render mode; `full` adds
  // the colour material and normalisation that InitScene sets.
  void ApplyRenderMode(bool full);
  void LoadProjection();
  CQV_Matrix SceneModelView() const;
  void DrawGradient();
  void CreateFontLists();
  // Marks the framebuffer's content as the frame to show and asks the host
  // to paint; the pixels are read once, when the frame is painted or asked
  // for, however many frames were presented in between.
  void PresentFrame();
  void ReadPresentedFrame();
  QSize FramebufferSize() const;
  // Projection units per pixel.
  double PixelSize() const;
  void Pan(QPoint anchor, QPoint point);
  void ZoomToRect(const ScreenRect& rect);
  void StartGesture(unsigned flags, QPoint point);
  // Ends the running gesture: a zoom or a selection when it was accepted
  // and is large enough (true), nothing otherwise.
  bool FinishGesture(bool accepted);
  // FinishGesture, then, after a success, the release of the press.
  void EndGesture(bool accepted);
  void PickPoint(unsigned flags, QPoint point, bool doubleClick);
  // The host's pick of the recorded gesture (none without a dialog-hosted
  // view), under the wait cursor; true when the view must be repainted.
  bool PickSelection();
  // The axis (0, 1, 2) that a rotation mode turns about; -1 for free rotation.
  static int RotationAxis(std::int32_t mode);
  void FoldAxisRotation();
  void OnArrowKey(unsigned key);
#ifndef XELTO_DRIVER_BUILD
  void DrawAxisLabels(const CQV_Point& origin, const CQV_Point ends[3]);
#endif

  QWidget* m_host = nullptr;
  CQV_ViewHost* m_viewHost = nullptr;
  std::uint32_t m_renderTarget = targetOffscreen;
  bool m_is3D = true;
  OffscreenContext m_context;
  QImage m_frame;
  bool m_framePresented = false;  // the framebuffer holds a frame newer than m_frame
  bool m_renderPending = true;
  bool m_painting = false;
  // The wait cursor of a full redraw, from BeginScene to EndScene.
  std::optional<ui::WaitCursor> m_waitDuringFrame;
  unsigned m_fontBase = 0;
  CQV_Matrix m_rotation;
  CQV_Matrix m_lastModelView;
  bool m_sceneDrawn = false;
  CQV_Matrix m_savedModelView;
  CQV_Matrix m_projection;
  std::array<int, 4> m_viewport{0, 0, 0, 0};
  int m_viewportWidth = 0;
  int m_viewportHeight = 0;
  float m_aspect = 1.0f;
  CQV_Light m_lights[2];
  QPoint m_rotateAnchor;
  QPoint m_panAnchor;
  ViewCursor m_cursor = cursorArrow;
  CQV_SelectionArea m_selection;
  // The gesture that runs.
  Gesture m_gesture = Gesture::none;
  unsigned m_gestureFlags = 0;
  bool m_gestureDeselect = false;  // the deselect mode at the press: the gesture removes from the selection
  QPoint m_gestureStart;
  QPoint m_bandEnd;
  std::unique_ptr<CQV_PolyTracker> m_lasso;
  std::optional<CQV_DrawPoly> m_outline;
};
