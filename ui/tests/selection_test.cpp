// Screen selection: the lasso polygon, the selection context's hit test and
// the lasso tracker's events.
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "CQV_DrawPoly.h"
#include "CQV_GL.h"
#include "CQV_PolyTracker.h"
#include "CQV_SelectionArea.h"
#include "ConfigSettings.h"
#include "KeyCodes.h"
#include "ViewInput.h"
#include "ViewTestHost.h"

namespace {

using namespace view_input;

ViewTransform Window100() { return uitest::SquareWindow(100); }

// Adds the vertices in order; AddPoint drops a point equal to the last vertex, so repeats in a row
// collapse to one.
CQV_DrawPoly Polygon(std::initializer_list<QPoint> vertices) {
  CQV_DrawPoly polygon;
  for (const QPoint& p : vertices) polygon.AddPoint(p);
  return polygon;
}

// Capacity starts at 16 and doubles when the 17th vertex arrives; GetPoint answers the origin for
// any index outside the vertices, and SetPoint counts its index from 1.
TEST(DrawPolyTest, VerticesBoundsAndGrowth) {
  CQV_DrawPoly polygon;
  EXPECT_FALSE(polygon.RecomputeBounds());
  polygon.AddPoint({10, 20});
  polygon.AddPoint({10, 20});  // the same point twice keeps one vertex
  EXPECT_EQ(polygon.GetPointCount(), 1);
  EXPECT_EQ(polygon.GetCapacity(), 16);
  // Fifteen more distinct points fill the first 16 slots exactly, so the capacity does not grow
  // yet.
  for (int i = 1; i < 16; ++i) polygon.AddPoint({10 + i, 20 - i});
  EXPECT_EQ(polygon.GetCapacity(), 16);
  polygon.AddPoint({0, 40});  // the 17th
  EXPECT_EQ(polygon.GetPointCount(), 17);
  EXPECT_EQ(polygon.GetCapacity(), 32);
  // The loop's points run x 11..25 and y 19..5; with (10, 20) and (0, 40) the bounds are left 0,
  // top 5, right 25, bottom 40.
  EXPECT_EQ(polygon.GetBounds(), (ScreenRect{0, 5, 25, 40}));
  EXPECT_EQ(polygon.GetPoint(16), QPoint(0, 40));
  // Index 17 is one past the last of the 17 vertices.
  EXPECT_EQ(polygon.GetPoint(17), QPoint(0, 0));
  EXPECT_EQ(polygon.GetPoint(-1), QPoint(0, 0));
  polygon.SetPoint(1, 10, 20);  // already there
  EXPECT_EQ(polygon.GetPoint(0), QPoint(10, 20));
  // SetPoint updates the bounds at once, which is why the later RecomputeBounds finds nothing to
  // change.
  polygon.SetPoint(1, -5, 20);  // from 1
  EXPECT_EQ(polygon.GetPoint(0), QPoint(-5, 20));
  EXPECT_EQ(polygon.GetBounds().left, -5);
  EXPECT_FALSE(polygon.RecomputeBounds());  // unchanged
}

// A copy, by constructor or CopyFrom, equals its source and keeps its capacity; a polygon with no
// vertices gives no region.
TEST(DrawPolyTest, CopiesAndEquality) {
  const CQV_DrawPoly a = Polygon({{0, 0}, {10, 0}, {10, 10}});
  const CQV_DrawPoly b(a);
  EXPECT_TRUE(b.Equals(a));
  CQV_DrawPoly c;
  c.CopyFrom(a);
  EXPECT_TRUE(c.Equals(a));
  EXPECT_EQ(c.GetCapacity(), a.GetCapacity());
  // Index 3 is the third vertex, (10, 10), moved to (10, 11).
  c.SetPoint(3, 10, 11);
  EXPECT_FALSE(c.Equals(a));
  EXPECT_EQ(CQV_DrawPoly(ScreenRect{1, 2, 3, 4}).GetBounds(), (ScreenRect{1, 2, 3, 4}));
  EXPECT_EQ(CQV_DrawPoly().CreateRegion(), nullptr);
}

// TearDown puts the global SelectIn back to 1, because the tests below change it and the setting
// outlives each test.
class SelectionAreaTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::PrepareViewTests(); }
  void TearDown() override { GetConfigSettings()->SelectIn = 1; }
  CQV_SelectionArea area;
};

// A click's hit area is asymmetric: x and y each in [p-2, p+1], so 48..51 hit and 47 or 52 miss.
TEST_F(SelectionAreaTest, ClickAcceptsTwoPixelsLeftAndAboveAndOneRightAndBelow) {
  area.SetPoint(nullptr, Window100(), QPoint(50, 50), false, 0, false);
  EXPECT_EQ(area.GetKind(), CQV_SelectionArea::kindClick);
  for (int d = -2; d <= 1; ++d) {
    EXPECT_TRUE(area.HitTest({50 + d, 50})) << d;
    EXPECT_TRUE(area.HitTest({50, 50 + d})) << d;
  }
  for (const QPoint miss : {QPoint(47, 50), QPoint(52, 50), QPoint(50, 47), QPoint(50, 52)}) {
    EXPECT_FALSE(area.HitTest(miss)) << miss.x() << "," << miss.y();
  }
  // The double-click call with Control and the last flag set reports both keep and deselect.
  area.SetPoint(nullptr, Window100(), QPoint(50, 50), true, mkControl, true);
  EXPECT_EQ(area.GetKind(), CQV_SelectionArea::kindDoubleClick);
  EXPECT_TRUE(area.IsKeep());
  EXPECT_TRUE(area.IsDeselect());
}

// With SelectIn 1 the rectangle {20, 30, 60, 70} holds its left and top edges but not its right
// and bottom: (59, 69) hits, (60, 50) and (19, 40) miss. SelectIn 0 inverts every answer.
TEST_F(SelectionAreaTest, RectangleSelectsInsideOrOutsideAsSelectInSays) {
  struct Case {
    QPoint p;
    bool inside;
  };
  const Case cases[] = {{{20, 30}, true}, {{59, 69}, true}, {{60, 50}, false}, {{40, 70}, false}, {{19, 40}, false}};
  for (std::uint8_t selectIn : {1, 0}) {
    GetConfigSettings()->SelectIn = selectIn;
    // Shift alone does not make the selection a keeping one.
    area.SetRect(nullptr, Window100(), ScreenRect{20, 30, 60, 70}, mkShift, false);
    EXPECT_FALSE(area.IsKeep());
    for (const Case& c : cases) {
      EXPECT_EQ(area.HitTest(c.p), c.inside == (selectIn == 1)) << c.p.x() << "," << c.p.y() << " SelectIn " << int(selectIn);
    }
  }
}

TEST_F(SelectionAreaTest, LassoSelectsInsideThePolygonOrOutsideIt) {
  // A right triangle: inside lies below the diagonal from (10, 10) to (90, 90).
  const CQV_DrawPoly triangle = Polygon({{10, 10}, {90, 90}, {10, 90}});
  struct Case {
    QPoint p;
    bool inside;
  };
  // (50, 45) lies above the diagonal (y < x) and (5, 50) left of the triangle, so both are outside
  // it.
  const Case cases[] = {{{20, 70}, true}, {{12, 87}, true}, {{70, 20}, false}, {{50, 45}, false}, {{5, 50}, false}};
  for (std::uint8_t selectIn : {1, 0}) {
    GetConfigSettings()->SelectIn = selectIn;
    area.SetPolygon(nullptr, Window100(), triangle, 0, false);
    EXPECT_EQ(area.GetKind(), CQV_SelectionArea::kindPolygon);
    // A lasso's rectangle is its polygon's bounds.
    EXPECT_EQ(area.GetRect(), (ScreenRect{10, 10, 90, 90}));
    for (const Case& c : cases) {
      EXPECT_EQ(area.HitTest(c.p), c.inside == (selectIn == 1)) << c.p.x() << "," << c.p.y();
    }
  }
}

// Before any gesture the kind is none and no point hits.
TEST_F(SelectionAreaTest, NoGestureHitsNothingAndBoxesProjectThroughTheStoredTransform) {
  EXPECT_EQ(area.GetKind(), CQV_SelectionArea::kindNone);
  EXPECT_FALSE(area.HitTest({0, 0}));
  area.SetRect(nullptr, Window100(), ScreenRect{0, 0, 10, 10}, 0, false);
  const CQV_BoundingBox box(CQV_Point(-10, 0, 0), CQV_Point(10, 20, 5));
  // In the 100-pixel window the box's x from -10 to 10 and y from 0 to 20 project to the screen
  // rectangle {40, 30, 60, 50}.
  EXPECT_EQ(area.GetBoxScreenRect(box), (ScreenRect{40, 30, 60, 50}));
  EXPECT_EQ(area.GetClientSize(), QSize(100, 100));
}

// The lasso tracker on an engine without any context.
class PolyTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::PrepareViewTests();
    window.resize(100, 100);
    engine = std::make_unique<CQV_GL>(&window);
  }
  QWidget window;
  // Declared after the window, the engine is destroyed before the widget it was built on.
  std::unique_ptr<CQV_GL> engine;
};

// Track starts with the press and a moving vertex; dragging more than 5 pixels adds freehand
// vertices; a release keeps tracking once the polygon is large enough.
TEST_F(PolyTrackerTest, ClicksMakeAPolygonAndTheRightReleaseDropsTheTrailingMovingVertex) {
  CQV_PolyTracker tracker{CQV_DrawPoly()};
  ASSERT_TRUE(tracker.Track(*engine, 10, 10));
  EXPECT_EQ(tracker.GetPolygon().GetPointCount(), 2);  // the press and its moving vertex
  tracker.OnMouseMove({12, 12}, true);                  // within 5 pixels: ignored
  EXPECT_EQ(tracker.GetPolygon().GetPointCount(), 2);
  tracker.OnMouseMove({40, 40}, true);                  // freehand vertex
  tracker.OnLButtonUp({40, 40});
  EXPECT_TRUE(tracker.IsTracking()) << "large enough: more clicks may follow";
  tracker.OnMouseMove({40, 70}, false);                 // the moving vertex follows
  EXPECT_EQ(tracker.GetPolygon().GetPoint(2), QPoint(40, 70));
  // The count goes from 3 to 4: the moving vertex stays at (40, 70) and a new one follows it.
  tracker.OnLButtonDown({40, 70});                      // fixes it, a new moving vertex one pixel right
  EXPECT_EQ(tracker.GetPolygon().GetPointCount(), 4);
  // The right release ends the tracking with a result and drops the trailing moving vertex,
  // leaving 3.
  tracker.OnRButtonUp({40, 70});
  EXPECT_FALSE(tracker.IsTracking());
  EXPECT_TRUE(tracker.GetResult());
  const CQV_DrawPoly& polygon = tracker.GetPolygon();
  ASSERT_EQ(polygon.GetPointCount(), 3);
  EXPECT_EQ(polygon.GetPoint(2), QPoint(40, 70));
}

// Escape throws away the drag and leaves the polygon as Track made it: the press and its moving
// vertex one pixel to the right.
TEST_F(PolyTrackerTest, EscapeAfterMovingRestoresThePolygonAndAnswersFalse) {
  CQV_PolyTracker tracker{CQV_DrawPoly()};
  ASSERT_TRUE(tracker.Track(*engine, 10, 10));
  tracker.OnMouseMove({40, 40}, true);
  tracker.OnMouseMove({60, 20}, true);
  tracker.OnKeyDown(ui::VK_ESCAPE);
  EXPECT_FALSE(tracker.IsTracking());
  EXPECT_FALSE(tracker.GetResult());
  EXPECT_TRUE(tracker.GetPolygon().Equals(Polygon({{10, 10}, {11, 10}})));
}

// Each of the three ways closes the same polygon of 4 vertices: (10, 10), the moving vertex, (40,
// 40) and (10, 60), bounded by {10, 10, 40, 60}.
TEST_F(PolyTrackerTest, EnterAndDoubleClickCloseAndAClickOnTheFirstVertexToo) {
  for (int way = 0; way < 3; ++way) {
    CQV_PolyTracker tracker{CQV_DrawPoly()};
    ASSERT_TRUE(tracker.Track(*engine, 10, 10));
    tracker.OnMouseMove({40, 40}, true);
    tracker.OnLButtonUp({40, 40});
    tracker.OnLButtonDown({40, 40});  // fixes the freehand vertex
    tracker.OnMouseMove({10, 60}, false);
    tracker.OnLButtonDown({10, 60});
    if (way == 0) tracker.OnKeyDown(ui::VK_RETURN);
    if (way == 1) tracker.OnLButtonDblClk({10, 60});
    if (way == 2) {
      tracker.OnMouseMove({10, 10}, false);
      tracker.OnLButtonDown({10, 10});  // on the first vertex
    }
    EXPECT_FALSE(tracker.IsTracking()) << way;
    EXPECT_TRUE(tracker.GetResult()) << way;
    EXPECT_EQ(tracker.GetPolygon().GetPointCount(), 4) << way;
    EXPECT_EQ(tracker.GetPolygon().GetBounds(), (ScreenRect{10, 10, 40, 60})) << way;
  }
}

// A release with no movement ends the tracking and gives no result. A thin polygon, 50 by 2, also
// ends the tracking at its release, but it does give a result.
TEST_F(PolyTrackerTest, ReleaseOfAnUnchangedOrSmallPolygonEndsTheTracking) {
  CQV_PolyTracker unchanged{CQV_DrawPoly()};
  ASSERT_TRUE(unchanged.Track(*engine, 10, 10));
  unchanged.OnLButtonUp({10, 10});
  EXPECT_FALSE(unchanged.IsTracking());
  EXPECT_FALSE(unchanged.GetResult());
  CQV_PolyTracker flat{CQV_DrawPoly()};
  ASSERT_TRUE(flat.Track(*engine, 10, 10));
  flat.OnMouseMove({60, 12}, true);  // 50 wide, 2 high
  flat.OnLButtonUp({60, 12});
  EXPECT_FALSE(flat.IsTracking());
  EXPECT_TRUE(flat.GetResult());
}

// While one tracker runs on the engine, Track refuses another; once the first ends by Enter, the
// second may start. It is ended too, so no tracking stays running.
TEST_F(PolyTrackerTest, OnlyOneTrackingRunsAtATime) {
  CQV_PolyTracker first{CQV_DrawPoly()};
  CQV_PolyTracker second{CQV_DrawPoly()};
  ASSERT_TRUE(first.Track(*engine, 10, 10));
  EXPECT_FALSE(second.Track(*engine, 20, 20));
  first.OnKeyDown(ui::VK_RETURN);
  EXPECT_TRUE(second.Track(*engine, 20, 20));
  second.OnKeyDown(ui::VK_RETURN);
}

}  // namespace
