// A dialog-hosted 3D view (the positioning view) under the events a person
// makes, sent through its window as a window system delivers them: a resize
// redraws the scene over the new size; the events that close or cancel a
// lasso or a rubber band, the events of a double click among them, do
// nothing else (no menu, no fit, no rotation); a double click that starts
// no gesture is the view's own (a point picked with Shift or Ctrl, Fit All
// without Shift); the key held at the press decides whether a gesture
// selects or deselects; a sideways wheel does not zoom; a view of no size
// does not turn.
#include "CQV_DialogViewPositioning.h"
#include "ConfigSettings.h"
#include "PointStripe.h"
#include "TestOutput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowInput.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Self = CQV_DialogViewPositioning;

constexpr std::uint32_t kSelectRectangle = Self::kSelectRectangle;
constexpr std::uint32_t kSelectLasso = Self::kSelectLasso;
constexpr std::uint32_t kSelectPoints = 1;  // no area: clicks pick points

// Points (x, y, 0) for x from -half to +half.
std::vector<CQV_Point> Row(double y, int half) {
  std::vector<CQV_Point> points;
  for (int i = -half; i <= half; ++i) points.emplace_back(i, y, 0.0);
  return points;
}

// The centre of the red pixels of a picture; (-1, -1) without any.
QPointF RedCentre(const QImage& picture) {
  double x = 0.0, y = 0.0;
  int count = 0;
  for (int row = 0; row < picture.height(); ++row)
    for (int column = 0; column < picture.width(); ++column) {
      const QColor colour = picture.pixelColor(column, row);
      if (colour.red() > 40 && colour.green() < 20 && colour.blue() < 20) {
        x += column;
        y += row;
        ++count;
      }
    }
  return count == 0 ? QPointF(-1, -1) : QPointF(x / count, y / count);
}

// What navigation may change: scale, translation and rotation.
struct Navigation {
  float scale;
  float x;
  float y;
  CQV_Matrix rotation;
};

Navigation NavigationOf(CQV_GL& engine) {
  return {engine.m_Scaling, engine.m_xTranslation, engine.m_yTranslation, engine.GetRotationMatrix()};
}

void ExpectSameNavigation(const Navigation& before, CQV_GL& engine, const std::string& what) {
  EXPECT_EQ(engine.m_Scaling, before.scale) << what << ": no fit, no zoom";
  EXPECT_EQ(engine.m_xTranslation, before.x) << what;
  EXPECT_EQ(engine.m_yTranslation, before.y) << what;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(engine.GetRotationMatrix()[i], before.rotation[i]) << what << ": rotation " << i;
}

void SetNavigation(CQV_GL& engine, const Navigation& navigation) {
  engine.m_Scaling = navigation.scale;
  engine.m_xTranslation = navigation.x;
  engine.m_yTranslation = navigation.y;
  engine.GetRotationMatrix() = navigation.rotation;
  engine.Repaint();
}

// A point of the scene: its pixel in the last frame and whether it is selected.
struct ScenePoint {
  CQV_Point point;
  QPoint pixel;
  bool selected;
};

class ViewMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::PrepareViewTests();
    m_saved = *GetConfigSettings();
    GetConfigSettings()->glPointSize = 3.0f;
    GetConfigSettings()->glFog = 0;
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(100, 100, 500, 440);
    m_view = new Self(m_window.get());
    m_view->setGeometry(0, 0, 240, 240);
    m_window->show();
    m_view->InitView();
    ASSERT_NE(m_view->GetGL(), nullptr) << CQV_GL::GetCreateError();
    m_view->OnContextMenu(QPoint(-1, -1));  // the first request after creation is swallowed
  }
  void TearDown() override { *GetConfigSettings() = m_saved; }

  CQV_GL& Engine() { return *m_view->GetGL(); }
  void Add(std::vector<CQV_Point> points) {
    uitest::PointStripe stripe(std::move(points));
    m_view->AddStripe(stripe, CQV_Matrix(), 0, CQV_Matrix(), false, false, 0.0);
  }
  // Three rows of 13 points 5 apart, at y -10, 0 and 10, seen from the top,
  // turned a little by a right drag, zoomed in and moved away from what
  // Fit All gives: about 16 pixels between the points of a row and 32
  // between the rows, which lie near y 62, 94 and 126 of the view.
  void Scene() {
    m_view->OnMenuCommand(Self::ID_VIEW_TOP);
    for (double y : {-10.0, 0.0, 10.0}) {
      std::vector<CQV_Point> row;
      for (int x = -30; x <= 30; x += 5) row.emplace_back(x, y, 0.0);
      Add(std::move(row));
    }
    {
      uitest::PopupScript noMenu({});  // the release that ends a right drag asks for none
      uitest::WindowPress(m_view, Qt::RightButton, QPoint(120, 120));
      uitest::WindowMove(m_view, QPoint(135, 110));
      uitest::WindowMove(m_view, QPoint(150, 100));
      uitest::WindowRelease(m_view, Qt::RightButton, QPoint(150, 100));
    }
    EXPECT_FALSE(Engine().GetRotationMatrix().IsEqual(CQV_Matrix())) << "the drag turned the view";
    Engine().m_Scaling = 2.0f;
    Engine().m_xTranslation = 3.0f;
    Engine().m_yTranslation = -4.0f;
    Engine().Repaint();
    uitest::RenderView(*m_view);
  }
  std::vector<ScenePoint> ScenePoints() {
    std::vector<ScenePoint> points;
    const ViewTransform transform = Engine().GetViewTransform();
    for (int i = 0; i < m_view->GetStripeCount(0); ++i) {
      const CQV_StripeXYZGI& item = *m_view->GetStripe(0, i);
      const std::vector<std::uint8_t>& codes = item.GetSelectionCodes();
      for (int j = 0; j < item.m_points.GetSize(); ++j) {
        const CQV_Point& point = item.m_points[j];
        const bool selected = j < static_cast<int>(codes.size()) && (codes[static_cast<std::size_t>(j)] & 14) != 0;
        points.push_back({point, transform.Pixel(point).value_or(QPoint(-1, -1)), selected});
      }
    }
    return points;
  }
  // Every point selected (or none).
  void SelectAll(bool selected) {
    for (int i = 0; i < m_view->GetStripeCount(0); ++i) {
      m_view->GetStripe(0, i)->SetSelected(false);
      if (selected) m_view->GetStripe(0, i)->SetSelected(true);
    }
    Engine().Repaint();
    uitest::RenderView(*m_view);
  }
  // Starts a lasso along the area's corners: a freehand stroke from the
  // top left over the top right to the bottom right corner, released there,
  // a click that fixes that corner, and the moving vertex taken to the
  // bottom left corner.
  void LassoToBottomLeft(Qt::KeyboardModifiers keys) {
    uitest::WindowPress(m_view, Qt::LeftButton, kArea.topLeft(), keys);
    uitest::WindowMove(m_view, kArea.topRight(), keys);
    uitest::WindowMove(m_view, kArea.bottomRight(), keys);
    uitest::WindowRelease(m_view, Qt::LeftButton, kArea.bottomRight(), keys);
    uitest::WindowClick(m_view, Qt::LeftButton, kArea.bottomRight(), keys);
    uitest::WindowMove(m_view, kArea.bottomLeft(), keys);
  }
  bool InArea(QPoint pixel) const {
    return pixel.x() > kArea.left() && pixel.x() < kArea.right() && pixel.y() > kArea.top() &&
           pixel.y() < kArea.bottom();
  }
  // The scene's points lie clear of the area's edges (so the points a
  // gesture along them takes are plain), five of them inside.
  void ExpectAreaClearOfPoints() {
    int inside = 0;
    for (const ScenePoint& p : ScenePoints()) {
      bool clear = true;
      for (QPoint d : {QPoint(3, 0), QPoint(-3, 0), QPoint(0, 3), QPoint(0, -3)})
        clear = clear && InArea(p.pixel + d) == InArea(p.pixel);
      EXPECT_TRUE(clear) << p.pixel.x() << ", " << p.pixel.y();
      inside += InArea(p.pixel) ? 1 : 0;
    }
    EXPECT_EQ(inside, 5);
  }
  // The selection and the picture: the selected points are the expected
  // ones and are drawn white, the others not.
  void ExpectSelection(const std::set<int>& expected, const std::string& picture) {
    const std::vector<ScenePoint> points = ScenePoints();
    std::set<int> selected;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (points[i].selected) selected.insert(static_cast<int>(i));
    EXPECT_EQ(selected, expected);
    const QImage frame = uitest::SaveViewPicture(*m_view, picture);
    const QRect inner = frame.rect().adjusted(1, 1, -1, -1);
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (!inner.contains(points[i].pixel)) continue;
      EXPECT_EQ(uitest::HasPixelNear(frame, points[i].pixel, uitest::IsWhite), points[i].selected)
          << "point " << i << " at " << points[i].pixel.x() << ", " << points[i].pixel.y();
    }
  }
  // The indices of the scene's points whose pixel passes the test.
  template <typename Test>
  std::set<int> PointsWhere(Test test) {
    std::set<int> indices;
    const std::vector<ScenePoint> points = ScenePoints();
    for (std::size_t i = 0; i < points.size(); ++i)
      if (test(points[i])) indices.insert(static_cast<int>(i));
    return indices;
  }

  // Where the gestures go: around the five middle points of the middle row.
  static constexpr QRect kArea{QPoint(70, 75), QPoint(150, 115)};

  CQV_ConfigSettings m_saved;
  std::unique_ptr<QWidget> m_window;
  Self* m_view = nullptr;  // a child of m_window
};

TEST_F(ViewMouseTest, AResizedViewDrawsItsSceneOverTheNewSize) {
  m_view->OnMenuCommand(Self::ID_VIEW_TOP);
  Add(Row(0.0, 20));
  const QImage small = uitest::RenderView(*m_view);
  ASSERT_EQ(small.size(), QSize(240, 240));
  const QPointF before = RedCentre(small);
  // (The short red X axis drawn from the centre moves it a little right.)
  EXPECT_NEAR(before.x(), 120.0, 4.0);
  EXPECT_NEAR(before.y(), 120.0, 2.0);
  m_view->resize(480, 400);
  QApplication::processEvents();
  const QImage large = uitest::SaveViewPicture(*m_view, "view_resized_480x400");
  ASSERT_EQ(large.size(), QSize(480, 400));
  // The line through the scene's centre lies at the centre of the new size
  // (an old viewport would leave it at 120, 280).
  const QPointF after = RedCentre(large);
  EXPECT_NEAR(after.x(), 240.0, 4.0);
  EXPECT_NEAR(after.y(), 200.0, 2.0);
  EXPECT_EQ(Engine().GetViewTransform().viewport, (std::array<int, 4>{0, 0, 480, 400}));
  // The shorter side spans the same half-size as before: the line is
  // 400 / 240 times as long in pixels.
  const auto span = [](const QImage& picture, int row) {
    int first = -1, last = -1;
    for (int x = 0; x < picture.width(); ++x) {
      if (!uitest::HasPixelNear(picture, QPoint(x, row), uitest::IsRed)) continue;
      if (first < 0) first = x;
      last = x;
    }
    return last - first;
  };
  EXPECT_NEAR(span(large, 200), span(small, 120) * 400.0 / 240.0, 5.0);
}

TEST_F(ViewMouseTest, TheEventThatEndsALassoOrARubberBandDoesNothingElse) {
  struct Case {
    const char* name;
    std::uint32_t tool;
    Qt::KeyboardModifier modifier;
    // The events after the gesture started at (40, 40) and was dragged.
    std::function<void(Self&)> end;
    CQV_SelectionArea::Kind recorded;  // kindClick: none recorded (the gesture was cancelled)
  };
  const QPoint last(150, 150);
  const Case cases[] = {
      {"lasso closed by the right button, dragged first", kSelectLasso, Qt::ShiftModifier,
       [&](Self& view) {
         uitest::WindowPress(&view, Qt::RightButton, last, Qt::ShiftModifier);
         uitest::WindowMove(&view, last + QPoint(20, 0));
         uitest::WindowMove(&view, last + QPoint(40, -10));
         uitest::WindowRelease(&view, Qt::RightButton, last + QPoint(40, -10), Qt::ShiftModifier);
       },
       CQV_SelectionArea::kindPolygon},
      {"lasso closed by Enter", kSelectLasso, Qt::ShiftModifier,
       [&](Self& view) { uitest::WindowKeyClick(&view, Qt::Key_Return); }, CQV_SelectionArea::kindPolygon},
      {"lasso cancelled by Escape", kSelectLasso, Qt::ShiftModifier,
       [&](Self& view) { uitest::WindowKeyClick(&view, Qt::Key_Escape); }, CQV_SelectionArea::kindClick},
      {"rubber band ended by the left release", kSelectRectangle, Qt::ShiftModifier,
       [&](Self& view) { uitest::WindowRelease(&view, Qt::LeftButton, last, Qt::ShiftModifier); },
       CQV_SelectionArea::kindRectangle},
      {"rubber band cancelled by the right button", kSelectRectangle, Qt::ShiftModifier,
       [&](Self& view) {
         uitest::WindowPress(&view, Qt::RightButton, last, Qt::ShiftModifier);
         uitest::WindowMove(&view, last + QPoint(30, 30), Qt::ShiftModifier);
         uitest::WindowRelease(&view, Qt::RightButton, last + QPoint(30, 30), Qt::ShiftModifier);
         uitest::WindowRelease(&view, Qt::LeftButton, last + QPoint(30, 30), Qt::ShiftModifier);
       },
       CQV_SelectionArea::kindClick},
  };
  Scene();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetConfigSettings()->SelectMode = c.tool;
    // A click recorded: the kind afterwards tells whether the gesture recorded itself.
    Engine().GetSelectionArea().SetPoint(m_view, Engine().GetViewTransform(), QPoint(1, 1), false, 0, false);
    const Navigation before = NavigationOf(Engine());
    {
      uitest::PopupScript noMenu({});
      uitest::WindowPress(m_view, Qt::LeftButton, QPoint(40, 40), c.modifier);
      if (c.tool == kSelectLasso) {
        // A freehand stroke, released, then the moving vertex follows the mouse.
        uitest::WindowMove(m_view, QPoint(100, 45), c.modifier);
        uitest::WindowMove(m_view, QPoint(140, 90), c.modifier);
        uitest::WindowRelease(m_view, Qt::LeftButton, QPoint(140, 90), c.modifier);
        uitest::WindowMove(m_view, last);
      } else {
        uitest::WindowMove(m_view, QPoint(100, 100), c.modifier);
      }
      ASSERT_TRUE(Engine().IsGestureRunning());
      c.end(*m_view);
      EXPECT_FALSE(Engine().IsGestureRunning());
    }
    EXPECT_EQ(Engine().GetSelectionArea().GetKind(), c.recorded);
    ExpectSameNavigation(before, Engine(), c.name);
    // The view answers a right click with its menu again afterwards.
    uitest::PopupScript menu({[](QMenu& shown) { shown.close(); }});
    uitest::WindowClick(m_view, Qt::RightButton, QPoint(60, 60));
    EXPECT_EQ(menu.Answered(), 1u);
  }
}

TEST_F(ViewMouseTest, ADoubleClickThatEndsAGestureDoesNothingElseAndOneThatStartsNoneIsTheViews) {
  enum class Selected { before, inArea, allButArea, pointOnly };
  struct Case {
    const char* name;  // also the picture's
    std::uint32_t tool;
    bool allSelectedBefore;
    std::function<void()> act;
    Selected selected;
    bool fitsAll;  // a double click that starts no gesture, without Shift
  };
  const QPoint corner = kArea.bottomLeft();
  QPoint point;  // the pixel of the point (-10, 0, 0), inside the area
  const Case cases[] = {
      {"shift_lasso_double_clicked", kSelectLasso, false,
       [&] {
         LassoToBottomLeft(Qt::ShiftModifier);
         uitest::WindowDoubleClick(m_view, Qt::LeftButton, corner, Qt::ShiftModifier);
       },
       Selected::inArea, false},
      {"ctrl_lasso_double_clicked", kSelectLasso, true,
       [&] {
         LassoToBottomLeft(Qt::ControlModifier);
         uitest::WindowDoubleClick(m_view, Qt::LeftButton, corner, Qt::ControlModifier);
       },
       Selected::allButArea, false},
      // The first press closes the lasso on its first vertex.
      {"shift_lasso_double_clicked_on_its_first_vertex", kSelectLasso, false,
       [&] {
         LassoToBottomLeft(Qt::ShiftModifier);
         uitest::WindowClick(m_view, Qt::LeftButton, corner, Qt::ShiftModifier);
         uitest::WindowMove(m_view, kArea.topLeft(), Qt::ShiftModifier);
         uitest::WindowDoubleClick(m_view, Qt::LeftButton, kArea.topLeft(), Qt::ShiftModifier);
       },
       Selected::inArea, false},
      {"ctrl_lasso_double_clicked_on_its_first_vertex", kSelectLasso, true,
       [&] {
         LassoToBottomLeft(Qt::ControlModifier);
         uitest::WindowClick(m_view, Qt::LeftButton, corner, Qt::ControlModifier);
         uitest::WindowMove(m_view, kArea.topLeft(), Qt::ControlModifier);
         uitest::WindowDoubleClick(m_view, Qt::LeftButton, kArea.topLeft(), Qt::ControlModifier);
       },
       Selected::allButArea, false},
      // The first release closes the lasso.
      {"lasso_right_double_clicked", kSelectLasso, false,
       [&] {
         LassoToBottomLeft(Qt::ShiftModifier);
         uitest::WindowDoubleClick(m_view, Qt::RightButton, corner, Qt::ShiftModifier);
       },
       Selected::inArea, false},
      // The first press cancels the band.
      {"selection_band_right_double_clicked", kSelectRectangle, false,
       [&] {
         uitest::WindowPress(m_view, Qt::LeftButton, kArea.topLeft(), Qt::ShiftModifier);
         uitest::WindowMove(m_view, kArea.bottomRight(), Qt::ShiftModifier);
         uitest::WindowDoubleClick(m_view, Qt::RightButton, kArea.bottomRight(), Qt::ShiftModifier);
         uitest::WindowRelease(m_view, Qt::LeftButton, kArea.bottomRight(), Qt::ShiftModifier);
       },
       Selected::before, false},
      {"zoom_band_right_double_clicked", kSelectRectangle, false,
       [&] {
         uitest::WindowPress(m_view, Qt::LeftButton, kArea.topLeft());
         uitest::WindowMove(m_view, kArea.bottomRight());
         uitest::WindowDoubleClick(m_view, Qt::RightButton, kArea.bottomRight());
         uitest::WindowRelease(m_view, Qt::LeftButton, kArea.bottomRight());
       },
       Selected::before, false},
      // The first click starts a lasso, a band or a pick that its release
      // ends with nothing done; the double click picks the point alone.
      {"shift_double_click_with_the_lasso", kSelectLasso, false,
       [&] { uitest::WindowDoubleClick(m_view, Qt::LeftButton, point, Qt::ShiftModifier); }, Selected::pointOnly,
       false},
      {"shift_double_click_with_the_rectangle", kSelectRectangle, false,
       [&] { uitest::WindowDoubleClick(m_view, Qt::LeftButton, point, Qt::ShiftModifier); }, Selected::pointOnly,
       false},
      {"shift_double_click_picking_points", kSelectPoints, false,
       [&] { uitest::WindowDoubleClick(m_view, Qt::LeftButton, point, Qt::ShiftModifier); }, Selected::pointOnly,
       false},
      // Without Shift the view's double click fits all; Ctrl's deselecting
      // double click changes no selection.
      {"double_click", kSelectRectangle, false,
       [&] { uitest::WindowDoubleClick(m_view, Qt::LeftButton, point); }, Selected::before, true},
      {"ctrl_double_click", kSelectRectangle, true,
       [&] { uitest::WindowDoubleClick(m_view, Qt::LeftButton, point, Qt::ControlModifier); }, Selected::before, true},
  };
  Scene();
  ExpectAreaClearOfPoints();
  for (const ScenePoint& p : ScenePoints())
    if (p.point.x == -10.0 && p.point.y == 0.0) point = p.pixel;
  ASSERT_TRUE(InArea(point));
  const Navigation start = NavigationOf(Engine());
  m_view->FitAll();
  const Navigation fitted = NavigationOf(Engine());
  ASSERT_NE(fitted.scale, start.scale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNavigation(Engine(), start);
    SelectAll(c.allSelectedBefore);
    GetConfigSettings()->SelectMode = c.tool;
    {
      uitest::PopupScript noMenu({});
      c.act();
    }
    EXPECT_FALSE(Engine().IsGestureRunning());
    ExpectSameNavigation(c.fitsAll ? fitted : start, Engine(), c.name);
    std::set<int> expected;
    switch (c.selected) {
      case Selected::before:
        expected = PointsWhere([&](const ScenePoint&) { return c.allSelectedBefore; });
        break;
      case Selected::inArea: expected = PointsWhere([&](const ScenePoint& p) { return InArea(p.pixel); }); break;
      case Selected::allButArea:
        expected = PointsWhere([&](const ScenePoint& p) { return !InArea(p.pixel); });
        break;
      case Selected::pointOnly: expected = PointsWhere([&](const ScenePoint& p) { return p.pixel == point; }); break;
    }
    ExpectSelection(expected, std::string("double_click_") + c.name);
  }
}

TEST_F(ViewMouseTest, TheKeyHeldAtThePressDecidesWhetherAGestureSelectsOrDeselects) {
  // The key is let go while the gesture runs; the gesture ends without it.
  struct Case {
    const char* name;
    std::uint32_t tool;
    Qt::Key key;
    Qt::KeyboardModifier modifier;
  };
  const Case cases[] = {
      {"ctrl_lasso", kSelectLasso, Qt::Key_Control, Qt::ControlModifier},
      {"shift_lasso", kSelectLasso, Qt::Key_Shift, Qt::ShiftModifier},
      {"ctrl_rectangle", kSelectRectangle, Qt::Key_Control, Qt::ControlModifier},
      {"shift_rectangle", kSelectRectangle, Qt::Key_Shift, Qt::ShiftModifier},
  };
  Scene();
  ExpectAreaClearOfPoints();
  uitest::WindowClick(m_view, Qt::LeftButton, QPoint(5, 5));  // the view takes the keyboard focus
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool deselects = c.modifier == Qt::ControlModifier;
    SelectAll(deselects);
    GetConfigSettings()->SelectMode = c.tool;
    uitest::WindowKeyPress(m_view, c.key);
    if (c.tool == kSelectLasso) {
      LassoToBottomLeft(c.modifier);
      uitest::WindowKeyRelease(m_view, c.key);
      uitest::WindowKeyClick(m_view, Qt::Key_Return);
    } else {
      uitest::WindowPress(m_view, Qt::LeftButton, kArea.topLeft(), c.modifier);
      uitest::WindowMove(m_view, kArea.center(), c.modifier);
      uitest::WindowKeyRelease(m_view, c.key);
      uitest::WindowMove(m_view, kArea.bottomRight());
      uitest::WindowRelease(m_view, Qt::LeftButton, kArea.bottomRight());
    }
    EXPECT_FALSE(Engine().IsGestureRunning());
    EXPECT_FALSE(Engine().m_selectMode || Engine().m_deselectMode) << "the modes follow the keys";
    ExpectSelection(PointsWhere([&](const ScenePoint& p) { return InArea(p.pixel) != deselects; }),
                    std::string("key_let_go_") + c.name);
  }
}

TEST_F(ViewMouseTest, ARightDragWhileALassoRunsMovesItsVertexAndTurnsNothing) {
  Scene();
  GetConfigSettings()->SelectMode = kSelectLasso;
  const Navigation before = NavigationOf(Engine());
  uitest::WindowPress(m_view, Qt::LeftButton, QPoint(40, 40), Qt::ShiftModifier);
  uitest::WindowMove(m_view, QPoint(100, 45), Qt::ShiftModifier);
  uitest::WindowRelease(m_view, Qt::LeftButton, QPoint(100, 45), Qt::ShiftModifier);
  uitest::WindowPress(m_view, Qt::RightButton, QPoint(100, 45));
  for (int step = 1; step <= 5; ++step) uitest::WindowMove(m_view, QPoint(100 + 10 * step, 45 + 20 * step));
  ExpectSameNavigation(before, Engine(), "during the drag");
  {
    uitest::PopupScript noMenu({});
    uitest::WindowRelease(m_view, Qt::RightButton, QPoint(150, 145));
  }
  EXPECT_FALSE(Engine().IsGestureRunning());
  ASSERT_EQ(Engine().GetSelectionArea().GetKind(), CQV_SelectionArea::kindPolygon);
  // The polygon reached where the right drag took its moving vertex.
  EXPECT_GE(Engine().GetSelectionArea().GetRect().bottom, 140);
  ExpectSameNavigation(before, Engine(), "after the release");
}

TEST_F(ViewMouseTest, OnlyAVerticalWheelTurnZooms) {
  struct Case {
    QPoint angleDelta;
    float factor;
  };
  const Case cases[] = {
      {{0, 120}, CQV_GL::kWheelFactor},        {{0, -120}, 1.0f / CQV_GL::kWheelFactor},
      {{120, 0}, 1.0f},                        {{-120, 0}, 1.0f},
      {{-30, 120}, CQV_GL::kWheelFactor},      {{0, 0}, 1.0f},
  };
  for (const Case& c : cases) {
    Engine().m_Scaling = 2.0f;
    uitest::WindowWheel(m_view, QPoint(60, 60), c.angleDelta);
    EXPECT_FLOAT_EQ(Engine().m_Scaling, 2.0f * c.factor) << c.angleDelta.x() << ", " << c.angleDelta.y();
  }
}

TEST_F(ViewMouseTest, AViewOfNoSizeDoesNotTurn) {
  // The view loses its size while a right drag runs: it keeps the mouse.
  const CQV_Matrix before = Engine().GetRotationMatrix();
  uitest::WindowPress(m_view, Qt::RightButton, QPoint(0, 0));
  m_view->resize(0, 0);
  QApplication::processEvents();
  for (int step = 1; step <= 3; ++step) uitest::WindowMove(m_view, QPoint(step * 7, step * 3));
  uitest::WindowRelease(m_view, Qt::RightButton, QPoint(21, 9));
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(std::isfinite(Engine().GetRotationMatrix()[i])) << i;
    EXPECT_EQ(Engine().GetRotationMatrix()[i], before[i]) << i;
  }
  // Given a size again, the same drag turns it.
  m_view->resize(200, 200);
  QApplication::processEvents();
  uitest::WindowPress(m_view, Qt::RightButton, QPoint(100, 100));
  for (int step = 1; step <= 3; ++step) uitest::WindowMove(m_view, QPoint(100 + step * 7, 100 + step * 3));
  uitest::WindowRelease(m_view, Qt::RightButton, QPoint(121, 109));
  bool turned = false;
  for (int i = 0; i < 16; ++i) turned = turned || Engine().GetRotationMatrix()[i] != before[i];
  EXPECT_TRUE(turned);
}

}  // namespace
