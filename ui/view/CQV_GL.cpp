// CQV_GL: creation, context, archive form and presentation to the host.
#include "CQV_GL.h"

#include <GL/gl.h>

#include <QPainter>
#include <QWidget>

#include <cmath>

#include "CQV_PolyTracker.h"
#include "CQV_ViewHost.h"
#include "CVaristaneView.h"
#include "NamedSettings.h"
#include "ViewCursors.h"
#include "ViewTrace.h"

XELTO_IMPLEMENT_SERIAL(CQV_GL, platform::Serializable, 1 | platform::VersionableSchema)

namespace {

std::string& CreateError() {
  static std::string error;
  return error;
}

}  // namespace

// m_viewHost is null when the host does not implement CQV_ViewHost; the selection picks and the
// arrow keys then do nothing. The gradient factor starts from GetglCoefGradient rather than the
// header's default.
CQV_GL::CQV_GL(QWidget* host)
    : m_gradientFactor(GetglCoefGradient()), m_host(host), m_viewHost(dynamic_cast<CQV_ViewHost*>(host)) {
  for (CQV_Light& light : m_lights) light.SetDefaults();
}

CQV_GL::~CQV_GL() {
  m_lasso.reset();
  // glDeleteLists acts on the current context, so the font lists are deleted only when this
  // engine's context can be made current.
  if (m_fontBase && MakeCurrent()) glDeleteLists(m_fontBase, 256);
}

std::unique_ptr<CQV_GL> CQV_GL::Create(QWidget* host, std::uint32_t renderTarget, bool is3D) {
  if (!host) {
    CreateError() = "no window to draw in";
    return nullptr;
  }
  // The engine exists before its context opens, so a failure can report the context's own error
  // text.
  auto engine = std::make_unique<CQV_GL>(host);
  engine->m_renderTarget = renderTarget;
  engine->m_is3D = is3D;
  if (!engine->OpenContext()) {
    CreateError() = engine->m_context.GetError();
    return nullptr;
  }
  // A framebuffer that cannot be sized yet (empty client area) does not fail Create; a later call
  // sizes it.
  engine->EnsureOffscreenBitmap();
  // Other hosts keep m_fontBase at 0, so DrawText does nothing for them.
  if (engine->m_viewHost || qobject_cast<CVaristaneView*>(host)) engine->CreateFontLists();
  CreateError().clear();
  return engine;
}

const std::string& CQV_GL::GetCreateError() { return CreateError(); }

// Only targetOffscreen (value 1) asks the context to render off-screen.
bool CQV_GL::OpenContext() { return m_context.Create(m_renderTarget == targetOffscreen); }

bool CQV_GL::MakeCurrent() { return m_context.MakeCurrent(); }

// Without a host the size is empty, which makes EnsureOffscreenBitmap and ZoomToRect do nothing.
QSize CQV_GL::GetClientSize() const { return m_host ? m_host->size() : QSize(); }

bool CQV_GL::EnsureOffscreenBitmap() {
  const QSize client = GetClientSize();
  if (!m_context.IsValid() || client.isEmpty()) return false;
  return ResizeFramebuffer(client);
}

bool CQV_GL::ResizeFramebuffer(QSize size) {
  // A frame presented but not read yet is read before its framebuffer goes.
  if (size != FramebufferSize()) ReadPresentedFrame();
  // A same-size call skips the read-back but still asks the context to ensure the framebuffer.
  return m_context.EnsureFramebuffer(size.width(), size.height());
}

QSize CQV_GL::FramebufferSize() const { return {m_context.GetWidth(), m_context.GetHeight()}; }

void CQV_GL::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    // The matrix is written before the version word, so loading reads it whatever the version.
    m_rotation.Serialize(archive);
    archive << std::uint16_t{1} << m_Scaling << m_xTranslation << m_yTranslation;
    return;
  }
  EnsureOffscreenBitmap();
  // Everything is read before anything changes: a short archive leaves the view as it was.
  CQV_Matrix rotation(m_rotation);
  rotation.Serialize(archive);
  std::uint16_t version = 0;
  archive >> version;
  float scaling = 1.0f, x = 0.0f, y = 0.0f;
  // Any version other than 1 keeps the defaults 1, 0, 0: scale and pan reset while the matrix is
  // still taken.
  if (version == 1) archive >> scaling >> x >> y;
  ViewTrace(L"CQV_GL::Serialize\n");
  ViewTrace(L"\tm_Scaling      = %f\n", scaling);
  ViewTrace(L"\tm_xTranslation = %f\n", x);
  ViewTrace(L"\tm_yTranslation = %f\n", y);
  // For example, a scaling of 0.00005 is below kMinScaling (0.0001) and loads as 1.
  if (!(scaling >= kMinScaling && scaling <= kMaxScaling)) {  // NaN fails both tests
    ViewTrace(L"Erreur : m_Scaling contient une valeur douteuse\n");
    scaling = 1.0f;
  }
  // fabs of NaN compared with the limit is false, so a NaN translation also resets to 0; an x of
  // 60000 loads as 0.
  if (!(std::fabs(x) <= kMaxTranslation)) {
    ViewTrace(L"Erreur : m_xTranslation contient une valeur douteuse\n");
    x = 0.0f;
  }
  if (!(std::fabs(y) <= kMaxTranslation)) {
    ViewTrace(L"Erreur : m_yTranslation contient une valeur douteuse\n");
    y = 0.0f;
  }
  // One non-finite entry among the 16 resets the whole matrix to identity, not just that entry.
  for (int i = 0; i < 16; ++i) {
    if (!std::isfinite(rotation[i])) {
      ViewTrace(L"Erreur : la matrice de rotation contient une valeur douteuse\n");
      rotation.SetIdentity();
      break;
    }
  }
  m_rotation = rotation;
  m_Scaling = scaling;
  m_xTranslation = x;
  m_yTranslation = y;
}

bool CQV_GL::NeedsRender() const {
  // While a presented frame is unread, m_frame still holds the older image, so the framebuffer's
  // size stands for the frame's.
  const QSize frame = m_framePresented ? FramebufferSize() : m_frame.size();
  // Render when invalidated, when there is no frame yet, or when the window was resized since the
  // frame was made.
  return m_renderPending || frame.isEmpty() || frame != GetClientSize();
}

const QImage& CQV_GL::GetFrame() {
  ReadPresentedFrame();
  return m_frame;
}

void CQV_GL::PaintHost(QPainter& painter, const std::function<void()>& render) {
  if (NeedsRender() && render) {
    // m_painting keeps PresentFrame, called inside render, from asking for another paint while
    // this one runs.
    m_painting = true;
    render();
    m_painting = false;
    m_renderPending = false;
  }
  // Reads the frame that render presented, or one presented earlier, before it is drawn.
  ReadPresentedFrame();
  if (!m_frame.isNull()) painter.drawImage(0, 0, m_frame);
  if (m_gesture == Gesture::zoomBand || m_gesture == Gesture::selectBand) {
    const ScreenRect band = ScreenRect{m_gestureStart.x(), m_gestureStart.y(), m_bandEnd.x(), m_bandEnd.y()}.Normalized();
    painter.save();
    // The band inverts the pixels under it, so it stays visible on any background.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(band.left, band.top, band.Width(), band.Height());
    painter.restore();
  }
  if (m_outline) m_outline->Draw(painter);
}

void CQV_GL::Repaint() {
  m_renderPending = true;
  // A redraw drops the lasso outline; ShowOutline puts it back over the new frame.
  m_outline.reset();
  if (m_host) m_host->update();
}

void CQV_GL::ShowOutline(const CQV_DrawPoly* polygon) {
  if (polygon) {
    m_outline.emplace(*polygon);
  } else {
    m_outline.reset();
  }
  if (m_host) m_host->update();
}

void CQV_GL::PresentFrame() {
  m_framePresented = true;
  // During PaintHost the paint in progress already shows the frame, so no further update is
  // requested.
  if (m_host && !m_painting) m_host->update();
}

void CQV_GL::ReadPresentedFrame() {
  if (!m_framePresented) return;
  // Cleared before the read, so each presented frame is read at most once.
  m_framePresented = false;
  // The old image is moved in, so ReadImage may reuse its storage.
  m_frame = m_context.ReadImage(std::move(m_frame));
}

void CQV_GL::SetViewCursor(ViewCursor cursor) {
  // The same cursor again changes nothing, so mouse moves do not reset the host's cursor each
  // time.
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  if (m_host) m_host->setCursor(ViewCursorShape(cursor));
}

bool CQV_GL::IsGestureRunning() const { return m_gesture != Gesture::none; }
