#include "CMainFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::ArrowCursor);
}

void CChildView::paintEvent(QPaintEvent*) {}

CMainFrame::CMainFrame() : m_view(new CChildView(this)) {
  setWindowTitle(QStringLiteral("XeltoServer"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  setFocusProxy(m_view);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  // Ends the program's loop and every loop running inside it (a modal
  // window's, a box's); a loop that starts afterwards returns at once.
  // (quit() would first close every window, and a window's close may ask a
  // question that nobody answers.)
  QCoreApplication::exit(0);
}
