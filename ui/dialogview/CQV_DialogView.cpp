#include "CQV_DialogView.h"

#include "KeyCodes.h"
#include "TemplateDialog.h"
#include "ViewInput.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace {

// The trackball's orientation of the standard 3D view.
constexpr CQV_TrackBall::Quaternion kInitialOrientation = {0.165155, 0.436452, 0.828071, 0.310697};

unsigned FlagsOf(const QInputEvent* event, Qt::MouseButtons buttons) {
  return view_input::KeyFlags(buttons, event->modifiers());
}

unsigned FlagsOf(const QMouseEvent* event) { return FlagsOf(event, event->buttons()); }

QPoint PointOf(const QMouseEvent* event) { return event->position().toPoint(); }

// Keys that a dialog answers (default command, cancel, help) when the view
// has no use for them.
bool IsWindowKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_F1;
}

}  // namespace

CQV_DialogView::CQV_DialogView(bool is3D, QWidget* parent) : QWidget(parent), m_b3D(is3D ? 1 : 0) {
  // The lasso follows the mouse between clicks; the context menu comes from
  // the right button's release (OnRightButtonUp) and the menu key.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

CQV_DialogView::~CQV_DialogView() = default;

bool CQV_DialogView::SubclassDlgItem(int id, ui::TemplateDialog& dialog) {
  if (!dialog.SubclassItem(id, this)) return false;
  InitView();
  return true;
}

void CQV_DialogView::InitView() {
  m_pGL = CQV_GL::Create(this, CQV_GL::targetOffscreen, Is3D());
  if (m_pGL == nullptr) return;
  if (Is3D()) {
    m_pTrackBall = std::make_unique<CQV_TrackBall>();
#ifndef XELTO_DRIVER_BUILD
    m_pGL->SetStandardView(CQV_GL::view3D);
#endif
  } else {
    m_pGL->m_renderMode = CQV_GL::renderWireframe;
  }
  m_pGL->m_waitCursor = false;
  m_pGL->InitScene(width(), height(), kInitialHalfSize, false);
  if (m_pTrackBall != nullptr) m_pTrackBall->SetWindowSize(width(), height());
  ResetTrackBallOrientation();
}

void CQV_DialogView::ResetTrackBallOrientation() {
  if (m_pTrackBall == nullptr) return;
  m_pTrackBall->SetQuaternion(kInitialOrientation.x, kInitialOrientation.y, kInitialOrientation.z,
                              kInitialOrientation.w);
}

bool CQV_DialogView::Pick(CQV_SelectionArea&) { return false; }
void CQV_DialogView::SelectNextPoint(bool) {}
void CQV_DialogView::SelectPreviousPoint(bool) {}
void CQV_DialogView::SelectPrevious(bool) {}
void CQV_DialogView::SelectNext(bool) {}

void CQV_DialogView::FitAll() {
  if (m_pGL == nullptr || m_pBoundingBox == nullptr) return;
  // The fit measures the box in the last frame drawn: a view that has drawn
  // none yet (a window filling its view before it shows) draws its scene
  // first.
  if (!m_pGL->HasDrawnScene()) OnPaint();
  m_pGL->ZoomToBox(m_pBoundingBox.get());
}

void CQV_DialogView::OnPaint() {}

void CQV_DialogView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

void CQV_DialogView::OnSize(int width, int height) {
  if (m_pGL == nullptr) return;
  if (m_pTrackBall != nullptr) m_pTrackBall->SetWindowSize(width, height);
  m_pGL->SetupProjection(m_pGL->m_halfSize);
  m_pGL->Repaint();
}

void CQV_DialogView::OnContextMenu(QPoint) {}

void CQV_DialogView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_pGL != nullptr) m_pGL->PaintHost(painter, [this] { OnPaint(); });
}

bool CQV_DialogView::PressToTracker(QMouseEvent* event) {
  // A double click comes after the release of its first press: when that
  // press went to a gesture, the double click and its release are the
  // gesture's too, also once the press or the release ended it.
  const bool gesturesDoubleClick = event->type() == QEvent::MouseButtonDblClick && m_pressToGesture;
  m_pressToGesture = IsTracking();
  if (!IsTracking() && !gesturesDoubleClick) return false;
  // Every button held now belongs to the gesture, also the one that started
  // a rubber band this press cancels.
  m_trackerButtons |= event->buttons() | event->button();
  if (!IsTracking()) return true;
  const unsigned flags = FlagsOf(event);
  const QPoint point = PointOf(event);
  if (event->button() == Qt::LeftButton) {
    if (event->type() == QEvent::MouseButtonDblClick)
      m_pGL->OnLButtonDblClk(flags, point);
    else
      m_pGL->OnLButtonDown(flags, point);
  } else if (event->button() == Qt::RightButton) {
    m_pGL->BeginRotate(flags, point);  // cancels a rubber band; a lasso ignores it
  }
  return true;
}

bool CQV_DialogView::ReleaseToTracker(QMouseEvent* event) {
  const bool pressedWhileTracking = (m_trackerButtons & event->button()) != 0;
  m_trackerButtons &= ~event->button();
  if (!IsTracking() && !pressedWhileTracking) return false;
  if (event->button() == Qt::RightButton) m_bRightDragStarted = 0;
  if (!IsTracking()) return true;
  const unsigned flags = FlagsOf(event);
  const QPoint point = PointOf(event);
  if (event->button() == Qt::LeftButton)
    m_pGL->OnLButtonUp(flags, point);
  else if (event->button() == Qt::RightButton)
    m_pGL->EndMotion(flags, point, true);  // closes a lasso
  return true;
}

void CQV_DialogView::mousePressEvent(QMouseEvent* event) {
  if (PressToTracker(event)) return;
  const unsigned flags = FlagsOf(event);
  const QPoint point = PointOf(event);
  switch (event->button()) {
    case Qt::LeftButton:
      setFocus();
      if (m_pGL != nullptr) m_pGL->OnLButtonDown(flags, point);
      break;
    case Qt::RightButton:
      setFocus();
      if (!(event->buttons() & Qt::LeftButton) && m_pTrackBall != nullptr)
        m_pTrackBall->SetLastPoint(point.x(), point.y());
      if (m_pGL != nullptr) m_pGL->BeginRotate(flags, point);
      break;
    case Qt::MiddleButton:
      setFocus();
      if (m_pGL != nullptr) m_pGL->BeginPan(flags, point);
      break;
    default: break;
  }
}

void CQV_DialogView::mouseReleaseEvent(QMouseEvent* event) {
  if (ReleaseToTracker(event)) return;
  const unsigned flags = FlagsOf(event);
  const QPoint point = PointOf(event);
  switch (event->button()) {
    case Qt::LeftButton:
      if (m_pGL != nullptr) m_pGL->OnLButtonUp(flags, point);
      if ((event->buttons() & Qt::RightButton) && m_pTrackBall != nullptr)
        m_pTrackBall->SetLastPoint(point.x(), point.y());
      break;
    case Qt::RightButton: OnRightButtonUp(event); break;
    case Qt::MiddleButton:
      m_bRightDragStarted = 0;
      if (m_pGL != nullptr) m_pGL->EndMotion(flags, point, false);
      break;
    default: break;
  }
}

void CQV_DialogView::OnRightButtonUp(QMouseEvent* event) {
  m_bRightDragStarted = 0;
  if (m_pGL != nullptr) m_pGL->EndMotion(FlagsOf(event), PointOf(event), true);
  // The release of the right button asks for the context menu.
  OnContextMenu(event->globalPosition().toPoint());
}

void CQV_DialogView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (PressToTracker(event)) return;
  if (event->button() != Qt::LeftButton) {
    mousePressEvent(event);
    return;
  }
  setFocus();
  if (m_pGL == nullptr) return;
  m_pGL->OnLButtonDblClk(FlagsOf(event), PointOf(event));
  if (!(event->modifiers() & Qt::ShiftModifier)) FitAll();
}

void CQV_DialogView::mouseMoveEvent(QMouseEvent* event) {
  const Qt::MouseButtons buttons = event->buttons();
  const QPoint point = PointOf(event);
  if (IsTracking()) {
    m_pGL->OnMouseMove(FlagsOf(event), point);
    return;
  }
  if (buttons & m_trackerButtons) return;  // the drag of a press the gesture took
  if ((buttons & Qt::RightButton) && !(buttons & Qt::LeftButton) && !(event->modifiers() & Qt::ShiftModifier) &&
      m_pTrackBall != nullptr && m_pGL != nullptr && m_pGL->m_rotationMode == CQV_GL::rotateFree)
    m_pTrackBall->OnMouseMove(point.x(), point.y(), &m_pGL->GetRotationMatrix()[0]);
  if (buttons & Qt::RightButton) {
    if (m_bRightDragStarted)
      m_bMenuAllowed = 0;
    else
      m_bRightDragStarted = 1;
  }
  if (m_pGL != nullptr) m_pGL->OnMouseMove(FlagsOf(event), point);
}

void CQV_DialogView::wheelEvent(QWheelEvent* event) {
  // A sideways wheel or swipe (no vertical turn) does not zoom.
  if (m_pGL != nullptr && event->angleDelta().y() != 0)
    m_pGL->OnMouseWheel(FlagsOf(event, event->buttons()), event->angleDelta().y(), event->position().toPoint());
  event->accept();
}

void CQV_DialogView::keyPressEvent(QKeyEvent* event) {
  const unsigned key = ui::VirtualKeyFromQt(event->key(), event->modifiers());
  if (IsTracking()) {
    if (key != 0) m_pGL->OnKeyDown(key, static_cast<unsigned>(event->count()), 0);
    return;
  }
  if (event->key() == Qt::Key_Menu ||
      (event->key() == Qt::Key_F10 && event->modifiers().testFlag(Qt::ShiftModifier))) {
    OnContextMenu(QPoint(-1, -1));
    return;
  }
  if (m_pGL != nullptr && key != 0) m_pGL->OnKeyDown(key, static_cast<unsigned>(event->count()), 0);
  if (IsWindowKey(event->key())) event->ignore();
}

void CQV_DialogView::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  const unsigned key = ui::VirtualKeyFromQt(event->key(), event->modifiers());
  if (m_pGL != nullptr && key != 0) m_pGL->OnKeyUp(key, 1, 0);
  if (key == ui::VK_SHIFT && m_pTrackBall != nullptr) {
    // The cursor in the view's client area (its border being 2 pixels).
    const QPoint cursor = mapFromGlobal(QCursor::pos()) - QPoint(2, 2);
    m_pTrackBall->SetLastPoint(cursor.x(), cursor.y());
  }
}
