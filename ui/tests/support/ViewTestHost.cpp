/*
 * Gives the tests a view that starts at the identity rotation, draws the test's scene when
 * painted, and records picks and arrow-key steps. Pick keeps a selection over the test's items.
 * PrepareViewTests does the setup of the settings store, the application and the settings defaults
 * once per process.
 */
#include "ViewTestHost.h"

#include <cstdlib>

#include "AppHost.h"
#include "ConfigSettings.h"
#include "CQV_SelectionArea.h"
#include "PrivateTempFolder.h"

namespace uitest {

ViewTestHost::ViewTestHost(QSize size, bool is3D) : CQV_DialogView(is3D) {
  resize(size);
  InitView();
  // Without an engine the view gets no orientation or scene, and Render does nothing.
  if (Engine() == nullptr) return;
  Engine()->SetStandardView(CQV_GL::viewTop);  // the identity rotation
  if (CQV_TrackBall* ball = GetTrackBall()) ball->SetQuaternion(0.0, 0.0, 0.0, 1.0);
  Engine()->InitScene(size.width(), size.height(), 20.0f, false);
}

ViewTestHost::~ViewTestHost() = default;

void ViewTestHost::Render() {
  if (Engine() == nullptr) return;
  Engine()->BeginScene(true, false);
  if (drawScene) drawScene(*Engine());
  Engine()->EndScene();
}

void ViewTestHost::OnPaint() { Render(); }

bool ViewTestHost::Pick(CQV_SelectionArea& area) {
  ++picks;
  bool selectedBefore = false;
  for (CQV_StripeGI* item : items) selectedBefore = selectedBefore || item->IsSelected();
  // Without keep, a new pick replaces the selection; with it, hits are added to what was already
  // selected.
  if (!area.IsKeep()) {
    for (CQV_StripeGI* item : items) item->SetSelected(false);
  }
  bool selectedNow = false;
  const bool click = area.GetKind() == CQV_SelectionArea::kindClick ||
                     area.GetKind() == CQV_SelectionArea::kindDoubleClick;
  for (CQV_StripeGI* item : items) {
    const bool hit = click ? item->SelectAtPoint(area) : item->SelectInRegion(area);
    if (!hit) continue;
    item->SetSelected(true);
    selectedNow = true;
    // A click selects only the first item it hits; a region selects every item it hits.
    if (click) break;
  }
  // True even when the pick only cleared an earlier selection and hit nothing.
  return selectedBefore || selectedNow;
}

void ViewTestHost::SelectNextPoint(bool) { steps.push_back(1); }
void ViewTestHost::SelectPreviousPoint(bool) { steps.push_back(-1); }
void ViewTestHost::SelectPrevious(bool) { steps.push_back(-2); }
void ViewTestHost::SelectNext(bool) { steps.push_back(2); }

ViewTransform SquareWindow(int size) {
  ViewTransform view;
  const double half = size / 2.0;
  view.projection = OrthoProjection(-half, half, -half, half, -1000, 1000);
  view.viewport = {0, 0, size, size};
  view.clientWidth = view.clientHeight = size;
  return view;
}

void PrepareViewTests() {
  // The settings store of the test program, removed when it ends.
  static const platform::PrivateTempFolder registry("xelto-ui");
  // Runs once per process; the registry variable is set before the application and the settings
  // defaults are made.
  static const bool prepared = [] {
    if (registry.IsValid()) ::setenv("XELTO_REGISTRY_DIR", registry.Path().c_str(), 1);
    platform::EnsureApplication();
    SetConfigSettingsDefaults(*GetConfigSettings());
    return true;
  }();
  (void)prepared;
}

}  // namespace uitest
