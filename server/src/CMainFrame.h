// The server's main window: never shown; it gives the core's windows a
// parent and its host window, and closing it ends the program's loop (and
// every loop inside it) without closing any other window. Its client area
// is one empty child view.
#pragma once

#include <QWidget>

class CChildView : public QWidget {
 public:
  explicit CChildView(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CMainFrame : public QWidget {
 public:
  CMainFrame();

  CChildView* View() const { return m_view; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CChildView* m_view;  // owned by the frame
};
