// Selection gestures from the mouse and keys of a view, sent through its
// window, through the view engine to the view's pick: rubber band, lasso,
// clicks, keys.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QColor>

#include <memory>
#include <set>

#include "CQV_StripeXYZGI.h"
#include "ConfigSettings.h"
#include "KeyCodes.h"
#include "ViewInput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowInput.h"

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
    host->show();
    QApplication::processEvents();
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
  void Drag(Qt::KeyboardModifiers keys, QPoint from, QPoint to) {
    uitest::WindowPress(host.get(), Qt::LeftButton, from, keys);
    uitest::WindowMove(host.get(), to, keys);
    uitest::WindowRelease(host.get(), Qt::LeftButton, to, keys);
  }
  // The view takes the keyboard focus (a click of no gesture).
  void Focus() { uitest::WindowClick(host.get(), Qt::LeftButton, QPoint(1, 1)); }

  CQV_StripeXYZGI grid;
  std::unique_ptr<uitest::ViewTestHost> host;
};

TEST_F(ViewSelectionTest, ShiftDragSelectsThePointsInsideTheRubberBand) {
  Drag(Qt::ShiftModifier, QPoint(15, 15), QPoint(65, 45));
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x > -35 && x < 15 && y > 5 && y < 35; }));
  // The pick asked for a repaint: the view shows the selection.
  const QImage picture = uitest::SaveViewPicture(*host, "rectangle_selection");
  EXPECT_EQ(QColor(picture.pixel(60, 30)), QColor(255, 255, 255)) << "(10, 20) selected: white";
  EXPECT_NE(QColor(picture.pixel(80, 30)), QColor(255, 255, 255)) << "(30, 20) not selected";
  // Ctrl-drag deselects what it covers (the left half of the selection).
  Drag(Qt::ControlModifier, QPoint(1, 1), QPoint(48, 99));
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x >= 0 && x < 15 && y > 5 && y < 35; }));
}

TEST_F(ViewSelectionTest, SmallBandSelectsNothing) {
  Drag(Qt::ShiftModifier, QPoint(15, 15), QPoint(20, 60));  // 5 wide
  EXPECT_EQ(host->picks, 0);
  EXPECT_FALSE(grid.IsSelected());
}

TEST_F(ViewSelectionTest, LassoSelectsThePointsInsideThePolygon) {
  GetConfigSettings()->SelectMode = 3;
  Drag(Qt::ShiftModifier, QPoint(13, 8), QPoint(93, 88));  // freehand
  ASSERT_TRUE(Engine().IsGestureRunning()) << "the lasso waits for more vertices";
  uitest::WindowClick(host.get(), Qt::LeftButton, QPoint(93, 88), Qt::ShiftModifier);
  uitest::WindowMove(host.get(), QPoint(13, 88), Qt::ShiftModifier);
  const QImage outline = uitest::SaveViewPicture(*host, "lasso_outline");
  int outlinePixels = 0;
  const auto isOutline = [](QRgb pixel) {
    const QColor color(pixel);
    return color != QColor(32, 32, 96) && color != QColor(240, 16, 16);  // neither background nor a point
  };
  for (int x = 20; x < 80; ++x) outlinePixels += isOutline(outline.pixel(x, 88));
  EXPECT_GT(outlinePixels, 40) << "the edge from (93, 88) to the mouse is drawn";
  uitest::WindowClick(host.get(), Qt::LeftButton, QPoint(13, 88), Qt::ShiftModifier);
  EXPECT_EQ(host->picks, 0);
  uitest::WindowClick(host.get(), Qt::RightButton, QPoint(13, 88), Qt::ShiftModifier);  // the right button closes it
  EXPECT_FALSE(Engine().IsGestureRunning());
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x > -37 && y > -38 && x + y < 5; }));
  const QImage after = uitest::SaveViewPicture(*host, "lasso_selection");
  EXPECT_EQ(QColor(after.pixel(45, 88)), QColor(32, 32, 96)) << "the outline is gone";
}

TEST_F(ViewSelectionTest, EscapeAbandonsTheLasso) {
  GetConfigSettings()->SelectMode = 3;
  Drag(Qt::ShiftModifier, QPoint(13, 8), QPoint(93, 88));
  ASSERT_TRUE(Engine().IsGestureRunning());
  uitest::WindowKeyClick(host.get(), Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_FALSE(Engine().IsGestureRunning());
  EXPECT_EQ(host->picks, 0);
}

TEST_F(ViewSelectionTest, ClickSelectsTheLineAndDoubleClickOnePoint) {
  GetConfigSettings()->SelectMode = 1;  // no area: clicks
  uitest::WindowClick(host.get(), Qt::LeftButton, QPoint(60, 30), Qt::ShiftModifier);  // (10, 20)
  EXPECT_EQ(host->picks, 1);
  EXPECT_EQ(Selected().size(), static_cast<std::size_t>(kSide * kSide));
  // The first click of the double click picks the line again, the double click the point alone.
  uitest::WindowDoubleClick(host.get(), Qt::LeftButton, QPoint(60, 30), Qt::ShiftModifier);
  EXPECT_EQ(host->picks, 3);
  EXPECT_EQ(Selected(), Where([](int x, int y) { return x == 10 && y == 20; }));
  // Without Shift held in select mode the double click picks nothing.
  uitest::WindowDoubleClick(host.get(), Qt::LeftButton, QPoint(60, 30));
  EXPECT_EQ(host->picks, 3);
}

TEST_F(ViewSelectionTest, ShiftAndCtrlKeysSwitchTheModesAndArrowsStep) {
  Focus();
  uitest::WindowKeyPress(host.get(), Qt::Key_Shift);
  EXPECT_TRUE(Engine().m_selectMode);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorSelect);
  uitest::WindowKeyPress(host.get(), Qt::Key_Control, Qt::ShiftModifier);
  EXPECT_TRUE(Engine().m_extend);
  const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
  for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) uitest::WindowKeyClick(host.get(), key, both);
  Engine().OnKeyDown(ui::VK_RIGHT, 2, 0);  // a key-down of repeat count 2 is ignored
  EXPECT_EQ(host->steps, (std::vector<int>{-2, 1, 2, -1}));
  uitest::WindowKeyRelease(host.get(), Qt::Key_Control, Qt::ShiftModifier);
  EXPECT_FALSE(Engine().m_extend);
  uitest::WindowKeyRelease(host.get(), Qt::Key_Shift);
  EXPECT_FALSE(Engine().m_selectMode);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorArrow);
  uitest::WindowKeyClick(host.get(), Qt::Key_Left);  // not in select mode
  EXPECT_EQ(host->steps.size(), 4u);
  uitest::WindowKeyPress(host.get(), Qt::Key_Control);
  EXPECT_TRUE(Engine().m_deselectMode);
  uitest::WindowKeyRelease(host.get(), Qt::Key_Control);
  EXPECT_FALSE(Engine().m_deselectMode);
}

TEST_F(ViewSelectionTest, MovingWithTheLeftButtonAndShiftOrCtrlSwitchesTheModes) {
  // The engine's entries: a window sends no left-button move with a key
  // held and no gesture (a press with the key starts one).
  Engine().OnMouseMove(mkLButton | mkControl, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_deselectMode);
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_deselectMode) << "a mode already on stays";
  Engine().OnKeyUp(ui::VK_CONTROL, 1, 0);
  Engine().OnMouseMove(mkLButton | mkShift, QPoint(10, 10));
  EXPECT_TRUE(Engine().m_selectMode);
  EXPECT_FALSE(Engine().m_deselectMode);
  // A middle-button pan does not run while a selection mode is on.
  uitest::WindowPress(host.get(), Qt::MiddleButton, QPoint(50, 50));
  uitest::WindowMove(host.get(), QPoint(70, 50));
  uitest::WindowRelease(host.get(), Qt::MiddleButton, QPoint(70, 50));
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
