/*
 * Tests CQV_ListPoint, an owning list of heap-allocated points that may start as a deferred source
 * whose points are built on first access. The tests cover when that build happens and how a failed
 * build is retried, slot ownership through SetAt and Release with range checks, the chord
 * deviation search, dropping small runs separated by gaps, and Decimate, which returns kept
 * indices as 16-bit values. Helpers build evenly spaced lists so the expected indices can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "CQV_CameraPoint.h"
#include "CQV_ListPoint.h"
#include "Tolerance.h"
#include "support/PointLists.h"

namespace {

using geometry_test::Append;
using geometry_test::MakeList;

// Points 1 apart along X, with the given y offsets.
CQV_ListPoint Polyline(const std::vector<double>& ys) {
  CQV_ListPoint list;
  for (std::size_t i = 0; i < ys.size(); ++i) Append(list, CQV_Point(static_cast<double>(i), ys[i], 0));
  return list;
}

// n points 1 apart along X, with a jump of 100 after each index in gapsAfter.
CQV_ListPoint WithGaps(int n, const std::vector<int>& gapsAfter) {
  CQV_ListPoint list;
  double x = 0;
  for (int i = 0; i < n; ++i) {
    Append(list, CQV_Point(x, 0, 0));
    // An index listed in gapsAfter is followed by a jump of 100, well past the 50.0 FilterIslands
    // is given below; every other step is 1.
    x += std::count(gapsAfter.begin(), gapsAfter.end(), i) ? 100 : 1;
  }
  return list;
}

// Deferred points that count how often they are made, and may refuse.
class CountedPoints : public CQV_ListPoint::DeferredPoints {
 public:
  // builds must outlive this object, since Build writes through it.
  CountedPoints(int n, int* builds, bool refuse = false) : m_n(n), m_builds(builds), m_refuse(refuse) {}
  int Count() const override { return m_n; }
  // Each call bumps the counter first, then makes n camera points (i, 2i, 0) flagged i; with
  // m_refuse it throws bad_alloc halfway, after some points were already pushed, so the list must
  // cope with a partly filled vector.
  void Build(std::vector<std::unique_ptr<CQV_Point>>& points) const override {
    ++*m_builds;
    for (int i = 0; i < m_n; ++i) {
      if (m_refuse && i == m_n / 2) throw std::bad_alloc();
      points.push_back(std::make_unique<CQV_CameraPoint>(i, 2.0 * i, 0, static_cast<std::uint8_t>(i)));
    }
  }

 private:
  int m_n;
  int* m_builds;
  bool m_refuse;
};

TEST(ListPointTest, DeferredPointsAreMadeOnceWhenFirstAskedFor) {
  int builds = 0;
  // Size and emptiness come from Count, so neither asks for a build.
  CQV_ListPoint list(std::make_unique<CountedPoints>(4, &builds));
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_FALSE(list.IsEmpty());
  // Moving hands over the unbuilt source as it is, still with no build.
  CQV_ListPoint moved = std::move(list);
  EXPECT_EQ(moved.GetSize(), 4);
  EXPECT_NE(moved.GetDeferredPoints(), nullptr);
  EXPECT_EQ(builds, 0);
  // Reading an element builds the points: point 2 has y = 2·2 = 4, and the source is dropped
  // afterwards.
  EXPECT_EQ(moved[2].y, 4);
  EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>(moved[3]).m_flag, 3);
  EXPECT_EQ(moved.GetDeferredPoints(), nullptr);
  EXPECT_THROW(moved.GetAt(4), std::out_of_range);
  // Add appends after the 4 built points and returns index 4, while the counter shows one build in
  // total.
  EXPECT_EQ(moved.Add(std::make_unique<CQV_Point>(9, 9, 9)), 4);
  EXPECT_EQ(builds, 1);

  // Adding and replacing act on the made points; emptying makes none.
  int added = 0;
  // Add and SetAt on an unbuilt list first build, then append or replace, so each source is built
  // exactly once.
  CQV_ListPoint grown(std::make_unique<CountedPoints>(3, &added));
  grown.Add(std::make_unique<CQV_Point>(5, 5, 5));
  EXPECT_EQ(grown.GetSize(), 4);
  EXPECT_EQ(grown[1].y, 2);
  EXPECT_EQ(grown[3].z, 5);
  int replaced = 0;
  CQV_ListPoint changed(std::make_unique<CountedPoints>(3, &replaced));
  changed.SetAt(0, std::make_unique<CQV_Point>(5, 5, 5));
  EXPECT_EQ(changed.GetSize(), 3);
  EXPECT_EQ(changed[0].z, 5);
  EXPECT_EQ(changed[2].y, 4);
  EXPECT_EQ(added + replaced, 2);
  int emptied = 0;
  CQV_ListPoint empty(std::make_unique<CountedPoints>(3, &emptied));
  // RemoveAll discards the source without building it.
  empty.RemoveAll();
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(emptied, 0);
}

TEST(ListPointTest, DeferredPointsThatCannotBeMadeStayDeferred) {
  int builds = 0;
  CQV_ListPoint list(std::make_unique<CountedPoints>(6, &builds, true));
  // A throwing build leaves the size and the source in place, so the next access builds again: two
  // failures, two builds.
  EXPECT_THROW(list.GetAt(0), std::bad_alloc);
  EXPECT_EQ(list.GetSize(), 6);
  EXPECT_NE(list.GetDeferredPoints(), nullptr);
  EXPECT_THROW(list.GetAt(0), std::bad_alloc);
  EXPECT_EQ(builds, 2);
}

TEST(ListPointTest, SlotsAndOwnership) {
  // true fills 3 empty slots; GetAt shows them as null while operator[] throws logic_error for
  // them.
  CQV_ListPoint sized(3, true);
  EXPECT_EQ(sized.GetSize(), 3);
  EXPECT_EQ(sized.GetAt(1), nullptr);
  EXPECT_THROW(sized[1], std::logic_error);
  sized.SetAt(1, std::make_unique<CQV_CameraPoint>(1, 2, 3, 5));
  EXPECT_EQ(sized[1].y, 2);
  EXPECT_EQ(dynamic_cast<CQV_CameraPoint*>(sized.GetAt(1))->m_flag, 5);
  sized.SetAt(1, std::make_unique<CQV_Point>(7, 8, 9));  // the camera point is deleted
  EXPECT_EQ(sized[1].x, 7);
  EXPECT_THROW(sized.GetAt(3), std::out_of_range);
  EXPECT_THROW(sized.GetAt(-1), std::out_of_range);
  EXPECT_THROW(sized.SetAt(3, nullptr), std::out_of_range);
  // Releasing hands the point over and leaves its slot empty.
  const CQV_Point* held = sized.GetAt(1);
  const std::unique_ptr<CQV_Point> released = sized.Release(1);
  EXPECT_EQ(released.get(), held);
  EXPECT_EQ(sized.GetSize(), 3);
  EXPECT_EQ(sized.GetAt(1), nullptr);
  // Releasing an already empty slot returns null rather than throwing; only indices outside 0 to
  // size-1 throw.
  EXPECT_EQ(sized.Release(1), nullptr);
  EXPECT_THROW(sized.Release(3), std::out_of_range);

  // false gives an empty list; Add returns the new element's index.
  CQV_ListPoint growing(16, false);
  EXPECT_TRUE(growing.IsEmpty());
  EXPECT_EQ(growing.Add(std::make_unique<CQV_Point>(1, 1, 1)), 0);
  EXPECT_EQ(growing.Add(std::make_unique<CQV_CameraPoint>(2, 2, 2, 1)), 1);
  CQV_ListPoint moved = std::move(growing);
  EXPECT_EQ(moved.GetSize(), 2);
  moved.RemoveAll();
  EXPECT_TRUE(moved.IsEmpty());
}

TEST(ListPointTest, FindMaxDeviation) {
  const CQV_ListPoint list = Polyline({0, 1, 3, -3, 2, 0});
  double deviation = -1;
  // The chord from (0,0) to (5,0) lies on y = 0, so deviations are |y|: 1, 3, 3, 2 for indices 1
  // to 4.
  EXPECT_EQ(list.FindMaxDeviation(0, 5, deviation), 2);  // ties keep the earlier point
  EXPECT_DOUBLE_EQ(deviation, 3);
  // (4, 2) from the chord (3, -3) - (5, 0): |(2, 3) x (1, 5)| / |(2, 3)|.
  EXPECT_EQ(list.FindMaxDeviation(3, 5, deviation), 4);
  EXPECT_DOUBLE_EQ(deviation, 7 / std::sqrt(13.0));

  // A slanted chord: distance of (1, 0) from the line through (0, 0) and (2, 2).
  const CQV_ListPoint slanted = MakeList({{0, 0, 0}, {1, 0, 0}, {2, 2, 0}});
  // (1,0) lies |1 - 0| / sqrt(2) = sqrt(0.5) from the line y = x.
  EXPECT_EQ(slanted.FindMaxDeviation(0, 2, deviation), 1);
  EXPECT_DOUBLE_EQ(deviation, std::sqrt(0.5));

  // All inner points on the chord: the middle one, deviation 0.
  const CQV_ListPoint straight = Polyline({0, 0, 0, 0, 0, 0, 0});
  // With every deviation 0, the answer is the middle index (0 + 6) / 2 = 3.
  EXPECT_EQ(straight.FindMaxDeviation(0, 6, deviation), 3);
  EXPECT_EQ(deviation, 0);
  EXPECT_EQ(straight.FindMaxDeviation(2, 3, deviation), 2);  // nothing between

  // A closed chord measures plain distances from its end.
  const CQV_ListPoint loop = MakeList({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 0}});
  // Start and end are both (0,0,0), so (1,0,0) scores 1 and (0,2,0) scores 2.
  EXPECT_EQ(loop.FindMaxDeviation(0, 3, deviation), 2);
  EXPECT_DOUBLE_EQ(deviation, 2);

  // End index 6 is past the last of six points.
  EXPECT_THROW(list.FindMaxDeviation(0, 6, deviation), std::out_of_range);
}

TEST(ListPointTest, FilterIslands) {
  const struct {
    const char* name;
    int n;
    std::vector<int> gapsAfter;
    std::vector<int> dropped;
  } cases[] = {
      {"five points", 5, {}, {0, 1, 2, 3, 4}},
      {"one run", 20, {}, {}},
      {"gap after the third", 20, {2}, {0, 1, 2}},
      {"gap before the last", 20, {18}, {19}},
      {"run of length n / 5 stays", 20, {4}, {}},
      {"two islands", 30, {1, 20, 22}, {0, 1, 21, 22}},
  };
  // The 100 jumps split each list into runs. With 20 points a run of 5 (n / 5) stays while runs of
  // 3 and 1 go; with 30 points the runs of 2 go and the run of 7 after index 22 stays. The
  // five-point case loses every point although it has no gap.
  for (const auto& c : cases) {
    std::vector<bool> keep;
    WithGaps(c.n, c.gapsAfter).FilterIslands(50.0, keep);
    // keep must come back with one flag per point.
    ASSERT_EQ(keep.size(), static_cast<std::size_t>(c.n)) << c.name;
    for (int i = 0; i < c.n; ++i) {
      const bool dropped = std::count(c.dropped.begin(), c.dropped.end(), i) > 0;
      EXPECT_EQ(keep[i], !dropped) << c.name << ", point " << i;
    }
  }
}

TEST(ListPointTest, DecimateSmallLists) {
  // kept starts non-empty so the test shows that Decimate clears it.
  std::vector<std::uint16_t> kept = {9};
  // Lists of 0, 1 and 2 points keep every index they have.
  EXPECT_TRUE(CQV_ListPoint().Decimate(0.1, 10, kept));
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(Polyline({0}).Decimate(0.1, 10, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0}));
  EXPECT_TRUE(Polyline({0, 5}).Decimate(0.1, 10, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 1}));
}

TEST(ListPointTest, DecimateKeepsCornersAndDropsStraightRuns) {
  std::vector<std::uint16_t> kept;
  // A straight run keeps only its ends when no segment exceeds the length limit 1000.
  EXPECT_TRUE(Polyline(std::vector<double>(100, 0.0)).Decimate(0.01, 1000, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 99}));

  // A roof: up to index 10, down to index 20.
  std::vector<double> roof;
  for (int i = 0; i <= 20; ++i) roof.push_back(10 - std::abs(i - 10));
  EXPECT_TRUE(Polyline(roof).Decimate(0.01, 1000, kept));
  // Both slopes are straight, so only the apex at index 10 deviates, by 10, from the chord 0 to
  // 20.
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 10, 20}));

  // Tolerance 0 becomes MinimalEpsilon: a zigzag keeps every point.
  EXPECT_TRUE(Polyline({0, 1, 0, 1, 0, 1, 0}).Decimate(0, 1000, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 1, 2, 3, 4, 5, 6}));
  // Deviations of 1e-10 stay below it.
  EXPECT_TRUE(Polyline({0, 1e-10, 0, 1e-10, 0}).Decimate(0, 1000, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 4}));
}

TEST(ListPointTest, DecimateSplitsLongSegments) {
  std::vector<std::uint16_t> kept;
  // The segment from 0 to 99 is 99 long, more than 10, so it is split even though nothing
  // deviates; the kept indices must stay sorted and free of duplicates.
  EXPECT_TRUE(Polyline(std::vector<double>(100, 0.0)).Decimate(0.01, 10, kept));
  ASSERT_GE(kept.size(), 3u);
  EXPECT_EQ(kept.front(), 0);
  EXPECT_EQ(kept.back(), 99);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(std::adjacent_find(kept.begin(), kept.end()), kept.end());
  // The split points halve the segment each time.
  EXPECT_EQ(kept[1], 49);
}

TEST(ListPointTest, DecimateServesSixteenBitIndicesOnly) {
  // Room for one more than MaxSimplifiedPoints, filled with exactly MaxSimplifiedPoints points
  // whose last index is 65534.
  CQV_ListPoint list(CQV_ListPoint::MaxSimplifiedPoints + 1, false);
  for (int i = 0; i < CQV_ListPoint::MaxSimplifiedPoints; ++i) Append(list, CQV_Point(i, 0, 0));
  std::vector<std::uint16_t> kept;
  // The 1e9 length limit prevents any split, so only the two ends remain.
  EXPECT_TRUE(list.Decimate(0.1, 1e9, kept));
  EXPECT_EQ(kept, std::vector<std::uint16_t>({0, 65534}));

  Append(list, CQV_Point(CQV_ListPoint::MaxSimplifiedPoints, 0, 0));
  // At MaxSimplifiedPoints + 1 points Decimate refuses and leaves kept empty.
  EXPECT_FALSE(list.Decimate(0.1, 1e9, kept));
  EXPECT_TRUE(kept.empty());
}

}  // namespace
