// Display items of laser lines: selection codes and gestures, stepping,
// deletion, hiding, thinning and filtering, drawing, archive and the TAZ
// export, against points whose screen positions are known.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "Archive.h"
#include "CQV_GI.h"
#include "CQV_SelectionArea.h"
#include "CQV_Stripe.h"
#include "CQV_StripeXYZGI.h"
#include "CQV_ZEBFile.h"
#include "ConfigSettings.h"
#include "PrivateTempFolder.h"
#include "Text.h"
#include "ViewInput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"

namespace {

using namespace view_input;
using Codes = std::vector<std::uint8_t>;

// Tests change global settings (point size, SelectIn, the Moving values); resetting them both
// before and after each test keeps any of them from leaking into the next.
class DisplayItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::PrepareViewTests();
    SetConfigSettingsDefaults(*GetConfigSettings());
  }
  void TearDown() override { SetConfigSettingsDefaults(*GetConfigSettings()); }
};

// An item of n points along x: (i x spacing, 0, 0), flag byte i.
std::unique_ptr<CQV_StripeXYZGI> LineItem(int n, double spacing = 1.0) {
  // Each point is a camera point whose flag byte equals its index; at spacing 1 in
  // SquareWindow(100), point i lands on pixel (50 + i, 50), e.g. point 3 at spacing 5 sits at (65,
  // 50).
  auto item = std::make_unique<CQV_StripeXYZGI>();
  for (int i = 0; i < n; ++i) {
    item->m_points.Add(std::make_unique<CQV_CameraPoint>(i * spacing, 0.0, 0.0, static_cast<std::uint8_t>(i)));
  }
  return item;
}

// A 9 x 9 grid of points at x, y in -40, -30, ..., 40 (row after row, y
// growing), seen in a 100-pixel window at one unit per pixel.
struct Grid {
  // Index i is column i % 9 and row i / 9: i = 10 gives (-30, -30), i = 80 gives (40, 40).
  static constexpr int kSide = 9;
  static int X(int i) { return -40 + 10 * (i % kSide); }
  static int Y(int i) { return -40 + 10 * (i / kSide); }
  static std::unique_ptr<CQV_StripeXYZGI> Item() {
    auto item = std::make_unique<CQV_StripeXYZGI>();
    for (int i = 0; i < kSide * kSide; ++i) item->m_points.Add(std::make_unique<CQV_Point>(X(i), Y(i), 0.0));
    return item;
  }
  // The indices whose model point passes the test.
  static std::set<int> Where(const std::function<bool(int, int)>& inside) {
    std::set<int> indices;
    for (int i = 0; i < kSide * kSide; ++i) {
      if (inside(X(i), Y(i))) indices.insert(i);
    }
    return indices;
  }
};

std::set<int> SelectedIndices(const CQV_StripeGI& item) {
  std::set<int> indices;
  for (std::size_t i = 0; i < item.GetSelectionCodes().size(); ++i) {
    // Mask 14 takes codes with bit 2, 4 or 8 set, so 2, 4, 10 and 12 all count as selected and 0
    // does not.
    if (item.GetSelectionCodes()[i] & 14) indices.insert(static_cast<int>(i));
  }
  return indices;
}

std::set<int> ShownIndices(CQV_StripeGI& item) {
  std::set<int> indices;
  // Counts only points the item reports as shown; deleted and thinned points drop out.
  for (int i = 0; i < item.GetPointCount(); ++i) {
    if (item.IsPointShown(i)) indices.insert(i);
  }
  return indices;
}

TEST_F(DisplayItemTest, ColourAndPointSizeComeFromTheSettings) {
  // Set before the item is built: the item takes its point size from the settings when it is
  // constructed.
  GetConfigSettings()->glPointSize = 2.5f;
  CQV_StripeXYZGI item;
  EXPECT_EQ(item.GetColorRef(), 0x1010F0u);
  EXPECT_EQ(item.GetPointSizeRef(), 2.5f);
  item.SetColorFloats(1.0f, 0.5f, 0.0f);
  // 0.5 x 255 = 127.5 comes out as 0x7F, and the next line shows the first component in the lowest
  // byte (1, 2, 3 gives 0x030201).
  EXPECT_EQ(item.GetColorRef(), 0x00007FFFu);
  item.SetColor(1, 2, 3);
  EXPECT_EQ(item.GetColorRef(), 0x00030201u);
  EXPECT_EQ(item.GetIdentifier(), -1);
  EXPECT_FALSE(item.HasStripe());
  EXPECT_TRUE(item.GetText().empty());
}

TEST_F(DisplayItemTest, SelectingAWholeLineMarksItsLastPointCurrent) {
  // An item without points cannot be selected: SetSelected(true) leaves it unselected.
  auto empty = LineItem(0);
  empty->SetSelected(true);
  EXPECT_FALSE(empty->IsSelected());
  auto item = LineItem(5);
  item->SetSelected(true);
  EXPECT_TRUE(item->IsSelected());
  // Whole-line selection gives every point 4 and the last point 12, that is 4 plus the current
  // mark 8.
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{4, 4, 4, 4, 12}));
  item->SetSelected(false);
  EXPECT_FALSE(item->IsSelected());
  // Deselecting empties the code vector rather than filling it with zeros.
  EXPECT_TRUE(item->GetSelectionCodes().empty());
}

TEST_F(DisplayItemTest, DeletingTheSelection) {
  auto item = LineItem(5);
  item->SetSelected(true);
  // Answers true when, after this call, every point of the item is deleted.
  EXPECT_TRUE(item->DeleteSelected());  // every point
  auto partly = LineItem(4);
  CQV_SelectionArea area;
  // The rectangle's right edge is exclusive, so pixels 49 to 51 take in points 0 and 1 at x 50 and
  // 51.
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{49, 45, 52, 55}, 0, false);  // points 0 and 1
  ASSERT_TRUE(partly->SelectInRegion(area));
  EXPECT_FALSE(partly->DeleteSelected());
  // Only the two selected points get deleted flags; their codes go back to zeros, whereas
  // SetSelected(false) empties the vector.
  EXPECT_EQ(partly->GetDeletedFlags(), (Codes{1, 1, 0, 0}));
  EXPECT_EQ(partly->GetSelectionCodes(), (Codes{0, 0, 0, 0}));
  EXPECT_EQ(ShownIndices(*partly), (std::set<int>{2, 3}));
  // The rest: with those deleted before, every point is now deleted.
  partly->SetSelected(false);
  partly->SetSelected(true);
  EXPECT_TRUE(partly->DeleteSelected());
  // Nothing selected: nothing deleted.
  auto untouched = LineItem(3);
  EXPECT_FALSE(untouched->DeleteSelected());
}

TEST_F(DisplayItemTest, RectangleSelectsExactlyThePointsInside) {
  auto item = Grid::Item();
  CQV_SelectionArea area;
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{15, 15, 65, 45}, mkShift, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  // Pixels 15..64 x 15..44: x in (-35, 15), y in (5, 35).
  const std::set<int> inside = Grid::Where([](int x, int y) { return x > -35 && x < 15 && y > 5 && y < 35; });
  // Five columns (x -30 to 10) by three rows (y 10 to 30) give 15 points.
  ASSERT_EQ(inside.size(), 15u);
  EXPECT_EQ(SelectedIndices(*item), inside);
  for (int i : inside) {
    // Points selected by a region get code 2, and the one with the highest index gets 10, that is
    // 2 plus the current mark 8.
    EXPECT_EQ(item->GetSelectionCodes()[static_cast<std::size_t>(i)], i == *inside.rbegin() ? 10 : 2) << i;
  }
}

TEST_F(DisplayItemTest, RectangleWithSelectInZeroSelectsExactlyThePointsOutside) {
  // With SelectIn set to 0 the region test is inverted, so the rectangle takes every grid point
  // outside it.
  GetConfigSettings()->SelectIn = 0;
  auto item = Grid::Item();
  CQV_SelectionArea area;
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{15, 15, 65, 45}, mkShift, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int x, int y) { return !(x > -35 && x < 15 && y > 5 && y < 35); }));
}

TEST_F(DisplayItemTest, LassoSelectsExactlyThePointsInside) {
  auto item = Grid::Item();
  CQV_DrawPoly triangle;
  // Vertices are in pixels: a right triangle with its right angle at the bottom-left (13, 88).
  for (const QPoint& p : {QPoint(13, 8), QPoint(93, 88), QPoint(13, 88)}) triangle.AddPoint(p);
  CQV_SelectionArea area;
  area.SetPolygon(nullptr, uitest::SquareWindow(100), triangle, mkShift, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  // Pixel x > 13, pixel y < 88 and below the edge y = x - 5 of the window.
  const std::set<int> inside = Grid::Where([](int x, int y) { return x > -37 && y > -38 && x + y < 5; });
  EXPECT_EQ(SelectedIndices(*item), inside);
  GetConfigSettings()->SelectIn = 0;
  area.SetPolygon(nullptr, uitest::SquareWindow(100), triangle, mkShift, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int x, int y) { return !(x > -37 && y > -38 && x + y < 5); }));
}

TEST_F(DisplayItemTest, RegionSelectionSkipsHiddenPointsKeepsWithCtrlAndDeselects) {
  auto item = Grid::Item();
  const ViewTransform window = uitest::SquareWindow(100);
  CQV_SelectionArea area;
  // A rectangle that hits nothing leaves an item without selection unselected.
  area.SetRect(nullptr, window, ScreenRect{0, 0, 5, 5}, mkShift, false);
  EXPECT_FALSE(item->SelectInRegion(area));
  EXPECT_FALSE(item->IsSelected());
  // Left column (x = -40), then with Ctrl the bottom row (y = -40) as well.
  area.SetRect(nullptr, window, ScreenRect{5, 0, 15, 100}, mkShift, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  // With Ctrl the hits are added to the existing selection instead of replacing it.
  area.SetRect(nullptr, window, ScreenRect{0, 85, 100, 95}, mkShift | mkControl, false);
  EXPECT_TRUE(item->SelectInRegion(area));
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int x, int y) { return x == -40 || y == -40; }));
  // Without Ctrl the selection starts again.
  area.SetRect(nullptr, window, ScreenRect{0, 85, 100, 95}, mkShift, false);
  item->SelectInRegion(area);
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int, int y) { return y == -40; }));
  // Deselecting the left half of that row.
  area.SetRect(nullptr, window, ScreenRect{0, 0, 48, 100}, mkControl, true);
  EXPECT_TRUE(item->SelectInRegion(area));
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int x, int y) { return y == -40 && x >= 0; }));
  // A second identical deselect finds nothing selected there and answers false.
  EXPECT_FALSE(item->SelectInRegion(area)) << "nothing left to deselect there";
  // Thinned points are not selected.
  item->ThinPoints(2, false);
  area.SetRect(nullptr, window, ScreenRect{0, 85, 100, 95}, mkShift, false);
  item->SelectInRegion(area);
  EXPECT_EQ(SelectedIndices(*item), Grid::Where([](int x, int y) { return y == -40 && (x + 40) % 20 == 0; }));
}

TEST_F(DisplayItemTest, ClickSelectsTheWholeLineAndADoubleClickThePointAlone) {
  auto item = LineItem(6, 5.0);
  const ViewTransform window = uitest::SquareWindow(100);
  CQV_SelectionArea area;
  // A single click on point 3 selects the whole line, yet the current mark 8 still goes to the
  // last point, not to the point clicked.
  area.SetPoint(nullptr, window, QPoint(66, 51), false, mkShift, false);  // point 3 at (65, 50)
  EXPECT_TRUE(item->SelectAtPoint(area));
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{4, 4, 4, 4, 4, 12}));
  // The point may lie up to 2 pixels left of and above the click, 1 right of and below it.
  area.SetPoint(nullptr, window, QPoint(63, 48), true, mkShift, false);
  EXPECT_FALSE(item->SelectAtPoint(area));
  area.SetPoint(nullptr, window, QPoint(67, 52), true, mkShift, false);
  EXPECT_TRUE(item->SelectAtPoint(area));
  // The double click replaces the whole-line selection with point 3 alone, coded 10.
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{0, 0, 0, 10, 0, 0}));
  // A click beside the line hits nothing: an item without selection stays so.
  auto other = LineItem(6, 5.0);
  area.SetPoint(nullptr, window, QPoint(65, 60), false, mkShift, false);
  EXPECT_FALSE(other->SelectAtPoint(area));
  EXPECT_FALSE(other->IsSelected());
  // A deselecting click reports the hit and changes nothing.
  area.SetPoint(nullptr, window, QPoint(65, 50), false, mkControl, true);
  EXPECT_TRUE(item->SelectAtPoint(area));
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{0, 0, 0, 10, 0, 0}));
}

TEST_F(DisplayItemTest, SteppingTheCurrentPointWrapsOverShownPoints) {
  auto item = LineItem(5);
  // With no current point there is nothing to step from: it answers false and the codes stay
  // empty.
  EXPECT_FALSE(item->SelectNextPoint(false)) << "no current point";
  EXPECT_TRUE(item->GetSelectionCodes().empty());
  item->SetSelected(true);  // 4 4 4 4 12: the last point is current
  // Stepping forward from the last point wraps to point 0; without extending, only the new point
  // stays selected, with code 10.
  EXPECT_TRUE(item->SelectNextPoint(false));
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{10, 0, 0, 0, 0}));
  // Extending keeps the point it leaves, now coded 2 without the current mark.
  EXPECT_TRUE(item->SelectNextPoint(true));
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{2, 10, 0, 0, 0}));
  EXPECT_TRUE(item->SelectPreviousPoint(true));  // back over the selection: it shrinks
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{10, 0, 0, 0, 0}));
  EXPECT_TRUE(item->SelectPreviousPoint(false));  // wraps to the last point
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{0, 0, 0, 0, 10}));
  // After thinning only 0, 2 and 4 are shown; starting from 4, two steps forward wrap to 0 and
  // then reach 2, skipping the thinned 1.
  item->ThinPoints(2, false);  // 1 and 3 thinned out
  item->SelectNextPoint(false);
  item->SelectNextPoint(false);
  EXPECT_EQ(item->GetSelectionCodes(), (Codes{0, 0, 10, 0, 0}));
}

TEST_F(DisplayItemTest, HidingTheSelection) {
  auto item = LineItem(4);
  CQV_SelectionArea area;
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{49, 45, 52, 55}, 0, false);  // points 0 and 1
  item->SelectInRegion(area);
  EXPECT_FALSE(item->IsHiddenAndSelected());
  item->SetHidden(true);
  // Hiding a partial selection gives display mark 2 to the selected points only, so the item as a
  // whole is not hidden.
  EXPECT_EQ(item->GetDisplayMarks(), (Codes{2, 2, 0, 0}));
  EXPECT_FALSE(item->IsHidden());
  EXPECT_TRUE(item->IsHiddenAndSelected());
  // The box leaves out the hidden points 0 and 1, so its minimum x becomes 2.
  EXPECT_EQ(item->GetBoundingBox(false)->m_min.x, 2.0);
  item->SetSelected(false);
  item->SetSelected(true);
  // With all four points selected and hidden the item counts as hidden, and GetBoundingBox(true)
  // has nothing to enclose.
  item->SetHidden(true);
  EXPECT_TRUE(item->IsHidden());
  EXPECT_EQ(item->GetBoundingBox(true), nullptr);
  item->ShowAll();
  EXPECT_EQ(item->GetDisplayMarks(), (Codes{0, 0, 0, 0}));
  EXPECT_EQ(item->GetBoundingBox(false)->m_max.x, 3.0);
}

TEST_F(DisplayItemTest, ThinPointsTable) {
  struct Case {
    int points;
    int step;
    bool onlySelected;
    std::set<int> selected;
    std::set<int> shown;
  };
  // Step 0 hides every point; with onlySelected, unselected points are left alone, e.g. of the
  // selected 1, 2 and 3 only 2 stays shown at step 2.
  const Case cases[] = {
      {7, 3, false, {}, {0, 3, 6}},
      {7, 1, false, {}, {0, 1, 2, 3, 4, 5, 6}},
      {7, 0, false, {}, {}},
      {7, 2, true, {1, 2, 3}, {0, 2, 4, 5, 6}},
      {7, 0, true, {5, 6}, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    auto item = LineItem(c.points);
    if (!c.selected.empty()) {
      CQV_SelectionArea area;
      // The exclusive right edge makes 50 + first to 51 + last cover exactly the selected pixels:
      // for {1, 2, 3} that is 51 to 53.
      area.SetRect(nullptr, uitest::SquareWindow(100),
                   ScreenRect{50 + *c.selected.begin(), 45, 51 + *c.selected.rbegin(), 55}, 0, false);
      item->SelectInRegion(area);
      ASSERT_EQ(SelectedIndices(*item), c.selected);
    }
    item->ThinPoints(c.step, c.onlySelected);
    EXPECT_EQ(ShownIndices(*item), c.shown) << "step " << c.step;
  }
}

TEST_F(DisplayItemTest, ThinningLeavesAllHiddenItemsAloneAndSkipsDeletedPoints) {
  auto hidden = LineItem(4);
  hidden->SetSelected(true);
  hidden->SetHidden(true);
  hidden->ThinPoints(1, false);
  // A wholly hidden item keeps mark 2 on every point through both thinning and filtering.
  EXPECT_EQ(hidden->GetDisplayMarks(), (Codes{2, 2, 2, 2}));
  hidden->FilterPoints(0, 0, 0, false);
  EXPECT_EQ(hidden->GetDisplayMarks(), (Codes{2, 2, 2, 2}));
  auto item = LineItem(4);
  CQV_SelectionArea area;
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{49, 45, 51, 55}, 0, false);  // point 0
  item->SelectInRegion(area);
  item->DeleteSelected();
  item->ThinPoints(0, false);
  // Thinning at step 0 marks the live points 1 to 3 with 4, while the deleted point 0 keeps mark
  // 0.
  EXPECT_EQ(item->GetDisplayMarks(), (Codes{0, 4, 4, 4}));
  EXPECT_TRUE(ShownIndices(*item).empty());
}

// An item of n points along x, one unit apart, with a gap of `gapWidth`
// after each index of `gapsAfter`.
std::unique_ptr<CQV_StripeXYZGI> GappedItem(int n, std::set<int> gapsAfter, double gapWidth) {
  auto item = std::make_unique<CQV_StripeXYZGI>();
  double x = 0.0;
  for (int i = 0; i < n; ++i) {
    item->m_points.Add(std::make_unique<CQV_Point>(x, 0.0, 0.0));
    x += gapsAfter.count(i) ? gapWidth : 1.0;
  }
  return item;
}

std::set<int> Range(int first, int last) {
  std::set<int> indices;
  for (int i = first; i <= last; ++i) indices.insert(i);
  return indices;
}

TEST_F(DisplayItemTest, FilterPointsTable) {
  struct Case {
    const char* what;
    int points;
    std::set<int> gapsAfter;
    double decimation, parameter, gap;
    std::set<int> shown;
  };
  // Points that a jump wider than 1.5 cuts off are hidden in runs of three or one, and an item of
  // five points or fewer hides them all; decimating a straight line keeps only its two ends.
  const Case cases[] = {
      {"islands: a run of three before a gap", 20, {2}, 0, 0, 1.5, Range(3, 19)},
      {"islands: a last point alone", 20, {18}, 0, 0, 1.5, Range(0, 18)},
      {"islands: one run", 20, {}, 0, 0, 1.5, Range(0, 19)},
      {"islands: five points or fewer", 5, {}, 0, 0, 1.5, {}},
      {"decimation of a straight line keeps its ends", 100, {}, 0.01, 1000, 0, {0, 99}},
      {"decimation after the islands", 20, {2}, 0.01, 1000, 1.5, {3, 19}},
  };
  for (const Case& c : cases) {
    // Every gap is 5 units wide, which exceeds the 1.5 threshold in each case that sets one.
    auto item = GappedItem(c.points, c.gapsAfter, 5.0);
    item->FilterPoints(c.decimation, c.parameter, c.gap, false);
    EXPECT_EQ(ShownIndices(*item), c.shown) << c.what;
  }
}

TEST_F(DisplayItemTest, FilterOfNothingClearsTheThinningAndOnlySelectedFiltersTheSelection) {
  auto item = GappedItem(12, {}, 5.0);
  item->ThinPoints(3, false);
  // A filter with every parameter zero clears the earlier thinning, so all 12 points show again.
  item->FilterPoints(0, 0, 0, false);
  EXPECT_EQ(ShownIndices(*item), Range(0, 11));
  // Points 6..11 selected: a straight run decimated to its ends, the others left alone.
  CQV_SelectionArea area;
  // Pixels 56 to 61 cover points 6 to 11.
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{56, 45, 62, 55}, 0, false);
  item->SelectInRegion(area);
  ASSERT_EQ(SelectedIndices(*item), Range(6, 11));
  item->FilterPoints(0.01, 1000, 0, true);
  // The selected points 6 to 11 lie on a straight run, so decimation keeps only 6 and 11, while
  // the unselected points 0 to 5 stay shown.
  EXPECT_EQ(ShownIndices(*item), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 11}));
}

TEST_F(DisplayItemTest, BoxesOnScreen) {
  auto item = LineItem(11);  // x from 0 to 10 at y = 0: pixels 50..60, row 50
  CQV_SelectionArea area;
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{40, 40, 70, 60}, 0, false);
  EXPECT_TRUE(item->IsOnScreen(area));
  EXPECT_TRUE(item->IsInsideRect(area));
  area.SetRect(nullptr, uitest::SquareWindow(100), ScreenRect{0, 0, 20, 20}, 0, false);
  EXPECT_FALSE(item->IsInsideRect(area));
  // The base class's IsInsideRect, called with a default area, answers false.
  EXPECT_TRUE(item->CQV_GI::IsInsideRect(CQV_SelectionArea()) == false);
  auto far = std::make_unique<CQV_StripeXYZGI>();
  far->m_points.Add(std::make_unique<CQV_Point>(500.0, 0.0, 0.0));
  EXPECT_FALSE(far->IsOnScreen(area));
  CQV_GI plain;
  // An item with no box at all counts as on screen.
  EXPECT_TRUE(plain.IsOnScreen(area)) << "no box: on screen";
}

TEST_F(DisplayItemTest, CopiesOfShownPointsKeepTheirFlagByte) {
  auto item = LineItem(5);
  // Step 2 leaves 0, 2 and 4 shown, so the copy's entry 1 is point 2 with flag 2 and its entry 2
  // has x 4; the item itself keeps all five points.
  item->ThinPoints(2, false);
  const std::unique_ptr<CQV_ListPoint> shown = item->GetShownPoints();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->GetSize(), 3);
  EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*shown)[1]).m_flag, 2);
  EXPECT_EQ((*shown)[2].x, 4.0);
  EXPECT_EQ(item->GetListPoint()->GetSize(), 5);
  item->ThinPoints(0, false);
  // With nothing shown there is no copy, only a null pointer.
  EXPECT_EQ(item->GetShownPoints(), nullptr);
  EXPECT_EQ(LineItem(0)->GetListPoint(), nullptr);
  const float* xyz = nullptr;
  // The array holds x, y and z for each point, so point 4's x sits at index 3 x 4 = 12.
  EXPECT_EQ(item->GetPointArray(xyz), 5);
  EXPECT_EQ(xyz[3 * 4], 4.0f);
}

TEST_F(DisplayItemTest, ArchiveVersionsTwoAndOne) {
  CQV_StripeXYZGI item;
  item.SetColorFloats(0.25f, 0.5f, 0.75f);
  // A non-ASCII name checks that the name survives the archive round trip unchanged.
  item.SetName(L"Ligne é");
  item.GetPointSizeRef() = 3.0f;
  item.SetIdentifier(42);
  platform::Archive out;
  item.Serialize(out);
  CQV_StripeXYZGI loaded;
  loaded.SetSelected(true);
  platform::Archive in(out.Bytes());
  loaded.Serialize(in);
  EXPECT_EQ(loaded.GetColorRef(), item.GetColorRef());
  EXPECT_EQ(loaded.GetNameRef(), L"Ligne é");
  EXPECT_EQ(loaded.GetPointSizeRef(), 3.0f);
  EXPECT_EQ(loaded.GetIdentifier(), 42);
  EXPECT_EQ(in.Remaining(), 0u);
  // Version 1 has no identifier.
  std::vector<std::uint8_t> v1 = out.Bytes();
  // Byte 0 holds the version; changing it to 1 and dropping the last 4 bytes gives a stream
  // without the identifier, which loads as -1 and is read to the end.
  v1[0] = 1;
  v1.resize(v1.size() - 4);
  CQV_GI old;
  platform::Archive in1(v1);
  old.Serialize(in1);
  EXPECT_EQ(old.GetIdentifier(), -1);
  EXPECT_EQ(old.GetColorRef(), item.GetColorRef());
  EXPECT_EQ(in1.Remaining(), 0u);
  // Another version reads nothing more.
  std::vector<std::uint8_t> v3 = out.Bytes();
  // For version 3 reading stops at position 2 and the name stays empty.
  v3[0] = 3;
  CQV_GI other;
  platform::Archive in3(v3);
  other.Serialize(in3);
  EXPECT_EQ(in3.Position(), 2u);
  EXPECT_TRUE(other.GetNameRef().empty());
}

// A TAZ file written by AppendToFile and read back.
class AppendToFileTest : public DisplayItemTest {
 protected:
  // Each test gets its own temporary folder for the file it writes.
  platform::PrivateTempFolder folder{"xelto-ui-taz"};
};

TEST_F(AppendToFileTest, ShownPointsBecomeStripesWithTheComposedPose) {
  const std::string path = folder.File("items.taz");
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
  ASSERT_TRUE(file.WriteHeaderChunk());
  auto first = LineItem(5);
  first->m_matrix = CQV_Matrix(1.0, 2.0, 3.0, 30.0, 0.0, 0.0);
  auto second = LineItem(4);
  second->ThinPoints(2, false);  // 0 and 2 shown
  auto hidden = LineItem(3);
  hidden->ThinPoints(0, false);
  const CQV_Matrix positioning(0.0, 0.0, 10.0, 0.0, 0.0, 0.0);
  std::unique_ptr<CQV_BoundingBox> box;
  int points = 0, lines = 0;
  // The first item writes 5 points and the thinned second one 2; the wholly thinned item writes
  // nothing yet answers true, so the totals are 7 points on 2 lines.
  EXPECT_TRUE(first->AppendToFile(file, positioning, box, points, lines));
  EXPECT_TRUE(hidden->AppendToFile(file, positioning, box, points, lines));  // nothing to write
  EXPECT_TRUE(second->AppendToFile(file, positioning, box, points, lines));
  EXPECT_EQ(points, 7);
  EXPECT_EQ(lines, 2);
  ASSERT_NE(box, nullptr);
  // The box spans x 0 to 4, the x range of the written points.
  EXPECT_EQ(box->m_min.x, 0.0);
  EXPECT_EQ(box->m_max.x, 4.0);
  // The header chunk is written first and only updated with the box and counts once every item has
  // been appended.
  ASSERT_TRUE(file.UpdateHeaderChunk(*box, points, lines));
  ASSERT_TRUE(file.CloseFile());

  CQV_ZEBFile read(platform::Utf8ToWide(path), nullptr);
  ASSERT_TRUE(read.OpenFile(0));
  ASSERT_EQ(read.GetStripeCount(), 2);
  EXPECT_EQ(read.GetTotalPoints(), 7);
  // Stripe 1 comes from the second item; its entry 1 is that item's point 2, with x 2 and flag 2.
  CQV_Stripe* stripe = read.GetListStripe()->GetAt(1);
  const std::unique_ptr<CQV_ListPoint> written = stripe->GetListPoint();
  ASSERT_EQ(written->GetSize(), 2);
  EXPECT_EQ((*written)[1].x, 2.0);
  EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>((*written)[1]).m_flag, 2);
  CQV_Matrix pose;
  read.GetListStripe()->GetAt(0)->GetMatrix(pose);
  // The stored pose is the item's own matrix times the positioning matrix.
  EXPECT_TRUE(pose.IsEqual(first->m_matrix * positioning));

  // An item bound to a stripe of the file reads its points there.
  CQV_StripeGI bound(stripe);
  EXPECT_TRUE(bound.HasStripe());
  EXPECT_EQ(bound.GetPointCount(), 2);
  bound.SetSelected(true);
  const std::unique_ptr<CQV_ListPoint> selected = bound.GetSelectedPoints();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetSize(), 2);
  bound.SetColor(0x11, 0x22, 0x33);
  // SetColor on the bound item also changes the stripe's file colour, with the first component in
  // the lowest byte.
  EXPECT_EQ(stripe->GetFileColorRef(), 0x332211u);
  EXPECT_EQ(bound.GetBoundingBox(true)->m_max.x, 2.0);
  bound.DrawWhite();
  // DrawWhite records how many points it drew: both of the stripe's.
  EXPECT_EQ(bound.GetDrawnCountRef(), 2);
}

TEST_F(AppendToFileTest, FailedWriteAnswersFalse) {
  // The file is never opened, so the append fails and leaves the counts and the box untouched.
  CQV_ZEBFile file(platform::Utf8ToWide(folder.File("never.taz")), nullptr);  // not opened
  auto item = LineItem(3);
  std::unique_ptr<CQV_BoundingBox> box;
  int points = 0, lines = 0;
  EXPECT_FALSE(item->AppendToFile(file, CQV_Matrix(), box, points, lines));
  EXPECT_EQ(points, 0);
  EXPECT_EQ(lines, 0);
  EXPECT_EQ(box, nullptr);
}

// Drawing on a real view: 160 x 120 pixels, 3 pixels per unit, the
// origin at the centre.
class ItemDrawingTest : public DisplayItemTest {
 protected:
  void SetUp() override {
    DisplayItemTest::SetUp();
    host = std::make_unique<uitest::ViewTestHost>(QSize(160, 120));
    ASSERT_NE(host->Engine(), nullptr);
    // With the gradient off the background is the flat colour (32, 32, 96) that LitAround and the
    // checks below compare pixels against.
    host->Engine()->m_gradient = false;
  }
  // The lit pixels in the 9 x 9 around a pixel.
  static int LitAround(const QImage& picture, QPoint p) {
    int lit = 0;
    for (int dy = -4; dy <= 4; ++dy) {
      // Each pixel that differs from the background adds one.
      for (int dx = -4; dx <= 4; ++dx) lit += QColor(picture.pixel(p + QPoint(dx, dy))) != QColor(32, 32, 96);
    }
    return lit;
  }
  std::unique_ptr<uitest::ViewTestHost> host;
};

TEST_F(ItemDrawingTest, ThinDrawWhileMovingTakesEveryNthPointWithBiggerPoints) {
  auto item = std::make_unique<CQV_StripeXYZGI>();
  for (int i = 0; i < 24; ++i) item->m_points.Add(std::make_unique<CQV_Point>(i - 12, 0.0, 0.0));  // pixel 44 + 3 i
  CQV_ConfigSettings& settings = *GetConfigSettings();
  // Every 8th point is drawn while moving, and with bigger points each one covers 4 x 4 pixels.
  settings.MovingNbStripe = 2;
  settings.MovingNbPoint = 8;
  settings.MovingBiggerPoints = 1;
  host->drawScene = [&](CQV_GL&) {
    glDisable(GL_LIGHTING);
    item->DrawThin();
  };
  QImage picture = uitest::SaveViewPicture(*host, "thin_draw");
  EXPECT_EQ(LitAround(picture, {44, 60}), 16) << "point 0, 4 x 4 pixels";
  EXPECT_EQ(LitAround(picture, {68, 60}), 16) << "point 8";
  EXPECT_EQ(LitAround(picture, {92, 60}), 16) << "point 16";
  EXPECT_EQ(LitAround(picture, {56, 60}), 0) << "point 4 is left out";
  settings.MovingBiggerPoints = 0;
  host->Engine()->Repaint();
  picture = uitest::RenderView(*host);
  // Without bigger points, point 0 lights a single pixel.
  EXPECT_EQ(LitAround(picture, {44, 60}), 1);
}

TEST_F(ItemDrawingTest, SelectedPointsAreWhiteAndHiddenOnesAreNotDrawn) {
  auto item = LineItem(0);
  // Point i lies at x 5i - 12.5, that is pixel 80 + 3(5i - 12.5) = 42.5 + 15i, sampled below at 43
  // + 15i.
  for (int i = 0; i < 6; ++i) item->m_points.Add(std::make_unique<CQV_Point>(5.0 * i - 12.5, 0.0, 0.0));  // pixel 42.5 + 15 i
  item->GetPointSizeRef() = 5.0f;
  item->SetColorFloats(1.0f, 0.0f, 0.0f);
  CQV_SelectionArea area;
  // The host is rendered once before the area takes the engine's view transform.
  host->Render();
  area.SetRect(host.get(), host->Engine()->GetViewTransform(), ScreenRect{50, 50, 80, 70}, 0, false);  // points 1 and 2
  ASSERT_TRUE(item->SelectInRegion(area));
  host->drawScene = [&](CQV_GL&) {
    glDisable(GL_LIGHTING);
    item->DrawSelection();
  };
  host->Engine()->Repaint();
  const QImage picture = uitest::SaveViewPicture(*host, "selection_draw");
  const auto colour = [&](int i) { return QColor(picture.pixel(43 + 15 * i, 60)); };
  EXPECT_EQ(colour(0), QColor(255, 0, 0));
  EXPECT_EQ(colour(1), QColor(255, 255, 255));
  EXPECT_EQ(colour(2), QColor(255, 255, 255));
  EXPECT_EQ(colour(3), QColor(255, 0, 0));
  // Deleted points are not drawn.
  item->SetSelected(false);
  // Pixels 95 to 109 take in only point 4, at pixel 102.5.
  area.SetRect(host.get(), host->Engine()->GetViewTransform(), ScreenRect{95, 50, 110, 70}, 0, false);
  ASSERT_TRUE(item->SelectInRegion(area));
  item->DeleteSelected();
  host->drawScene = [&](CQV_GL&) {
    glDisable(GL_LIGHTING);
    item->Draw();
  };
  host->Engine()->Repaint();
  const QImage after = uitest::RenderView(*host);
  // Five of the six points are drawn; the deleted point 4 leaves background behind, while point 5
  // stays red.
  EXPECT_EQ(item->GetDrawnCountRef(), 5);
  EXPECT_EQ(QColor(after.pixel(43 + 15 * 4, 60)), QColor(32, 32, 96));
  EXPECT_EQ(QColor(after.pixel(43 + 15 * 5, 60)), QColor(255, 0, 0));
}

}  // namespace
