// Image-point lists with their archive form, position lists, the display
// record and the thinning of a line that the display items rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "Archive.h"
#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "CQV_ListPosition.h"
#include "DrawingParameters.h"

namespace {

// A size of zero or below gives an empty list, while a positive size gives that many points with l
// and c at 0. GetAt past the last index throws std::out_of_range.
TEST(ListLCTest, Construction) {
  EXPECT_TRUE(CQV_ListLC(0).IsEmpty());
  EXPECT_TRUE(CQV_ListLC(-4).IsEmpty());
  const CQV_ListLC zeros(3);
  ASSERT_EQ(zeros.GetSize(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(zeros.GetAt(k).l, 0.0f);
    EXPECT_EQ(zeros.GetAt(k).c, 0.0f);
  }
  const _S_point_lc items[2] = {{1.5f, 2.5f}, {3.0f, 4.0f}};
  const CQV_ListLC copied(2, items);
  EXPECT_EQ(copied.GetAt(1).c, 4.0f);
  EXPECT_THROW(copied.GetAt(2), std::out_of_range);
}

// The expected bytes pin the archive form of two points exactly. Reading them back into an empty
// list restores the count and both values, including the negative c.
TEST(ListLCTest, ArchiveFormAndRoundTrip) {
  const _S_point_lc items[2] = {{1.0f, 2.0f}, {3.0f, -0.5f}};
  CQV_ListLC list(2, items);
  platform::Archive store;
  list.Serialize(store);
  const std::vector<std::uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,
                                              0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0xBF};
  EXPECT_EQ(store.Bytes(), expected);

  platform::Archive load(store.Bytes());
  CQV_ListLC back;
  back.Serialize(load);
  ASSERT_EQ(back.GetSize(), 2);
  EXPECT_EQ(back.GetAt(1).c, -0.5f);

  // 70000 points take the long count form.
  CQV_ListLC many(70000);
  platform::Archive big;
  many.Serialize(big);
  // In the long form the count takes six bytes and each point eight, so 70000 points take 6 +
  // 560000 = 560006 bytes.
  EXPECT_EQ(big.Bytes().size(), 6u + 8u * 70000u);
  platform::Archive bigLoad(big.Bytes());
  // The same list object is loaded again here: its two earlier points are replaced by the 70000
  // read.
  back.Serialize(bigLoad);
  EXPECT_EQ(back.GetSize(), 70000);
}

// Each truncated archive must throw platform::ArchiveException and leave the one point the list
// already held, with its l still 7.
TEST(ListLCTest, TruncatedArchiveLeavesTheListAlone) {
  const _S_point_lc items[1] = {{7.0f, 8.0f}};
  CQV_ListLC list(1, items);
  // A count of 0xFFFFFFFF points with no points behind it, then a short element.
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
        std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0x80}}) {
    platform::Archive load(bytes);
    EXPECT_THROW(list.Serialize(load), platform::ArchiveException);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.GetAt(0).l, 7.0f);
  }
}

// RemoveLast answers false on an empty list and true once it drops an item. GetPoint hands back a
// point owned by the caller, built from the first three of the six values added, and throws past
// the end.
TEST(ListPositionTest, OwnsAndRemoves) {
  CQV_ListPosition positions;
  EXPECT_FALSE(positions.RemoveLast());
  positions.Add({1, 2, 3, 10, 20, 30});
  positions.Add({4, 5, 6, 40, 50, 60});
  const std::unique_ptr<CQV_Point> point = positions.GetPoint(1);
  EXPECT_EQ(point->x, 4);
  EXPECT_EQ(point->y, 5);
  EXPECT_EQ(point->z, 6);
  EXPECT_THROW(positions.GetPoint(2), std::out_of_range);
  EXPECT_TRUE(positions.RemoveLast());
  EXPECT_EQ(positions.GetSize(), 1);
  // C reads the sixth value of the remaining entry, 30, which shows RemoveLast dropped the second
  // entry added.
  EXPECT_EQ(positions.GetAt(0).C, 30);
  positions.RemoveAll();
  EXPECT_EQ(positions.GetSize(), 0);
}

// Reset brings mode, firstValue and secondValue back to the defaults checked first. SmoothCamera
// was set to 2 and still reads 2 afterwards.
TEST(DrawingParametersTest, DefaultsAndReset) {
  _S_drawing_parameters parameters;
  EXPECT_EQ(parameters.mode, 11);
  EXPECT_EQ(parameters.SmoothExtract, 2);
  EXPECT_EQ(parameters.SmoothStep, 0.1f);
  EXPECT_EQ(parameters.secondValue, -1);
  parameters.mode = 3;
  parameters.SmoothCamera = 2;
  parameters.firstValue = 9;
  parameters.secondValue = 9;
  parameters.Reset();
  EXPECT_EQ(parameters.mode, 11);
  EXPECT_EQ(parameters.firstValue, 0);
  EXPECT_EQ(parameters.secondValue, -1);
  EXPECT_EQ(parameters.SmoothCamera, 2);
}

// Builds a point list along the x axis, one point per value, with y and z at 0.
CQV_ListPoint PointsAlongX(const std::vector<double>& xs) {
  CQV_ListPoint list;
  for (double x : xs) list.Add(std::make_unique<CQV_Point>(x, 0, 0));
  return list;
}

// All 100 points lie on one line, so thinning with 0.01 and 1000 keeps only the first and last
// indices, 0 and 99.
TEST(LineThinningTest, CollinearLineKeepsItsEnds) {
  std::vector<double> xs;
  for (int k = 0; k < 100; ++k) xs.push_back(k);
  std::vector<std::uint16_t> kept;
  ASSERT_TRUE(PointsAlongX(xs).Decimate(0.01, 1000, kept));
  EXPECT_EQ(kept, (std::vector<std::uint16_t>{0, 99}));
}

TEST(LineThinningTest, ShortRunAfterAGapIsDropped) {
  // Three points, a gap of 100, then seventeen points.
  std::vector<double> xs = {0, 1, 2};
  for (int k = 0; k < 17; ++k) xs.push_back(102 + k);
  std::vector<bool> keep;
  PointsAlongX(xs).FilterIslands(10, keep);
  ASSERT_EQ(keep.size(), 20u);
  // The three points before the gap are flagged false and the seventeen after it true; the index
  // is printed on a failure.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(keep[k], k >= 3) << k;
}

}  // namespace
