// The positioning view: lines added from the acquisition (drawn at once,
// the previous one turning red), the fit box, selection, deletion, the
// context menu and its commands, read back from the pixels it draws.
#include "CQV_DialogViewPositioning.h"
#include "ConfigSettings.h"
#include "Menu.h"
#include "PointStripe.h"
#include "SyntheticSphereScan.h"
#include "TestOutput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowInput.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Self = CQV_DialogViewPositioning;

// Points (x, y, z) for x from -half to +half in steps.
std::vector<CQV_Point> Row(double y, int half, double step = 1.0, double z = 0.0) {
  // 2 × half + 1 points: Row(-10, 20) gives 41 points from x -20 to 20.
  std::vector<CQV_Point> points;
  for (int i = -half; i <= half; ++i) points.emplace_back(i * step, y, z);
  return points;
}

using uitest::HasPixelNear;
using uitest::IsRed;
using uitest::IsWhite;
using uitest::PixelTest;

// Red darkened by the black fog.
bool IsFoggedRed(QRgb pixel) { return qRed(pixel) > 40 && qGreen(pixel) == 0 && qBlue(pixel) == 0; }

// A widget that records the keys it receives (the scanning window).
class KeyRecorder : public QWidget {
 public:
  std::vector<int> keys;

 protected:
  // Keeps only the key code of each press.
  void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

class PositioningViewTest : public ::testing::Test {
 protected:
  // Settings are copied and restored because tests change glPointSize and SelectMode; point size 3
  // makes each point cover the pixels tested.
  void SetUp() override {
    uitest::PrepareViewTests();
    m_saved = *GetConfigSettings();
    GetConfigSettings()->glPointSize = 3.0f;
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(100, 100, 240, 240);
    // Owned by m_window as a Qt child and freed with it.
    m_view = new Self(m_window.get());
    m_view->setGeometry(0, 0, 240, 240);
    m_window->show();
    // Initialised after the window is shown; the ASSERT prints why GL could not be created.
    m_view->InitView();
    ASSERT_NE(m_view->GetGL(), nullptr) << CQV_GL::GetCreateError();
  }
  void TearDown() override { *GetConfigSettings() = m_saved; }

  // Identity pose and mounting, no radius filter; drawNow draws the line at once.
  void Add(std::vector<CQV_Point> points, int list = 0, bool drawNow = true) {
    uitest::PointStripe stripe(std::move(points));
    m_view->AddStripe(stripe, CQV_Matrix(), list, CQV_Matrix(), drawNow, false, 0.0);
  }
  // The pixel of a model point in the view's last frame.
  QPoint PixelOf(const CQV_Point& point) { return *m_view->GetGL()->GetViewTransform().Pixel(point); }
  // The share of the points whose pixel (or a neighbour) passes the test.
  double Share(const QImage& frame, const std::vector<CQV_Point>& points, PixelTest test) {
    // Maps each point through the view's transform of the last frame and counts those whose pixel,
    // or a neighbour's, passes the test.
    return uitest::ShareOfPoints(frame, m_view->GetGL()->GetViewTransform(), points, test);
  }

  CQV_ConfigSettings m_saved;
  std::unique_ptr<QWidget> m_window;
  Self* m_view = nullptr;  // a child of m_window
};

TEST_F(PositioningViewTest, ALineAddedNowDrawsWhiteAndThePreviousOneTurnsRed) {
  m_view->OnMenuCommand(Self::ID_VIEW_TOP);
  uitest::RenderView(*m_view);  // the background the lines are drawn over
  const std::vector<CQV_Point> first = Row(-10.0, 20);
  const std::vector<CQV_Point> second = Row(10.0, 20);
  Add(first);
  // Read straight after the add, with no paint in between.
  const QImage afterFirst = m_view->GetGL()->GetFrame();
  EXPECT_GE(Share(afterFirst, first, IsWhite), 0.95);
  Add(second);
  const QImage frame = m_view->GetGL()->GetFrame();
  EXPECT_GE(Share(frame, second, IsWhite), 0.95);
  EXPECT_GE(Share(frame, first, IsRed), 0.95);
  EXPECT_LE(Share(frame, first, IsWhite), 0.05);
  // The second line, index 1 in list 0, is now the last added.
  EXPECT_EQ(m_view->GetLastAdded(), m_view->GetStripe(0, 1));
  uitest::SavePicture(frame, "positioning_view_added_lines");
  // Painting shows the frame as drawn; a full repaint (after the view is
  // invalidated) draws every line of list 0 in its red, under the fog.
  EXPECT_GE(Share(uitest::RenderView(*m_view), second, IsWhite), 0.95);
  m_view->GetGL()->Repaint();
  const QImage repainted = uitest::RenderView(*m_view);
  EXPECT_GE(Share(repainted, second, IsFoggedRed), 0.95);
  EXPECT_LE(Share(repainted, second, IsWhite), 0.05);
}

TEST_F(PositioningViewTest, LinesAddedBetweenTwoPaintsAreAllShownByTheNextFrame) {
  m_view->OnMenuCommand(Self::ID_VIEW_TOP);
  uitest::RenderView(*m_view);
  const std::vector<CQV_Point> first = Row(-10.0, 20);
  const std::vector<CQV_Point> second = Row(0.0, 20);
  const std::vector<CQV_Point> third = Row(10.0, 20);
  Add(first);
  Add(second);
  Add(third);
  // One frame read after three drawn: the last line white, the two before red.
  const QImage frame = m_view->GetGL()->GetFrame();
  EXPECT_GE(Share(frame, third, IsWhite), 0.95);
  EXPECT_GE(Share(frame, second, IsRed), 0.95);
  EXPECT_GE(Share(frame, first, IsRed), 0.95);
  // The painted view shows those very pixels, top row first.
  const QImage painted = uitest::RenderView(*m_view);
  // Both are converted to RGB32 so only the pixels are compared, not the formats.
  EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));
  EXPECT_GE(Share(painted, third, IsWhite), 0.95);
  // The next frame is read into fresh pixels while the caller keeps this one.
  const std::vector<CQV_Point> fourth = Row(20.0, 20);
  Add(fourth);
  // Reading the new frame must leave the kept one unchanged.
  EXPECT_GE(Share(m_view->GetGL()->GetFrame(), fourth, IsWhite), 0.95);
  EXPECT_LE(Share(frame, fourth, IsWhite), 0.05);
  EXPECT_GE(Share(frame, third, IsWhite), 0.95);
}

TEST_F(PositioningViewTest, AFrameNotYetReadSurvivesTheFramebufferMadeAgain) {
  m_view->OnMenuCommand(Self::ID_VIEW_TOP);
  uitest::RenderView(*m_view);
  const std::vector<CQV_Point> line = Row(0.0, 20);
  Add(line);
  // Taken before the resize, in the 240 × 240 frame.
  const QPoint corner = PixelOf(line.front());
  m_view->resize(200, 180);
  // Remakes the framebuffer at 200 × 180; the frame already drawn must still come back whole.
  m_view->GetGL()->InitScene(200, 180, m_view->GetGL()->m_halfSize, true);
  const QImage frame = m_view->GetGL()->GetFrame();
  EXPECT_EQ(frame.size(), QSize(240, 240));
  EXPECT_TRUE(HasPixelNear(frame, corner, IsWhite));
}

TEST_F(PositioningViewTest, TheFirstLineSetsTheFitBoxAndTheProjection) {
  const std::vector<CQV_Point> line = Row(5.0, 30, 1.0, 2.0);  // x -30..30, y 5, z 2
  // Not drawn at once, so only the fit box and the projection are set.
  Add(line, 0, false);
  const CQV_BoundingBox* box = m_view->GetFitBox();
  ASSERT_NE(box, nullptr);
  // The line's box (60 long) inflated by half its diagonal (30).
  EXPECT_NEAR(box->GetCenter().x, 0.0, 1e-9);
  EXPECT_NEAR(box->GetCenter().y, 5.0, 1e-9);
  // The box 60 × 0 × 0 grows by 30 on every side, to 120 × 60 × 60, so its diagonal is √21600 ≈
  // 146.97.
  EXPECT_NEAR(box->GetDiagonal(), std::sqrt(120.0 * 120.0 + 60.0 * 60.0 + 60.0 * 60.0), 1e-6);
  // The half size follows as ≈ 73.48.
  EXPECT_FLOAT_EQ(m_view->GetGL()->m_halfSize, static_cast<float>(box->GetDiagonal() / 2.0));
  // A second line leaves the fit box as it is.
  Add(Row(50.0, 30), 0, false);
  EXPECT_NEAR(m_view->GetFitBox()->GetCenter().y, 5.0, 1e-9);
  EXPECT_EQ(m_view->GetLastAdded(), nullptr);  // nothing drawn at once
}

TEST_F(PositioningViewTest, PointsAreMovedByThePoseAndThePositioningMatrixAndFilteredByRadius) {
  const synthetic::Sphere sphere{CQV_Point(0.0, 0.0, 0.0), 12.7};
  // A mounting matrix built from six values, passed with each pose to AddStripe.
  const CQV_Matrix mounting(3.0, -2.0, 150.0, 10.0, 20.0, 30.0);
  synthetic::SweepPlan plan;
  plan.sweeps = 2;
  plan.linesPerSweep = 4;
  const std::vector<synthetic::ScanLine> lines =
      synthetic::ScanSphere(sphere, mounting, synthetic::SweepPoses(sphere, mounting, plan), {});
  ASSERT_FALSE(lines.empty());
  int added = 0;
  for (const synthetic::ScanLine& line : lines) {
    if (line.scannerPoints.empty()) continue;
    uitest::PointStripe stripe(line.scannerPoints);
    // List 1, with the radius filter on and size 25.4.
    m_view->AddStripe(stripe, line.pose, 1, mounting, false, true, 2.0 * sphere.radius);
    const CQV_StripeXYZGI* item = m_view->GetStripe(1, added++);
    // Every point must come back as the synthetic carrier point, within 1e-9.
    ASSERT_EQ(item->m_points.GetSize(), static_cast<int>(line.carrierPoints.size()));
    for (int i = 0; i < item->m_points.GetSize(); ++i)
      EXPECT_LT(item->m_points[i].Distance(line.carrierPoints[static_cast<std::size_t>(i)]), 1e-9);
    // The first channel of a list-1 line's colour is 0.1.
    EXPECT_NEAR(item->GetColor()[0], 0.1f, 1e-6);
  }
  // The filter keeps points nearer to the origin than size x 0.65.
  uitest::PointStripe far({CQV_Point(5.0, 0.0, 0.0), CQV_Point(6.4, 0.0, 0.0), CQV_Point(6.6, 0.0, 0.0)});
  // Size 10 keeps distances under 6.5: 5 and 6.4 stay and 6.6 goes, leaving 2.
  m_view->AddStripe(far, CQV_Matrix(), 0, CQV_Matrix(), false, true, 10.0);
  EXPECT_EQ(m_view->GetStripe(0, 0)->m_points.GetSize(), 2);
  // With the filter off all 3 points stay.
  m_view->AddStripe(far, CQV_Matrix(), 0, CQV_Matrix(), false, false, 10.0);
  EXPECT_EQ(m_view->GetStripe(0, 1)->m_points.GetSize(), 3);
  // A stripe without points adds nothing.
  uitest::PointStripe empty({});
  // Even with drawNow, a stripe without points inserts nothing, and the count stays 2.
  m_view->AddStripe(empty, CQV_Matrix(), 0, CQV_Matrix(), true, false, 0.0);
  EXPECT_EQ(m_view->GetStripeCount(0), 2);
  // A line or a list out of range throws.
  EXPECT_THROW(m_view->GetStripe(0, 2), std::invalid_argument);
  EXPECT_THROW(m_view->GetStripe(2, 0), std::invalid_argument);
}

TEST_F(PositioningViewTest, ASphereScanShowsInAScreenshot) {
  // Single-pixel points for the picture.
  GetConfigSettings()->glPointSize = 1.0f;
  const synthetic::Sphere sphere{CQV_Point(0.0, 0.0, 0.0), 12.7};
  const CQV_Matrix mounting(0.0, 0.0, 120.0, 0.0, 90.0, 0.0);
  synthetic::SweepPlan plan;
  plan.sweeps = 4;
  plan.linesPerSweep = 25;
  const std::vector<synthetic::ScanLine> lines =
      synthetic::ScanSphere(sphere, mounting, synthetic::SweepPoses(sphere, mounting, plan), {});
  for (const synthetic::ScanLine& line : lines) {
    if (line.scannerPoints.empty()) continue;
    uitest::PointStripe stripe(line.scannerPoints);
    // Each line goes to both lists; list 0 draws at once.
    m_view->AddStripe(stripe, line.pose, 0, mounting, true, true, 2.0 * sphere.radius);
    m_view->AddStripe(stripe, line.pose, 1, mounting, false, true, 2.0 * sphere.radius);
  }
  // Fit All maps the box through the frame drawn last: one with the fit box
  // of the whole scan.
  m_view->UpdateBoundingBox();
  m_view->GetGL()->Repaint();
  uitest::RenderView(*m_view);
  m_view->FitAll();
  const QImage picture = uitest::SaveViewPicture(*m_view, "positioning_view_sphere");
  int lit = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Counts the lit pixels of the sphere.
      lit += IsFoggedRed(picture.pixel(x, y)) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 300);  // the red points of the sphere, darker with the fog
}

TEST_F(PositioningViewTest, DeletingASelectedRegionRemovesExactlyThosePoints) {
  m_view->OnMenuCommand(Self::ID_VIEW_TOP);
  const double ys[] = {-20.0, 0.0, 20.0};
  // Three rows of 31 points, at y -20, 0 and 20.
  for (double y : ys) Add(Row(y, 15, 2.0));  // x -30..30 in steps of 2
  KeyRecorder scanning;
  // The Delete key must also reach this window.
  m_view->SetScanningWindow(&scanning);
  uitest::RenderView(*m_view);
  // A band from between x = -10 and -8 to between 8 and 10, across the
  // lines y = 0 and 20 but not y = -20.
  const QPoint topLeft = (PixelOf({-10, 30, 0}) + PixelOf({-8, 30, 0})) / 2;
  const QPoint bottomRight = (PixelOf({8, -10, 0}) + PixelOf({10, -10, 0})) / 2;
  // A drag with Shift held selects.
  uitest::WindowPress(m_view, Qt::LeftButton, topLeft, Qt::ShiftModifier);
  uitest::WindowMove(m_view, bottomRight, Qt::ShiftModifier);
  uitest::WindowRelease(m_view, Qt::LeftButton, bottomRight, Qt::ShiftModifier);
  EXPECT_FALSE(m_view->GetStripe(0, 0)->IsSelected());
  EXPECT_TRUE(m_view->GetStripe(0, 1)->IsSelected());
  uitest::WindowKeyClick(m_view, Qt::Key_Delete);
  EXPECT_EQ(scanning.keys, std::vector<int>{Qt::Key_Delete});
  for (int line = 0; line < 3; ++line) {
    const CQV_StripeXYZGI* item = m_view->GetStripe(0, line);
    EXPECT_FALSE(item->IsSelected());
    for (int i = 0; i < item->m_points.GetSize(); ++i) {
      const double x = item->m_points[i].x;
      const bool inBand = line > 0 && x >= -8.0 && x <= 8.0;
      EXPECT_EQ(item->IsPointShown(i), !inBand) << "line " << line << " x " << x;
    }
  }
}

TEST_F(PositioningViewTest, DeletingEveryPointOfTheOnlyLineRemovesItAndTheFitBox) {
  Add(Row(0.0, 5), 0, false);
  m_view->GetStripe(0, 0)->SetSelected(true);
  m_view->DeleteSelection();
  EXPECT_EQ(m_view->GetStripeCount(0), 0);
  EXPECT_EQ(m_view->GetFitBox(), nullptr);
  // With no fit box, Fit All leaves the scaling unchanged.
  const float scale = m_view->GetGL()->m_Scaling;
  m_view->OnMenuCommand(Self::ID_FIT_ALL);
  EXPECT_EQ(m_view->GetGL()->m_Scaling, scale);
  // Delete with nothing selected deletes nothing and recomputes the box.
  Add(Row(0.0, 5), 0, false);
  m_view->DeleteSelection();
  EXPECT_EQ(m_view->GetStripeCount(0), 1);
  ASSERT_NE(m_view->GetFitBox(), nullptr);
  // x -5..5 gives the line's own box, diagonal 10, with none of the first line's inflation.
  EXPECT_NEAR(m_view->GetFitBox()->GetDiagonal(), 10.0, 1e-9);  // the line's own box now
}

TEST_F(PositioningViewTest, DeletingTheLastAddedLineForgetsIt) {
  Add(Row(0.0, 5));
  Add(Row(3.0, 5));
  m_view->GetStripe(0, 1)->SetSelected(true);
  m_view->DeleteSelection();
  EXPECT_EQ(m_view->GetLastAdded(), nullptr);
  // The new line is index 1, taking the deleted one's place.
  Add(Row(6.0, 5));  // draws without the deleted line
  EXPECT_EQ(m_view->GetLastAdded(), m_view->GetStripe(0, 1));
  // Clearing the list forgets the last-added line too.
  m_view->ClearList(0);
  EXPECT_EQ(m_view->GetLastAdded(), nullptr);
}

TEST_F(PositioningViewTest, SelectNextWrapsToTheFirstLineNeitherHiddenNorSelected) {
  for (int i = 0; i < 4; ++i) Add(Row(i * 3.0, 4), 0, false);
  // With no selection nothing changes.
  m_view->SelectNext(false);  // no selection: nothing
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m_view->GetStripe(0, i)->IsSelected());
  CQV_StripeXYZGI* first = m_view->GetStripe(0, 0);
  first->SetSelected(true);  // hiding hides the selected points
  first->SetHidden(true);
  first->SetSelected(false);
  ASSERT_TRUE(first->IsHidden());
  m_view->GetStripe(0, 3)->SetSelected(true);
  m_view->SelectNext(false);
  EXPECT_TRUE(m_view->GetStripe(0, 1)->IsSelected());
  EXPECT_FALSE(m_view->GetStripe(0, 3)->IsSelected());
  m_view->SelectPrevious(true);
  EXPECT_TRUE(m_view->GetStripe(0, 1)->IsSelected());
  EXPECT_TRUE(m_view->GetStripe(0, 3)->IsSelected());  // wrapped backwards past the hidden first line
}

TEST_F(PositioningViewTest, ClearAllEmptiesBothListsAndShowsThemAgain) {
  Add(Row(0.0, 5));
  Add(Row(0.0, 5), 1, false);
  m_view->SetListHidden(1, true);
  m_view->ClearAll();
  EXPECT_EQ(m_view->GetStripeCount(0), 0);
  EXPECT_EQ(m_view->GetStripeCount(1), 0);
  // Clearing also shows list 1 again.
  EXPECT_FALSE(m_view->IsListHidden(1));
  EXPECT_EQ(m_view->GetFitBox(), nullptr);
  EXPECT_EQ(m_view->GetLastAdded(), nullptr);
}

TEST_F(PositioningViewTest, ALineFromAnotherThreadIsDrawnOnTheGuiThread) {
  // Added from a thread that is not the GUI thread: handed over, not inserted.
  std::thread acquisition([this] {
    uitest::PointStripe stripe(Row(0.0, 10));
    m_view->AddStripe(stripe, CQV_Matrix(), 0, CQV_Matrix(), true, false, 0.0);
  });
  acquisition.join();
  EXPECT_EQ(m_view->GetStripeCount(0), 0);  // handed over, not yet inserted
  // Processing events inserts the 21 points and marks the line as last added.
  QCoreApplication::processEvents();
  ASSERT_EQ(m_view->GetStripeCount(0), 1);
  EXPECT_EQ(m_view->GetLastAdded(), m_view->GetStripe(0, 0));
  EXPECT_EQ(m_view->GetStripe(0, 0)->m_points.GetSize(), 21);
}

TEST_F(PositioningViewTest, TheFirstRightClickShowsNoMenuAndTheSecondOffersMenu149) {
  Add(Row(0.0, 5), 0, false);
  {
    uitest::PopupScript none({});
    // A script with no steps, for a click that must show no menu.
    uitest::WindowClick(m_view, Qt::RightButton, QPoint(50, 50));
  }
  std::vector<QString> entries;
  bool deleteEnabled = true;
  bool rectangleChecked = false;
  bool lassoChecked = true;
  uitest::PopupScript script({[&](QMenu& menu) {
    for (QAction* action : menu.actions()) entries.push_back(action->text());
    deleteEnabled = ui::FindMenuCommand(menu, Self::ID_DELETE)->isEnabled();
    rectangleChecked = ui::FindMenuCommand(menu, Self::ID_SELECT_RECTANGLE)->isChecked();
    lassoChecked = ui::FindMenuCommand(menu, Self::ID_SELECT_LASSO)->isChecked();
    // Every view command from ID_VIEW_3D to ID_VIEW_BACK is in the menu.
    for (unsigned id = Self::ID_VIEW_3D; id <= Self::ID_VIEW_BACK; ++id)
      EXPECT_NE(ui::FindMenuCommand(menu, id), nullptr) << id;
    uitest::SavePicture(menu.grab().toImage(), "positioning_view_menu");
    // Closing the menu ends its loop so the click returns.
    menu.close();
  }});
  uitest::WindowClick(m_view, Qt::RightButton, QPoint(50, 50));
  ASSERT_EQ(script.Answered(), 1u);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], QStringLiteral("&Fit All\tF4"));
  EXPECT_EQ(entries[1], QStringLiteral("&Delete\tDel"));
  EXPECT_EQ(entries[3], QStringLiteral("Selection"));
  EXPECT_EQ(entries[4], QStringLiteral("View"));
  // Delete is disabled because no line is selected.
  EXPECT_FALSE(deleteEnabled);  // nothing selected
  EXPECT_TRUE(rectangleChecked);
  EXPECT_FALSE(lassoChecked);
}

TEST_F(PositioningViewTest, ARightDragSwallowsTheNextMenu) {
  m_view->OnContextMenu(QPoint(-1, -1));  // the first request after creation is swallowed
  {
    uitest::PopupScript none({});
    // Press, two moves and release: a right drag, which must swallow the next menu.
    uitest::WindowPress(m_view, Qt::RightButton, QPoint(50, 50));
    uitest::WindowMove(m_view, QPoint(60, 50));
    uitest::WindowMove(m_view, QPoint(70, 50));
    uitest::WindowRelease(m_view, Qt::RightButton, QPoint(70, 50));
  }
  uitest::PopupScript script({[](QMenu& menu) { menu.close(); }});
  // The click after the drag shows the menu again.
  uitest::WindowClick(m_view, Qt::RightButton, QPoint(50, 50));
  EXPECT_EQ(script.Answered(), 1u);
}

TEST_F(PositioningViewTest, TheMenuKeyOpensTheMenuFivePixelsInsideTheView) {
  m_view->OnContextMenu(QPoint(-1, -1));  // swallowed
  QPoint shownAt;
  uitest::PopupScript script({[&](QMenu& menu) {
    shownAt = menu.geometry().topLeft();
    menu.close();
  }});
  // Only a view with keyboard focus gets the menu key.
  uitest::WindowClick(m_view, Qt::LeftButton, QPoint(50, 50));  // the view takes the keyboard focus
  uitest::WindowKeyClick(m_view, Qt::Key_Menu);
  ASSERT_EQ(script.Answered(), 1u);
  // The menu opens at (5, 5) in the view, in screen coordinates.
  EXPECT_EQ(shownAt, m_view->mapToGlobal(QPoint(5, 5)));
}

TEST_F(PositioningViewTest, MenuCommandsDeleteSwitchTheSelectionToolAndTurnTheView) {
  m_view->OnContextMenu(QPoint(-1, -1));  // swallowed
  Add(Row(0.0, 5), 0, false);
  Add(Row(4.0, 5), 0, false);
  m_view->GetStripe(0, 1)->SetSelected(true);
  {
    // One step per OnContextMenu call, in order.
    uitest::PopupScript script({[](QMenu& menu) { uitest::ChooseMenuCommand(menu, Self::ID_DELETE); },
                                [](QMenu& menu) { uitest::ChooseMenuCommand(menu, Self::ID_SELECT_LASSO); },
                                [](QMenu& menu) { uitest::ChooseMenuCommand(menu, Self::ID_VIEW_FRONT); }});
    m_view->OnContextMenu(QPoint(-1, -1));
    EXPECT_EQ(m_view->GetStripeCount(0), 1);
    m_view->OnContextMenu(QPoint(-1, -1));
    // The lasso choice is stored in the shared settings.
    EXPECT_EQ(GetConfigSettings()->SelectMode, Self::kSelectLasso);
    m_view->OnContextMenu(QPoint(-1, -1));
  }
  CQV_GL front;
  // A separate GL set to the front view gives the matrix to compare with.
  front.SetStandardView(CQV_GL::viewFront);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(m_view->GetGL()->GetRotationMatrix()[i], front.GetRotationMatrix()[i], 1e-12) << i;
  CQV_TrackBall drag;
  // The trackball must hold the same quaternion as one set from this drag.
  drag.SetFromDrag(0, -1, 0, 0);
  EXPECT_DOUBLE_EQ(m_view->GetTrackBall()->GetQuaternion().x, drag.GetQuaternion().x);
  EXPECT_DOUBLE_EQ(m_view->GetTrackBall()->GetQuaternion().w, drag.GetQuaternion().w);
  // The command applied directly switches back to the rectangle.
  m_view->OnMenuCommand(Self::ID_SELECT_RECTANGLE);
  EXPECT_EQ(GetConfigSettings()->SelectMode, Self::kSelectRectangle);
}

}  // namespace
