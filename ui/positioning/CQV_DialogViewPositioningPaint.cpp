// CQV_DialogViewPositioning: the full repaint and the drawing of a line as
// it is added.
#include "CQV_DialogViewPositioning.h"

#include "ConfigSettings.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

const float kRed[3] = {1.0f, 0.0f, 0.0f};
const float kWhite[3] = {1.0f, 1.0f, 1.0f};
// Fog ends at scale x diagonal x kFogReach.
constexpr double kFogReach = 1.3;

// Moves the scene so that the fit box's centre is at the origin and draws
// the axis trihedron there.
void CentreOnBox(CQV_GL& engine, const CQV_BoundingBox& box) {
  const CQV_Point centre = box.GetCenter();
  glTranslated(-centre.x, -centre.y, -centre.z);
  engine.DrawAxes(static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(centre.z),
                  static_cast<float>(box.GetDiagonal()), true);
}

void ApplySettingsBackground(CQV_GL& engine, const CQV_ConfigSettings& settings) {
  const std::uint32_t color = settings.glBackGround;  // 0x00BBGGRR
  engine.SetBackgroundColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  engine.m_gradient = settings.glGradient != 0;
}

// Black linear fog from the eye to scale x diagonal x 1.3.
void EnableFog(float scale, double diagonal) {
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glFogfv(GL_FOG_COLOR, black);
  glFogi(GL_FOG_MODE, GL_LINEAR);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  glFogf(GL_FOG_START, 0.0f);
  glFogf(GL_FOG_END, static_cast<float>(scale * diagonal * kFogReach));
  glEnable(GL_FOG);
}

}  // namespace

void CQV_DialogViewPositioning::DrawAdded(CQV_StripeXYZGI& item) {
  if (m_pGL == nullptr) return;
  const std::lock_guard lock(m_lock);
  m_pGL->BeginScene(false, true);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  if (m_pBoundingBox != nullptr) CentreOnBox(*m_pGL, *m_pBoundingBox);
  if (m_pLastAdded != nullptr) m_pLastAdded->DrawShown(kRed);
  // The new line may lie exactly on the one just redrawn red (the scanning
  // window adds each line to both lists): at equal depth the white wins.
  glPushAttrib(GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LEQUAL);
  item.DrawShown(kWhite);
  glPopAttrib();
  glEnable(GL_LIGHTING);
  m_pGL->EndScene();
  m_pLastAdded = &item;
}

void CQV_DialogViewPositioning::OnPaint() {
  if (m_pGL == nullptr) return;
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  const std::lock_guard lock(m_lock);
  ApplySettingsBackground(*m_pGL, settings);
  m_pGL->BeginScene(true, false);
  glDisable(GL_LIGHTING);
  const float scale = m_pGL->m_Scaling;
  if (m_pBoundingBox != nullptr) {
    const double diagonal = m_pBoundingBox->GetDiagonal();
    // Back along the view direction (the third column of the inverted
    // model-view), so that the fog starts in front of the scene.
    double modelView[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    CQV_Matrix inverse(modelView);
    inverse.InvertRigid();
    const double back = -diagonal / (2.0 * scale * scale);
    glTranslated(back * inverse[8], back * inverse[9], back * inverse[10]);
    CentreOnBox(*m_pGL, *m_pBoundingBox);
    if (settings.glFog) EnableFog(scale, diagonal);
  }
  const bool moving = m_pGL->m_moving;
  const std::size_t step = std::max<std::uint32_t>(settings.MovingNbStripe, 1);
  for (int list = 0; list < 2; ++list) {
    if (m_bListHidden[list]) continue;
    const ItemList& items = m_lists[list];
    for (std::size_t i = 0; i < items.size(); i += moving ? step : 1) {
      CQV_StripeXYZGI& item = *items[i];
      if (moving)
        item.IsSelected() ? item.DrawThinSelection() : item.DrawThin();
      else
        item.IsSelected() ? item.DrawSelection() : item.Draw();
    }
  }
  glDisable(GL_FOG);
  glEnable(GL_LIGHTING);
  m_pGL->EndScene();
}
