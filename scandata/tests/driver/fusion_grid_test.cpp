// The scanner driver's build of the fusion: the correction map as an
// archive block.
#include <gtest/gtest.h>

#include <cstring>

#include "../FusionFixture.h"
#include "Archive.h"

namespace {

using namespace fusiontest;

// A fusion of a generated head with a 3 x 4 map whose gap is the cell index.
class FusionGridTest : public ::testing::Test {
 protected:
  FusionGridTest() {
    fusion = MakeFusion(file, rig);
    std::vector<FusionMapCell> cells(12);
    for (std::size_t k = 0; k < cells.size(); ++k) {
      cells[k].gap = 0.01 * static_cast<double>(k);
      cells[k].weight = static_cast<double>(k);
    }
    fusion->SetMapSize(3, 4, cells);
  }

  // The map's cells after checking its sizes.
  static const FusionMapCell* Cells(const CQV_Fusion& f, int expectedU, int expectedV) {
    int U = 0;
    int V = 0;
    const FusionMapCell* cells = f.GetMap(U, V);
    EXPECT_EQ(U, expectedU);
    EXPECT_EQ(V, expectedV);
    return cells;
  }

  static std::vector<std::uint8_t> Block(std::uint16_t type, std::uint32_t length, std::uint16_t U, std::uint16_t V,
                                         std::size_t cellBytes) {
    platform::Archive out;
    out << type << length << U << V;
    const std::vector<std::uint8_t> zeros(cellBytes, 0);
    out.Write(zeros.data(), zeros.size());
    return out.Bytes();
  }

  HardwareFolder hardware;
  const synthetic::TwoCameraRig rig{synthetic::TwoCameraOptions{}};
  CQV_File file;
  std::unique_ptr<CQV_Fusion> fusion;
};

TEST_F(FusionGridTest, StoresAndLoadsTheMap) {
  platform::Archive store;
  fusion->SerializeGrid(store);
  ASSERT_EQ(store.Bytes().size(), 2u + 4u + 4u + 32u * 12u);
  std::uint32_t length = 0;
  std::memcpy(&length, store.Bytes().data() + 2, 4);
  EXPECT_EQ(store.Bytes()[0], 49);
  EXPECT_EQ(length, 32u * 12u + 4u);

  // Loaded into a map of other sizes: resized, cells taken, coordinates set anew.
  const auto other = MakeFusion(file, rig);
  platform::Archive load(store.Bytes());
  other->SerializeGrid(load);
  EXPECT_EQ(load.Remaining(), 0u);
  const FusionMapCell* cells = Cells(*other, 3, 4);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells[7].gap, 0.07);
  EXPECT_EQ(cells[7].weight, 7.0);
  EXPECT_NEAR(cells[2].radius, other->GetMaxRadius(), 1e-9);
  EXPECT_NEAR(cells[11].angle, other->GetMaxAngle(), 1e-12);

  // Nothing is read or written without a map.
  CQV_Fusion none(nullptr, 99.0, 0);
  platform::Archive empty;
  none.SerializeGrid(empty);
  EXPECT_TRUE(empty.Bytes().empty());
  platform::Archive unread(store.Bytes());
  none.SerializeGrid(unread);
  EXPECT_EQ(unread.Remaining(), store.Bytes().size());
}

TEST_F(FusionGridTest, OtherBlocksAreSkippedAndBadOnesRefused) {
  platform::Archive skipped(Block(50, 8, 1, 2, 4));
  fusion->SerializeGrid(skipped);
  EXPECT_EQ(skipped.Remaining(), 0u);

  struct Case {
    std::vector<std::uint8_t> bytes;
    platform::ArchiveException::Cause cause;
  };
  const Case cases[] = {
      {Block(49, 32 * 255 * 2 + 4, 255, 2, 32 * 255 * 2), platform::ArchiveException::badSchema},
      {Block(49, 32 * 2 + 4, 2, 1, 32 * 2), platform::ArchiveException::badSchema},
      {Block(49, 32 * 4 + 4, 2, 3, 32 * 6), platform::ArchiveException::generic},
      {Block(49, 32 * 6 + 4, 2, 3, 32 * 5), platform::ArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    platform::Archive load(c.bytes);
    try {
      fusion->SerializeGrid(load);
      ADD_FAILURE() << "accepted";
    } catch (const platform::ArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
    // The map stays as it was.
    EXPECT_EQ(Cells(*fusion, 3, 4)[11].gap, 0.11);
  }
}

}  // namespace
