// CQV_GL: viewport, projection, lights, frames, standard views, axes and
// boxes on screen.
#include <GL/gl.h>

#include <QWidget>

#include <algorithm>
#include <cmath>

#include "CQV_GL.h"

namespace {

// The rotation by `degrees` about the X (0), Y (1) or Z (2) axis.
CQV_Matrix AxisRotation(int axis, double degrees) {
  CQV_Matrix rotation;
  // Only the chosen axis gets a non-zero angle. The final true makes SetRotationXYZ read the
  // angles as degrees, the same way SetStandardView's table is read.
  const double angles[3] = {axis == 0 ? degrees : 0.0, axis == 1 ? degrees : 0.0, axis == 2 ? degrees : 0.0};
  rotation.SetRotationXYZ(angles[0], angles[1], angles[2], true);
  return rotation;
}

}  // namespace

// Maps the rotation mode to an index into m_axisAngles. Any other mode gives -1, which every
// caller here checks before indexing.
int CQV_GL::RotationAxis(std::int32_t mode) {
  switch (mode) {
    case rotateX: return 0;
    case rotateY: return 1;
    case rotateZ: return 2;
    default: return -1;
  }
}

bool CQV_GL::InitScene(int width, int height, float halfSize, bool recreate) {
  const QSize client = GetClientSize();
  // An empty client area, with zero width or zero height, skips all set-up before any GL call.
  if (client.isEmpty()) return true;
  if (recreate && m_context.HasFramebuffer()) ResizeFramebuffer(client);
  EnsureOffscreenBitmap();
  if (!MakeCurrent()) return false;
  // A zero height uses the width itself as the aspect instead of dividing by zero. For 800 x 400
  // the aspect is 2.
  m_aspect = height == 0 ? static_cast<float>(width) : static_cast<float>(width) / static_cast<float>(height);
  m_viewportWidth = width;
  m_viewportHeight = height;
  // m_halfSize must be stored before ApplyLights and LoadProjection, because both read it.
  m_halfSize = halfSize;
  if (m_is3D) {
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
  }
  // true asks for the full set-up, which adds color material, two-sided lighting and GL_NORMALIZE.
  ApplyRenderMode(true);
  ApplyLights(true);
  // m_viewport is kept for GetViewTransform, so later projections use the same numbers OpenGL was
  // given.
  m_viewport = {0, 0, width, height};
  glViewport(0, 0, width, height);
  LoadProjection();
  return false;
}

void CQV_GL::SetupProjection(float halfSize) {
  const QSize client = GetClientSize();
  // Unlike InitScene, this returns only when both sides are zero, and it sizes from the client
  // area rather than from passed numbers.
  if (client.width() == 0 && client.height() == 0) return;
  if (!MakeCurrent()) return;
  // A window of no height keeps the width as its aspect, as InitScene does.
  m_aspect = client.height() == 0 ? static_cast<float>(client.width())
                                  : static_cast<float>(client.width()) / static_cast<float>(client.height());
  m_viewport = {0, 0, client.width(), client.height()};
  glViewport(0, 0, client.width(), client.height());
  m_halfSize = halfSize;
  // false switches only shading, polygon mode and lighting, and leaves the flat-colors mode
  // untouched.
  ApplyRenderMode(false);
  ApplyLights(true);
  LoadProjection();
}

void CQV_GL::ApplyRenderMode(bool full) {
  const std::uint32_t mode = m_renderMode;
  // Any value other than the four known modes changes nothing.
  if (mode != renderWireframe && mode != renderFlat && mode != renderSmooth && mode != renderFlatColors) return;
  if (!full && mode == renderFlatColors) return;  // the projection set-up leaves this mode alone
  const bool wireframe = mode == renderWireframe;
  // Per mode: wireframe draws lines, unlit. Flat and smooth fill and light, with flat or smooth
  // shading. Flat colors fills, unlit and flat-shaded.
  const bool lighting = mode == renderFlat || mode == renderSmooth;
  const auto enable = [](GLenum state, bool on) { on ? glEnable(state) : glDisable(state); };
  if (full && !wireframe) {
    // Color material lets glColor set the ambient and diffuse material, so lit geometry keeps its
    // vertex colors. Two-sided lighting lights back faces too.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  }
  glShadeModel(mode == renderSmooth ? GL_SMOOTH : GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
  enable(GL_LIGHTING, lighting);
  // GL_NORMALIZE rescales normals to unit length after the model-view, which carries m_Scaling.
  // Without it, lighting on scaled geometry would come out too bright or too dark.
  if (full) enable(GL_NORMALIZE, lighting);
}

void CQV_GL::LoadProjection() {
  const double s = m_halfSize;
  // The shorter window side always spans 2 * halfSize, which PixelSize relies on. With halfSize
  // 10, 800 x 400 gives x -20..20 and y -10..10, and 400 x 800 gives x -10..10 and y -20..20.
  if (m_aspect < 1.0f) {  // taller than wide
    m_projection = OrthoProjection(-s, s, -s / m_aspect, s / m_aspect, -kDepthRange, kDepthRange);
  } else {
    m_projection = OrthoProjection(-s * m_aspect, s * m_aspect, -s, s, -kDepthRange, kDepthRange);
  }
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(m_projection.GetElements());
  // The matrix mode is left at GL_MODELVIEW for the drawing that follows.
  glMatrixMode(GL_MODELVIEW);
}

void CQV_GL::ApplyLights(bool recompute) {
  if (!MakeCurrent()) return;
  const double d = m_halfSize;
  for (int i = 0; i < 2; ++i) {
    CQV_Light& light = m_lights[i];
    if (light.m_enabled && recompute) {
      // Positions scale with the view. Distance factor 12 and halfSize 10 give distance 120, which
      // puts light 0 at (0, 0, 360) and light 1 at (-360, 360, 120); w 1 makes both positional.
      const double distance = light.m_distanceFactor * d;
      light.SetPosition(i == 0 ? CQV_Point(0.0, 0.0, 3.0 * distance) : CQV_Point(-3.0 * distance, 3.0 * distance, distance),
                        1.0f);
    }
    // Every light is applied on each call, whether or not it was recomputed. A disabled one is
    // switched off, and OpenGL transforms GL_POSITION by the model-view current at this moment.
    light.Apply(GL_LIGHT0 + static_cast<unsigned>(i));
  }
}

void CQV_GL::SetBackgroundColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Bytes map to 0..1, so 255 gives 1.0 and 0 gives 0.0. The color takes effect at the next
  // BeginScene that clears.
  m_background[0] = red / 255.0f;
  m_background[1] = green / 255.0f;
  m_background[2] = blue / 255.0f;
}

CQV_Matrix CQV_GL::SceneModelView() const {
  CQV_Matrix modelView;
  // Elements are read column-major by glLoadMatrixd, so 12 and 13 hold the x and y pan.
  modelView[12] = m_xTranslation;
  modelView[13] = m_yTranslation;
  modelView *= m_rotation;
  const int axis = RotationAxis(m_rotationMode);
  // The live single-axis rotation is applied on top of the stored rotation until FoldAxisRotation
  // merges it.
  if (axis >= 0) modelView *= AxisRotation(axis, m_axisAngles[axis]);
  CQV_Matrix scale;
  scale[0] = scale[5] = scale[10] = m_Scaling;
  return modelView * scale;
}

void CQV_GL::BeginScene(bool clear, bool noGradient) {
  EnsureOffscreenBitmap();
  if (MakeCurrent()) {
    if (clear) {
      glClearColor(m_background[0], m_background[1], m_background[2], 1.0f);
      // The depth buffer is cleared only in 3D, matching the depth test that InitScene enables
      // there.
      glClear(m_is3D ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
      if (m_gradient && !noGradient) DrawGradient();
    }
    glMatrixMode(GL_MODELVIEW);
    // This push is popped in EndScene, so each BeginScene must be matched by one EndScene.
    glPushMatrix();
    glLoadMatrixd(SceneModelView().GetElements());
  }
  // The check on m_waitDuringFrame keeps a second BeginScene from replacing the wait object.
  // EndScene resets it.
  if (!m_moving && m_waitCursor && !m_waitDuringFrame) m_waitDuringFrame.emplace();
}

void CQV_GL::DrawGradient() {
  float low[3], high[3];
  for (int i = 0; i < 3; ++i) {
    // For example, a background channel of 0.5 with factor 2 gives 0.25 at the bottom and 1.0 at
    // the top. Both ends are clamped to 0..1.
    low[i] = std::max(0.0f, m_background[i] / m_gradientFactor);
    high[i] = std::min(1.0f, m_background[i] * m_gradientFactor);
  }
  // The pushed attributes and matrices give the scene back its lighting, depth test, shading,
  // polygon mode and current color.
  glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // Identity projection and model-view make (-1, -1)..(1, 1) cover the whole viewport.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBegin(GL_QUADS);
  glColor3fv(low);
  glVertex2f(-1.0f, -1.0f);
  glVertex2f(1.0f, -1.0f);
  glColor3fv(high);
  glVertex2f(1.0f, 1.0f);
  glVertex2f(-1.0f, 1.0f);
  glEnd();
  // The quad's depth is cleared so it never hides scene geometry.
  glClear(GL_DEPTH_BUFFER_BIT);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

void CQV_GL::EndScene() {
  if (MakeCurrent()) {
    double modelView[16];
    // This is read before the pop, so it is the model-view the scene was drawn with. It is kept
    // for GetViewTransform and the hit tests built on it.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    m_lastModelView = CQV_Matrix(modelView);
    m_sceneDrawn = true;
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    PresentFrame();
  }
  if (!m_moving && m_waitCursor) m_waitDuringFrame.reset();
}

void CQV_GL::Present() {
  if (MakeCurrent()) PresentFrame();
}

ViewTransform CQV_GL::GetViewTransform() const {
  ViewTransform view;
  // Projections made from this snapshot match the last presented frame, not changes made since.
  view.modelView = m_lastModelView;
  view.projection = m_projection;
  view.viewport = m_viewport;
  const QSize client = GetClientSize();
  view.clientWidth = client.width();
  view.clientHeight = client.height();
  return view;
}

ScreenRect CQV_GL::GetBoxScreenRect(const CQV_BoundingBox& box) const {
  return GetViewTransform().BoxScreenRect(box);
}

double CQV_GL::PixelSize() const {
  const QSize client = GetClientSize();
  const int shorter = std::min(client.width(), client.height());
  // Returns world units per pixel: 2 * halfSize over the shorter side, the span LoadProjection
  // gives that side. 800 x 600 with halfSize 10 gives 20 / 600, about 0.033; a zero side gives 0.
  return shorter > 0 ? 2.0 * m_halfSize / shorter : 0.0;
}

void CQV_GL::ZoomToBox(const CQV_BoundingBox* box) {
  if (!box) return;
  MakeCurrent();
  const ScreenRect r = GetBoxScreenRect(*box);
  const QSize client = GetClientSize();
  if (client.isEmpty()) return;
  // rx and ry are the fractions of the window the box fills, widened by m_fitMargin.
  const double rx = m_fitMargin * r.Width() / client.width();
  const double ry = m_fitMargin * r.Height() / client.height();
  // The larger fraction decides. A 400 x 200 pixel box on 800 x 600 with margin 1 gives rx 0.5 and
  // ry 0.33, so t is 0.5 and the scaling doubles.
  double t = std::fabs(ry) > std::fabs(rx) ? ry : rx;
  // A box with no on-screen extent leaves the scale as it is.
  if (t == 0.0) t = 1.0;
  m_Scaling = std::clamp(static_cast<float>(m_Scaling / t), kMinScaling, kMaxScaling);
  const double k = PixelSize();
  const QPoint center = r.Center();
  const int dx = center.x() - client.width() / 2;
  const int dy = center.y() - client.height() / 2;
  // The box center's offset from the window center is converted to world units by k, moved to the
  // center, then scaled by 1/t like the scene. Window y grows downward, hence the opposite sign
  // for y.
  m_xTranslation = static_cast<float>((m_xTranslation - dx * k) / t);
  m_yTranslation = static_cast<float>((m_yTranslation + dy * k) / t);
  m_renderPending = true;
  m_outline.reset();
  if (m_host) m_host->repaint();
}

void CQV_GL::FoldAxisRotation() {
  const int axis = RotationAxis(m_rotationMode);
  // The live axis rotation is merged in the same way SceneModelView applies it. m_axisAngles is
  // left as is, so while the mode stays, SceneModelView applies that angle again unless the caller
  // zeroes it.
  if (axis >= 0) m_rotation *= AxisRotation(axis, m_axisAngles[axis]);
}

#ifndef XELTO_DRIVER_BUILD

namespace {

constexpr double kPi = 3.14159265358979323846;

// The axes X, Y, Z in red, green and blue.
const float kAxisColors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace

void CQV_GL::SetStandardView(int view) {
  struct Angles {
    double a, b, c;  // about X, Y, Z, in degrees
  };
  const Angles angles[] = {
      {0.0, 0.0, 0.0},        // 3D: in radians below
      {0.0, 0.0, 0.0},        // top
      {180.0, 0.0, 0.0},      // bottom
      {0.0, 90.0, 0.0},       // right
      {0.0, -90.0, 0.0},      // left
      {-90.0, 0.0, 0.0},      // front
      {90.0, 0.0, 0.0},       // back
  };
  // Every call zeroes the live axis angles, even with an unknown view.
  m_axisAngles[0] = m_axisAngles[1] = m_axisAngles[2] = 0.0f;
  if (view < view3D || view > viewBack) return;
  if (view == view3D) {
    // The 3D view uses radians: 45 degrees about X, minus asin(1/sqrt 3) (about 35.26 degrees)
    // about Y, and minus 150 degrees about Z.
    m_rotation.SetRotationXYZ(kPi / 4.0, -std::asin(1.0 / std::sqrt(3.0)), -5.0 * kPi / 6.0, false);
    return;
  }
  // angles is indexed by view, so view3D through viewBack must be 0 through 6 in the table's
  // order.
  const Angles& a = angles[view];
  m_rotation.SetRotationXYZ(a.a, a.b, a.c, true);
}

void CQV_GL::DrawAxes(float x, float y, float z, float length, bool keepDepth) {
  if (!MakeCurrent()) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glEnable(GL_LINE_STIPPLE);
  // Without keepDepth the depth buffer is cleared, so the axes draw over the scene.
  if (!keepDepth) glClear(GL_DEPTH_BUFFER_BIT);
  double modelView[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
  const CQV_Point origin(x, y, z);
  // Each axis is drawn at 1/20 of length, so a length of 100 gives 5 units.
  const double l = length / 20.0;
  const CQV_Point ends[3] = {origin + CQV_Point(l, 0, 0), origin + CQV_Point(0, l, 0), origin + CQV_Point(0, 0, l)};
  const int modeAxis = RotationAxis(m_rotationMode);
  glLineWidth(1.0f);
  for (int axis = 0; axis < 3; ++axis) {
    // Eye-space z of the axis direction: column `axis` of the model-view, row 2.
    const bool awayFromViewer = modelView[4 * axis + 2] <= 0.0;
    // With keepDepth, an axis pointing away from the viewer is dashed (0xAAAA) and the others are
    // solid. Under a model-view with no rotation, X and Y have eye z 0 and are dashed, while Z
    // stays solid.
    glLineStipple(1, keepDepth && awayFromViewer ? 0xAAAA : 0xFFFF);
    // The axis the rotation mode turns about is drawn white.
    if (axis == modeAxis) {
      glColor3f(1.0f, 1.0f, 1.0f);
    } else {
      glColor3fv(kAxisColors[axis]);
    }
    glBegin(GL_LINES);
    glVertex3d(origin.x, origin.y, origin.z);
    glVertex3d(ends[axis].x, ends[axis].y, ends[axis].z);
    glEnd();
  }
  DrawAxisLabels(origin, ends);
  glPopAttrib();
}

void CQV_GL::DrawAxisLabels(const CQV_Point& origin, const CQV_Point ends[3]) {
  const ViewTransform view = GetViewTransform();
  const std::optional<WindowPoint> o = view.Project(origin);
  // If the origin does not project, no label is drawn.
  if (!o) return;
  WindowPoint end[3] = {*o, *o, *o};
  double direction[3][2] = {};
  double unit[3][2] = {};
  for (int axis = 0; axis < 3; ++axis) {
    // An end that fails to project falls back to the origin, giving a zero direction.
    if (const std::optional<WindowPoint> projected = view.Project(ends[axis])) end[axis] = *projected;
    direction[axis][0] = end[axis].x - o->x;
    direction[axis][1] = end[axis].y - o->y;
    const double length = std::hypot(direction[axis][0], direction[axis][1]);
    if (length > 0.0) {
      unit[axis][0] = direction[axis][0] / length;
      unit[axis][1] = direction[axis][1] / length;
    }
  }
  static const char* const kLabels[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    double u[2] = {unit[axis][0], unit[axis][1]};
    // Within one pixel counts as end-on. For example, units (1, 0) and (0, 1) for the other two
    // axes give u = (-0.707, -0.707).
    if (std::hypot(direction[axis][0], direction[axis][1]) <= 1.0) {
      // Seen end-on: away from the other two axes.
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      u[0] = -(unit[a][0] + unit[b][0]);
      u[1] = -(unit[a][1] + unit[b][1]);
      const double length = std::hypot(u[0], u[1]);
      if (length > 0.0) {
        u[0] /= length;
        u[1] /= length;
      }
    }
    // The label sits 9 pixels beyond the end along u, with a fixed shift of (-4.5, -5.5) pixels,
    // at the end's depth.
    const WindowPoint label{end[axis].x + 9.0 * u[0] - 4.5, end[axis].y + 9.0 * u[1] - 5.5, end[axis].z};
    // The label point is turned back into scene coordinates for glRasterPos3d. A label that cannot
    // be unprojected is skipped.
    const std::optional<CQV_Point> at = view.UnProject(label);
    if (!at) continue;
    glColor3fv(kAxisColors[axis]);
    glRasterPos3d(at->x, at->y, at->z);
    DrawText(kLabels[axis]);
  }
}

#endif  // XELTO_DRIVER_BUILD
