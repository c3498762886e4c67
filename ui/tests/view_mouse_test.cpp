// A dialog-hosted 3D view (the positioning view) under the events a person
// makes, sent through the event loop: a resize redraws the scene over the
// new size; the event that closes or cancels a lasso or a rubber band does
// nothing else (no menu, no fit, no rotation); a sideways wheel does not
// zoom; a view of no size does not turn.
#include "CQV_DialogViewPositioning.h"
#include "ConfigSettings.h"
#include "PointStripe.h"
#include "TestOutput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Self = CQV_DialogViewPositioning;

constexpr std::uint32_t kSelectRectangle = 0;
constexpr std::uint32_t kSelectLasso = 3;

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
  // Three rows of points seen from the top, the view zoomed and moved away
  // from what Fit All would give.
  void Scene() {
    m_view->OnMenuCommand(Self::ID_VIEW_TOP);
    for (double y : {-10.0, 0.0, 10.0}) Add(Row(y, 30));
    Engine().m_Scaling = 0.5f;
    Engine().m_xTranslation = 3.0f;
    Engine().m_yTranslation = -4.0f;
    uitest::RenderView(*m_view);
  }
  void Wheel(QPoint angleDelta) {
    const QPointF at(60, 60);
    QWheelEvent wheel(at, m_view->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_view, &wheel);
  }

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
         QTest::mousePress(&view, Qt::RightButton, Qt::ShiftModifier, last);
         uitest::MouseMove(&view, last + QPoint(20, 0), Qt::RightButton);
         uitest::MouseMove(&view, last + QPoint(40, -10), Qt::RightButton);
         QTest::mouseRelease(&view, Qt::RightButton, Qt::ShiftModifier, last + QPoint(40, -10));
       },
       CQV_SelectionArea::kindPolygon},
      {"Ctrl lasso closed by a double click", kSelectLasso, Qt::ControlModifier,
       [&](Self& view) { QTest::mouseDClick(&view, Qt::LeftButton, Qt::ControlModifier, last); },
       CQV_SelectionArea::kindPolygon},
      {"lasso closed by Enter", kSelectLasso, Qt::ShiftModifier,
       [&](Self& view) { QTest::keyClick(&view, Qt::Key_Return); }, CQV_SelectionArea::kindPolygon},
      {"lasso cancelled by Escape", kSelectLasso, Qt::ShiftModifier,
       [&](Self& view) { QTest::keyClick(&view, Qt::Key_Escape); }, CQV_SelectionArea::kindClick},
      {"rubber band ended by the left release", kSelectRectangle, Qt::ShiftModifier,
       [&](Self& view) { QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, last); },
       CQV_SelectionArea::kindRectangle},
      {"rubber band cancelled by the right button", kSelectRectangle, Qt::ShiftModifier,
       [&](Self& view) {
         QTest::mousePress(&view, Qt::RightButton, Qt::ShiftModifier, last);
         uitest::MouseMove(&view, last + QPoint(30, 30), Qt::LeftButton | Qt::RightButton);
         QTest::mouseRelease(&view, Qt::RightButton, Qt::ShiftModifier, last + QPoint(30, 30));
         QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, last + QPoint(30, 30));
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
      QTest::mousePress(m_view, Qt::LeftButton, c.modifier, QPoint(40, 40));
      if (c.tool == kSelectLasso) {
        // A freehand stroke, released, then the moving vertex follows the mouse.
        uitest::MouseMove(m_view, QPoint(100, 45), Qt::LeftButton, c.modifier);
        uitest::MouseMove(m_view, QPoint(140, 90), Qt::LeftButton, c.modifier);
        QTest::mouseRelease(m_view, Qt::LeftButton, c.modifier, QPoint(140, 90));
        uitest::MouseMove(m_view, last, Qt::NoButton);
      } else {
        uitest::MouseMove(m_view, QPoint(100, 100), Qt::LeftButton, c.modifier);
      }
      ASSERT_TRUE(Engine().IsGestureRunning());
      c.end(*m_view);
      QApplication::processEvents();
      EXPECT_FALSE(Engine().IsGestureRunning());
    }
    EXPECT_EQ(Engine().GetSelectionArea().GetKind(), c.recorded);
    ExpectSameNavigation(before, Engine(), c.name);
    // The view answers a right click with its menu again afterwards.
    uitest::PopupScript menu({[](QMenu& shown) { shown.close(); }});
    QTest::mouseClick(m_view, Qt::RightButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(menu.Answered(), 1u);
  }
}

TEST_F(ViewMouseTest, ARightDragWhileALassoRunsMovesItsVertexAndTurnsNothing) {
  Scene();
  GetConfigSettings()->SelectMode = kSelectLasso;
  const Navigation before = NavigationOf(Engine());
  QTest::mousePress(m_view, Qt::LeftButton, Qt::ShiftModifier, QPoint(40, 40));
  uitest::MouseMove(m_view, QPoint(100, 45), Qt::LeftButton, Qt::ShiftModifier);
  QTest::mouseRelease(m_view, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 45));
  QTest::mousePress(m_view, Qt::RightButton, Qt::NoModifier, QPoint(100, 45));
  for (int step = 1; step <= 5; ++step) uitest::MouseMove(m_view, QPoint(100 + 10 * step, 45 + 20 * step), Qt::RightButton);
  ExpectSameNavigation(before, Engine(), "during the drag");
  {
    uitest::PopupScript noMenu({});
    QTest::mouseRelease(m_view, Qt::RightButton, Qt::NoModifier, QPoint(150, 145));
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
    Wheel(c.angleDelta);
    EXPECT_FLOAT_EQ(Engine().m_Scaling, 2.0f * c.factor) << c.angleDelta.x() << ", " << c.angleDelta.y();
  }
}

TEST_F(ViewMouseTest, AViewOfNoSizeDoesNotTurn) {
  m_view->resize(0, 0);
  QApplication::processEvents();
  const CQV_Matrix before = Engine().GetRotationMatrix();
  QTest::mousePress(m_view, Qt::RightButton, Qt::NoModifier, QPoint(0, 0));
  for (int step = 1; step <= 3; ++step) uitest::MouseMove(m_view, QPoint(step * 7, step * 3), Qt::RightButton);
  QTest::mouseRelease(m_view, Qt::RightButton, Qt::NoModifier, QPoint(21, 9));
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(std::isfinite(Engine().GetRotationMatrix()[i])) << i;
    EXPECT_EQ(Engine().GetRotationMatrix()[i], before[i]) << i;
  }
  // Given a size again, the same drag turns it.
  m_view->resize(200, 200);
  QApplication::processEvents();
  QTest::mousePress(m_view, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
  for (int step = 1; step <= 3; ++step) uitest::MouseMove(m_view, QPoint(100 + step * 7, 100 + step * 3), Qt::RightButton);
  QTest::mouseRelease(m_view, Qt::RightButton, Qt::NoModifier, QPoint(121, 109));
  bool turned = false;
  for (int i = 0; i < 16; ++i) turned = turned || Engine().GetRotationMatrix()[i] != before[i];
  EXPECT_TRUE(turned);
}

}  // namespace
