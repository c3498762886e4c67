// Selection gestures from the mouse and keys of a view, through the view
// engine to the hosting view's pick: rubber band, lasso, clicks, keys.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>

#include <memory>
#include <set>

#include "CQV_StripeXYZGI.h"
#include "ConfigSettings.h"
#include "KeyCodes.h"
#include "ViewInput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"

namespace {

using namespace view_input;

// A 100 x 100 view at one unit per pixel (top view, half-size 50) showing a
// 9 x 9 grid of points at x, y in -40, -30, ..., 40: the point (x, y) lies
// at the pixel (50 + x, 50 - y).
class ViewSelectionTest : public ::testing::Test {
 protected:
  static constexpr int kSide = 9;
  static int X(int i) { return -40 + 10 * (i % kSide); }
  static int Y(int i) { return -40 + 10 * (i / kSide); }

  void SetUp() override {
    uitest::PrepareViewTests();
    SetConfigSettingsDefaults(*GetConfigSettings());
    host = std::make_unique<uitest::ViewTestHost>(QSize(100, 100));
    ASSERT_NE(host->Engine(), nullptr);
    CQV_GL& engine = *host->Engine();
    engine.m_gradient = false;
    engine.SetStandardView(CQV_GL::viewTop);
    engine.InitScene(100, 100, 50.0f, false);
    for (int i = 0; i < kSide * kSide; ++i) grid.m_points.Add(std::make_unique<CQV_Point>(X(i), Y(i), 0.0));
    grid.GetPointSizeRef() = 3.0f;
    host->items = {&grid};
    host->drawScene = [this](CQV_GL&) {
      glDisable(GL_LIGHTING);
      grid.IsSelected() ? grid.DrawSelection() : grid.Draw();
    };
    host->Render();
  }
  void TearDown() override { SetConfigSettingsDefaults(*GetConfigSettings()); }

  CQV_GL& Engine() { return *host->Engine(); }
  std::set<int> Where(bool (*inside)(int, int)) const {
    std::set<int> indices;
    for (int i = 0; i < kSide * kSide; ++i) {
      if (inside(X(i), Y(i))) indices.insert(i);
    }
    return indices;
  }
  std::set<int> Selected() const {
    std::set<int> indices;
    const auto& codes = grid.GetSelectionCodes();
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] & 14) indices.insert(static_cast<int>(i));
    }
    return indices;
  }
  // A press, a drag and a release of the left button with these keys.
  void Drag(unsigned keys, QPoint from, QPoint to) {
    Engine().OnLButtonDown(mkLButton | keys, from);
    Engine().OnMouseMove(mkLButton | keys, to);
    Engine().OnLButtonUp(keys, to);
  }

  CQV_StripeXYZGI grid;
  std::unique_ptr<uitest::ViewTestHost> host;
};

TEST_F(ViewSelectionTest, ShiftDragSelectsThePointsInsideTheRubberBand) {
  Drag(mkShift, QPoint(15, 15), QPoint(65, 45));
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x > -35 && x < 15 && y > 5 && y < 35; }));
  EXPECT_TRUE(Engine().NeedsRender()) << "the pick asked for a repaint";
  const QImage picture = uitest::SaveViewPicture(*host, "rectangle_selection");
  EXPECT_EQ(QColor(picture.pixel(60, 30)), QColor(255, 255, 255)) << "(10, 20) selected: white";
  EXPECT_NE(QColor(picture.pixel(80, 30)), QColor(255, 255, 255)) << "(30, 20) not selected";
  // Ctrl-drag deselects what it covers (the left half of the selection).
  Drag(mkControl, QPoint(0, 0), QPoint(48, 100));
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x >= 0 && x < 15 && y > 5 && y < 35; }));
}

TEST_F(ViewSelectionTest, SmallBandSelectsNothing) {
  Drag(mkShift, QPoint(15, 15), QPoint(20, 60));  // 5 wide
  EXPECT_EQ(host->picks, 0);
  EXPECT_FALSE(grid.IsSelected());
}

TEST_F(ViewSelectionTest, LassoSelectsThePointsInsideThePolygon) {
  GetConfigSettings()->SelectMode = 3;
  Engine().OnLButtonDown(mkLButton | mkShift, QPoint(13, 8));
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(93, 88));  // freehand
  Engine().OnLButtonUp(mkShift, QPoint(93, 88));
  ASSERT_TRUE(Engine().IsGestureRunning()) << "the lasso waits for more vertices";
  Engine().OnLButtonDown(mkLButton | mkShift, QPoint(93, 88));
  Engine().OnLButtonUp(mkShift, QPoint(93, 88));
  Engine().OnMouseMove(mkShift, QPoint(13, 88));
  const QImage outline = uitest::SaveViewPicture(*host, "lasso_outline");
  int outlinePixels = 0;
  const auto isOutline = [](QRgb pixel) {
    const QColor color(pixel);
    return color != QColor(32, 32, 96) && color != QColor(240, 16, 16);  // neither background nor a point
  };
  for (int x = 20; x < 80; ++x) outlinePixels += isOutline(outline.pixel(x, 88));
  EXPECT_GT(outlinePixels, 40) << "the edge from (93, 88) to the mouse is drawn";
  Engine().OnLButtonDown(mkLButton | mkShift, QPoint(13, 88));
  Engine().OnLButtonUp(mkShift, QPoint(13, 88));
  EXPECT_EQ(host->picks, 0);
  Engine().BeginRotate(mkRButton | mkShift, QPoint(13, 88));
  Engine().EndMotion(mkShift, QPoint(13, 88), true);  // the right button closes it
  EXPECT_FALSE(Engine().IsGestureRunning());
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x > -37 && y > -38 && x + y < 5; }));
  const QImage after = uitest::SaveViewPicture(*host, "lasso_selection");
  EXPECT_EQ(QColor(after.pixel(45, 88)), QColor(32, 32, 96)) << "the outline is gone";
}

TEST_F(ViewSelectionTest, EscapeAbandonsTheLasso) {
  GetConfigSettings()->SelectMode = 3;
  Engine().OnLButtonDown(mkLButton | mkShift, QPoint(13, 8));
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(93, 88));
  Engine().OnLButtonUp(mkShift, QPoint(93, 88));
  Engine().OnKeyDown(ui::VK_ESCAPE, 1, mkShift);
  EXPECT_FALSE(Engine().IsGestureRunning());
  EXPECT_EQ(host->picks, 0);
}

TEST_F(ViewSelectionTest, ClickSelectsTheLineAndDoubleClickOnePoint) {
  GetConfigSettings()->SelectMode = 1;  // no area: clicks
  Engine().OnLButtonDown(mkLButton | mkShift, QPoint(60, 30));  // (10, 20)
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected().size(), static_cast<std::size_t>(kSide * kSide));
  Engine().OnLButtonUp(mkShift, QPoint(60, 30));
  Engine().OnLButtonDblClk(mkLButton | mkShift, QPoint(60, 30));
  EXPECT_EQ(host->picks, 2);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x == 10 && y == 20; }));
  // Without Shift held in select mode the double click picks nothing.
  Engine().OnLButtonDblClk(mkLButton, QPoint(60, 30));
  EXPECT_EQ(host->picks, 2);
}

TEST_F(ViewSelectionTest, ShiftAndCtrlKeysSwitchTheModesAndArrowsStep) {
  Engine().OnKeyDown(ui::VK_SHIFT, 1, 0);
  EXPECT_TRUE(Engine().m_selectMode);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorSelect);
  Engine().OnKeyDown(ui::VK_CONTROL, 1, mkShift);
  EXPECT_TRUE(Engine().m_extend);
  for (unsigned key : {ui::VK_LEFT, ui::VK_UP, ui::VK_RIGHT, ui::VK_DOWN}) Engine().OnKeyDown(key, 1, 0);
  Engine().OnKeyDown(ui::VK_RIGHT, 2, 0);  // a repeated key is ignored
  EXPECT_EQ(host->steps, (std::vector<int>{-2, 1, 2, -1}));
  Engine().OnKeyUp(ui::VK_CONTROL, 1, mkShift);
  EXPECT_FALSE(Engine().m_extend);
  Engine().OnKeyUp(ui::VK_SHIFT, 1, 0);
  EXPECT_FALSE(Engine().m_selectMode);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorArrow);
  Engine().OnKeyDown(ui::VK_LEFT, 1, 0);  // not in select mode
  EXPECT_EQ(host->steps.size(), 4u);
  Engine().OnKeyDown(ui::VK_CONTROL, 1, 0);
  EXPECT_TRUE(Engine().m_deselectMode);
  Engine().OnKeyUp(ui::VK_CONTROL, 1, 0);
  EXPECT_FALSE(Engine().m_deselectMode);
}

TEST_F(ViewSelectionTest, MovingWithTheLeftButtonAndShiftOrCtrlSwitchesTheModes) {
  Engine().OnMouseMove(mkLButton | mkControl, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_deselectMode);
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_deselectMode) << "a mode already on stays";
  Engine().OnKeyUp(ui::VK_CONTROL, 1, 0);
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_selectMode);
  EXPECT_FALSE(Engine().m_deselectMode);
  // A middle-button pan does not run while a selection mode is on.
  Engine().BeginPan(mkMButton, QPoint(50, 50));
  Engine().OnMouseMove(mkMButton, QPoint(70, 50));
  EXPECT_EQ(Engine().m_xTranslation, 0.0f);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorSelect);
}

TEST(ViewInputTest, KeyFlagsOfQtButtonsAndModifiers) {
  EXPECT_EQ(KeyFlags(Qt::NoButton, Qt::NoModifier), 0u);
  EXPECT_EQ(KeyFlags(Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier), mkLButton | mkRButton | mkShift);
  EXPECT_EQ(KeyFlags(Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier), mkMButton | mkControl);
  EXPECT_EQ(mkLButton | mkRButton | mkShift | mkControl | mkMButton, 0x1Fu);  // the values hosts exchange
}

}  // namespace
