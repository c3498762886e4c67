// The positioning index table: the two record forms, replacement (null
// records refused), adding, deleting by name and the current index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CQVToolkitIndexTable.h"
#include "LastError.h"

namespace {

// A matrix whose element 12, the x translation that the tests read back, is x.
CQV_Matrix Translation(double x) {
  CQV_Matrix m;
  m[12] = x;
  return m;
}

// Replaces the table's records with one per name, record i translated by i along x.
CQVToolkitIndexTable TableOf(const std::vector<std::string>& names) {
  CQVToolkitIndexTable table;
  std::vector<CQVToolkitIndex> records;
  for (std::size_t i = 0; i < names.size(); ++i)
    records.push_back(CQVToolkitIndexTable::MakeIndex(names[i], Translation(double(i))));
  EXPECT_TRUE(table.SetIndexExt(records.data(), static_cast<int>(records.size())));
  return table;
}

std::vector<std::string> Names(const CQVToolkitIndexTable& table) {
  std::vector<std::string> names;
  for (int i = 0; i < table.GetCount(); ++i) names.push_back(table.GetIndexName(i));
  return names;
}

TEST(IndexTable, ClientAndExtendedForms) {
  QV_INDEX client{};
  // Seven bytes copy "Head A" together with its terminator.
  std::memcpy(client.szName, "Head A", 7);
  client.matrix[13] = 4.5;
  client.values[2] = 90.0;
  const CQVToolkitIndex extended = CQVToolkitIndexTable::ToExtended(client);
  EXPECT_STREQ(extended.index.szName, "Head A");
  EXPECT_EQ(extended.index.matrix[13], 4.5);
  EXPECT_EQ(extended.index.values[2], 90.0);
  // ToExtended keeps the name, matrix and values and starts with no positioning and zero results.
  EXPECT_EQ(extended.bPositioned, 0);
  EXPECT_EQ(extended.result[0], 0.0);

  CQVToolkitIndexTable table;
  ASSERT_TRUE(table.SetIndex(&client, 1));
  const double result[3] = {0.01, 0.02, 0.03};
  // Positioning marks the record, stores its three results and replaces its matrix, so the first
  // matrix then reads 7.
  table.SetPositioning(0, Translation(7.0), result);
  table.SetPositioning(1, Translation(8.0), result);  // outside: ignored
  CQVToolkitIndex stored{};
  ASSERT_TRUE(table.GetIndex(0, stored));
  EXPECT_EQ(stored.bPositioned, 1);
  EXPECT_EQ(stored.result[1], 0.02);
  EXPECT_EQ(table.GetFirstMatrix()[12], 7.0);
  const QV_INDEX back = CQVToolkitIndexTable::ToClient(stored);
  EXPECT_STREQ(back.szName, "Head A");
  EXPECT_EQ(back.matrix[12], 7.0);
  // Indexes outside 0..count-1 give false.
  EXPECT_FALSE(table.GetIndex(1, stored));
  EXPECT_FALSE(table.GetIndex(-1, stored));
}

TEST(IndexTable, NullRecordsWithACountAreRefused) {
  CQVToolkitIndexTable table = TableOf({"keep"});
  // Clears any error left over from TableOf, so the next check sees only the code of this call.
  TakeLastErrorCode();
  EXPECT_FALSE(table.SetIndexExt(nullptr, 3));
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_INVALID_POSITIONING_MATRIX);
  EXPECT_FALSE(table.SetIndex(nullptr, 2));
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_INVALID_POSITIONING_MATRIX);
  const CQVToolkitIndex one = CQVToolkitIndexTable::MakeIndex("x", CQV_Matrix());
  // A negative count is refused even when the records are real.
  EXPECT_FALSE(table.SetIndexExt(&one, -1));
  EXPECT_EQ(Names(table), std::vector<std::string>{"keep"}) << "a refused replacement changes nothing";
  // Null with count 0 is an empty replacement; an empty table's first matrix is the identity.
  EXPECT_TRUE(table.SetIndexExt(nullptr, 0));
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_TRUE(table.GetFirstMatrix().IsIdentity());
}

TEST(IndexTable, NamesAreCutAtTwentyBytesOnACharacterBoundary) {
  // 19 ASCII bytes plus the two-byte é would make 21, over the 20-byte limit, so the whole é is
  // dropped and the name ends at 19 bytes.
  const CQVToolkitIndex record = CQVToolkitIndexTable::MakeIndex("abcdefghijklmnopqrs\xC3\xA9xyz", CQV_Matrix());
  EXPECT_EQ(std::string(record.index.szName), "abcdefghijklmnopqrs");
  QV_INDEX unterminated{};
  // szName is filled with no terminator; the name read back is 21 n's, the array's size, so the
  // read stops at the array's end.
  std::memset(unterminated.szName, 'n', sizeof unterminated.szName);
  CQVToolkitIndexTable table;
  ASSERT_TRUE(table.SetIndex(&unterminated, 1));
  EXPECT_EQ(table.GetIndexName(0), std::string(21, 'n'));
  EXPECT_EQ(table.GetIndexName(1), "");
}

TEST(IndexTable, AddAndDeleteMoveTheCurrentIndex) {
  CQVToolkitIndexTable table = TableOf({"A", "B", "C"});
  EXPECT_EQ(table.GetCurrent(), 0);
  table.AddIndex(CQVToolkitIndexTable::MakeIndex("D", CQV_Matrix()));
  EXPECT_EQ(table.GetCurrent(), 3);
  // Names match without regard to case; deleting D, the current record, makes the one before it
  // (C, at 2) current.
  EXPECT_TRUE(table.DelIndex("d"));
  EXPECT_EQ(table.GetCurrent(), 2) << "the one before the deleted current index";
  EXPECT_TRUE(table.DelIndex("A"));
  EXPECT_EQ(Names(table), (std::vector<std::string>{"B", "C"}));
  // Deleting A, which sits before the current record, shifts the current index from 2 to 1 so it
  // still names C.
  EXPECT_EQ(table.GetIndexName(table.GetCurrent()), "C") << "the current index stays the same record";
  EXPECT_FALSE(table.DelIndex("Z"));
  EXPECT_TRUE(table.DelIndex("b"));
  EXPECT_TRUE(table.DelIndex("C"));
  // Emptying the table leaves the current index at 0.
  EXPECT_EQ(table.GetCurrent(), 0);
  EXPECT_EQ(table.GetCount(), 0);
}

TEST(IndexTable, TheCurrentIndexIsChosenOnlyInsideTheTable) {
  CQVToolkitIndexTable table = TableOf({"A", "B", "C"});
  struct Case {
    int index;
    bool accepted;
    int current;
  };
  // The refused values 3 and -1 leave the current index at 2.
  for (const Case& c : {Case{2, true, 2}, Case{3, false, 2}, Case{-1, false, 2}, Case{0, true, 0}}) {
    EXPECT_EQ(table.SetCurrent(c.index), c.accepted) << c.index;
    EXPECT_EQ(table.GetCurrent(), c.current) << c.index;
  }
  EXPECT_FALSE(CQVToolkitIndexTable().SetCurrent(0)) << "an empty table";
}

}  // namespace
