// A view window for the tests: a dialog-hosted view (so it gets the mouse,
// the wheel and the keys as any view does and hands them to its engine)
// that starts at the identity rotation with half-size 20, draws a scene
// given by the test, and answers the engine's picks like a positioning
// view: rectangle and lasso gestures select the items whose points they
// hit, clicks the first item hit.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "CQV_DialogView.h"
#include "CQV_GL.h"
#include "CQV_StripeGI.h"

namespace uitest {

class ViewTestHost : public CQV_DialogView {
 public:
  explicit ViewTestHost(QSize size = QSize(200, 150), bool is3D = true);
  ~ViewTestHost() override;

  // The engine; null when it could not be made.
  CQV_GL* Engine() const { return GetGL(); }
  // Draws the scene (BeginScene with clearing, the test's drawing, EndScene).
  void Render();

  bool Pick(CQV_SelectionArea& area) override;
  void SelectNextPoint(bool extend) override;
  void SelectPreviousPoint(bool extend) override;
  void SelectPrevious(bool extend) override;
  void SelectNext(bool extend) override;

  // What the scene draws between BeginScene and EndScene.
  std::function<void(CQV_GL&)> drawScene;
  // The items that picks select among (not owned).
  std::vector<CQV_StripeGI*> items;
  int picks = 0;
  // The arrow keys received: -2 previous line, -1 previous point, 1 next point, 2 next line.
  std::vector<int> steps;

 protected:
  void OnPaint() override;
};

// The transform of a square window of `size` pixels that shows -size/2 ..
// size/2 in x and y (one unit per pixel, y upward): the model point (x, y)
// lies at the pixel (size/2 + x, size/2 - y).
ViewTransform SquareWindow(int size);

// Sets up what every view test needs once: the application object (headless
// platform), the settings record's defaults and a private settings store.
void PrepareViewTests();

}  // namespace uitest
