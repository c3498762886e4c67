// CQV_IndexMachineHead: the version-2 file, the version-1 reader, clamping,
// and files that fail to load.
#include <gtest/gtest.h>

#include "CQV_IndexMachineHead.h"
#include "MessageBox.h"
#include "support/MachineTestSupport.h"
#include "support/TempRegistry.h"

namespace {

// Elements 12 to 14 of these matrices hold the translation: kShifted moves by (10, 20, 30), which
// is why the version-1 test reads 20 from element 13.
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double kShifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};

// A version-1 head of two indexes with single-precision values.
Bytes Version1Head(std::int32_t current) {
  ByteBuilder b;
  // Version-1 layout: version, index count 2, head value 4 (read back by the version-1 test) and
  // the current index, with no modes, flags, head point or head matrix.
  b.U16(1).I32(2).I32(4).I32(current);
  // Each index is a name, three single-precision values, a valid flag and a matrix; Front is valid
  // and Back is not, so Back is used with the identity.
  b.Text("Front").F32(0.1f).F32(-2.5f).F32(3.0f).I32(1).Matrix(kShifted);
  b.Text("Back").F32(0.0f).F32(0.0f).F32(1.0f).I32(0).Matrix(kShifted);
  return b.Get();
}

// A version-2 head: count, value, current, modes, flag 1, point, matrix, the
// indexes (name, values, valid, matrix), flag 2.
Bytes Version2Head(std::int32_t count, std::int32_t current, std::int32_t mode1, std::int32_t mode2,
                   std::int32_t flag1, std::int32_t flag2) {
  ByteBuilder b;
  // Head value 9 is what every load of this helper must read back; the damaged-file test relies on
  // it to see that a failed load kept the earlier head.
  b.U16(2).I32(count).I32(9).I32(current).I32(mode1).I32(mode2).I32(flag1);
  b.F64(1.5).F64(2.5).F64(3.5).Matrix(kShifted);
  for (int i = 0; i < count; ++i) {
    b.Text(std::string(1, static_cast<char>('A' + i))).F64(i).F64(0.5).F64(-i).I32(1).Matrix(kIdentity);
  }
  b.I32(flag2);
  return b.Get();
}

class IndexHeadTest : public ::testing::Test {
 protected:
  // Writes the bytes under the temporary folder and returns the wide path; reusing a name
  // overwrites the file, so a loop can reuse one name.
  std::wstring Put(const char* name, const Bytes& bytes) {
    WriteFile(m_registry.Folder() / name, bytes);
    return Wide(m_registry.Folder() / name);
  }

  TempRegistry m_registry;
};

TEST_F(IndexHeadTest, EmptyHeadIs184BytesWithCurrentIndexZero) {
  CQV_IndexMachineHead head;
  // A fresh head has no current index (-1) and head value 1; saving it stores 0 as the current
  // index and sets the member to 0 as well.
  EXPECT_EQ(head.m_currentIndex, -1);
  EXPECT_EQ(head.m_headValue, 1);
  const std::filesystem::path path = m_registry.Folder() / "empty.head";
  ASSERT_TRUE(head.SaveHead(Wide(path)));
  const Bytes bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 184u);
  // Little-endian: version 2 in two bytes, then count 0, head value 1 and current index 0 in four
  // bytes each.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 14), (Bytes{2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(head.m_currentIndex, 0);
}

TEST_F(IndexHeadTest, StoredHeadLoadsBackEveryField) {
  CQV_IndexMachineHead head;
  head.m_headValue = 3;
  head.m_headMode1 = 5;
  head.m_headMode2 = 1;
  head.m_headFlag1 = true;
  head.m_headFlag2 = true;
  head.m_headPoint = CQV_Point(1, -2, 3);
  head.m_headMatrix = CQV_Matrix(kShifted);
  for (int i = 0; i < 3; ++i) {
    CQV_IndexMachine index;
    index.m_name = L"Index \u00e9" + std::to_wstring(i);
    index.m_values[0] = i + 0.25;
    index.m_matrix = CQV_Matrix(i, 0, 0, 90.0 * i, 0, 0);
    // The valid flags run 0, 1, 0, so indexes 0 and 2 carry matrices that are stored but not used.
    index.m_matrixValid = i % 2;
    head.m_indexes.push_back(index);
  }
  head.m_currentIndex = 1;
  ASSERT_TRUE(head.SaveHead(Wide(m_registry.Folder() / "three.head")));

  CQV_IndexMachineHead loaded;
  ASSERT_TRUE(loaded.LoadCurrentHead(Wide(m_registry.Folder() / "three.head")));
  EXPECT_EQ(loaded.m_headValue, 3);
  EXPECT_EQ(loaded.m_headMode1, 5);
  EXPECT_EQ(loaded.m_headMode2, 1);
  EXPECT_TRUE(loaded.m_headFlag1);
  EXPECT_TRUE(loaded.m_headFlag2);
  EXPECT_EQ(loaded.m_headPoint.y, -2.0);
  EXPECT_TRUE(loaded.m_headMatrix.IsEqual(CQV_Matrix(kShifted)));
  ASSERT_EQ(loaded.m_indexes.size(), 3u);
  EXPECT_EQ(loaded.m_currentIndex, 1);
  for (int i = 0; i < 3; ++i) {
    const CQV_IndexMachine& index = loaded.m_indexes[static_cast<std::size_t>(i)];
    EXPECT_EQ(index.m_name, L"Index \u00e9" + std::to_wstring(i));
    EXPECT_EQ(index.m_values[0], i + 0.25);
    EXPECT_TRUE(index.m_matrix.IsEqual(CQV_Matrix(i, 0, 0, 90.0 * i, 0, 0)));
  }
  // An index whose matrix is not valid keeps it in the file but is used with the identity.
  EXPECT_TRUE(loaded.m_indexes[0].GetUsedMatrix().IsIdentity());
  EXPECT_TRUE(loaded.m_indexes[1].GetUsedMatrix().IsEqual(CQV_Matrix(1, 0, 0, 90, 0, 0)));
  // Index 2's matrix, a half turn shifted by 2 along x, came back although its valid flag is 0.
  EXPECT_FALSE(loaded.m_indexes[2].m_matrix.IsIdentity());
}

TEST_F(IndexHeadTest, CurrentIndexModesAndFlagsAreKeptWithinTheirRange) {
  const struct {
    std::int32_t count, current, mode1, mode2, flag1, flag2;
    std::int32_t currentRead, mode1Read, mode2Read;
    bool flag1Read, flag2Read;
  } cases[] = {
      {3, 7, 6, -1, 1, 2, 2, 0, 2, true, false},
      {3, -4, 0, 5, 2, 1, 0, 0, 5, false, true},
      {0, 5, 3, 9, 0, 0, 0, 3, 2, false, false},
  };
  // Traced from the cases: the current index is clamped to 0..count-1 (7 gives 2, -4 gives 0) and
  // is 0 with no indexes; mode 1 of 6 gives 0 and mode 2 of -1 or 9 gives 2, while 3 and 5 are
  // kept; a flag is true only when stored as 1.
  for (const auto& c : cases) {
    CQV_IndexMachineHead head;
    ASSERT_TRUE(head.LoadCurrentHead(Put("h.head", Version2Head(c.count, c.current, c.mode1, c.mode2, c.flag1,
                                                                 c.flag2))));
    EXPECT_EQ(head.m_indexes.size(), static_cast<std::size_t>(c.count));
    EXPECT_EQ(head.m_headValue, 9);
    EXPECT_EQ(head.m_currentIndex, c.currentRead) << c.current;
    EXPECT_EQ(head.m_headMode1, c.mode1Read) << c.mode1;
    EXPECT_EQ(head.m_headMode2, c.mode2Read) << c.mode2;
    EXPECT_EQ(head.m_headFlag1, c.flag1Read) << c.flag1;
    EXPECT_EQ(head.m_headFlag2, c.flag2Read) << c.flag2;
  }
}

TEST_F(IndexHeadTest, Version1HeadWidensItsValues) {
  CQV_IndexMachineHead head;
  // A current index of 5 with two indexes is clamped to 1; the fields version 1 lacks read as flag
  // 2 false and mode 2 equal to 2.
  ASSERT_TRUE(head.LoadCurrentHead(Put("old.head", Version1Head(5))));
  ASSERT_EQ(head.m_indexes.size(), 2u);
  EXPECT_EQ(head.m_headValue, 4);
  EXPECT_EQ(head.m_currentIndex, 1);
  EXPECT_EQ(head.m_indexes[0].m_name, L"Front");
  // 0.1f widened to double is not 0.1, so the expected value goes through float too.
  EXPECT_EQ(head.m_indexes[0].m_values[0], static_cast<double>(0.1f));
  EXPECT_EQ(head.m_indexes[0].m_values[1], -2.5);
  EXPECT_EQ(head.m_indexes[0].m_matrixValid, 1);
  EXPECT_EQ(head.m_indexes[0].m_matrix[13], 20.0);
  EXPECT_EQ(head.m_indexes[1].m_name, L"Back");
  EXPECT_TRUE(head.m_indexes[1].GetUsedMatrix().IsIdentity());
  EXPECT_FALSE(head.m_headFlag2);
  EXPECT_EQ(head.m_headMode2, 2);
  EXPECT_EQ(head.GetFileName(), Wide(m_registry.Folder() / "old.head"));
}

TEST_F(IndexHeadTest, UnknownVersionAndEmptyFileGiveAnEmptyHead) {
  // Version 3 and an empty file both load successfully but give no indexes and current index -1.
  for (const Bytes& bytes : {ByteBuilder().U16(3).I32(2).I32(1).Get(), Bytes{}}) {
    CQV_IndexMachineHead head;
    ASSERT_TRUE(head.LoadCurrentHead(Put("other.head", bytes)));
    EXPECT_TRUE(head.m_indexes.empty());
    EXPECT_EQ(head.m_currentIndex, -1);
  }
}

TEST_F(IndexHeadTest, DamagedFileLeavesTheHeadAsItWas) {
  CQV_IndexMachineHead head;
  ASSERT_TRUE(head.LoadCurrentHead(Put("good.head", Version2Head(2, 1, 0, 0, 0, 0))));

  Bytes truncated = Version2Head(2, 1, 0, 0, 0, 0);
  truncated.pop_back();
  Bytes hugeCount = Version2Head(0, 0, 0, 0, 0, 0);
  // Bytes 2 to 5 are the little-endian count after the two version bytes; 0xff as the low byte and
  // 0x7f as the high byte give 0x7f0000ff.
  hugeCount[2] = 0xff;
  hugeCount[5] = 0x7f;  // some two billion indexes
  Bytes negativeCount = Version2Head(0, 0, 0, 0, 0, 0);
  // 0xff as the high byte of the count makes it negative.
  negativeCount[5] = 0xff;
  Bytes truncatedVersion1 = Version1Head(0);
  // Eight bytes short ends inside the Back index's matrix.
  truncatedVersion1.resize(truncatedVersion1.size() - 8);
  for (const Bytes& bytes : {truncated, hugeCount, negativeCount, truncatedVersion1}) {
    EXPECT_FALSE(head.LoadCurrentHead(Put("bad.head", bytes)));
    EXPECT_EQ(head.m_indexes.size(), 2u);
    EXPECT_EQ(head.m_headValue, 9);
    EXPECT_EQ(head.GetFileName(), Wide(m_registry.Folder() / "good.head"));
  }
  // A file that does not exist also fails and leaves the head untouched.
  EXPECT_FALSE(head.LoadCurrentHead(Wide(m_registry.Folder() / "missing.head")));
  EXPECT_EQ(head.m_indexes.size(), 2u);
}

TEST_F(IndexHeadTest, CurrentHeadSettingAndHardwareFolderNameTheFile) {
  const std::filesystem::path hardware = m_registry.Folder() / "hw";
  std::filesystem::create_directories(hardware);
  // The hardware folder comes from the HardWarePath user setting; the bare file name comes from
  // CurrentHead.
  m_registry.User().WriteString(kUserConfig, L"HardWarePath", Wide(hardware));
  WriteFile(hardware / "TABLE.HEAD", Version1Head(0));
  m_registry.User().WriteString(kUserConfig, L"CurrentHead", L"table.head");
  CQV_IndexMachineHead head;
  // An empty name loads the CurrentHead file from the hardware folder; table.head finds
  // TABLE.HEAD, so the lookup ignores case, while GetFileName keeps the setting's spelling.
  ASSERT_TRUE(head.LoadCurrentHead(L""));
  EXPECT_EQ(head.GetFileName(), L"table.head");
  EXPECT_EQ(head.m_indexes.size(), 2u);
  ASSERT_TRUE(head.SaveHead(L""));
  EXPECT_EQ(FileBytes(hardware / "TABLE.HEAD")[0], 2);  // stored back in version 2, same file
}

TEST_F(IndexHeadTest, SaveNeedsAFileNameAndReportsAFileThatCannotBeWritten) {
  platform::ScriptedMessageBoxResponder boxes;
  CQV_IndexMachineHead head;
  // With no name and no CurrentHead setting the save fails without a message box; a file in a
  // folder that does not exist fails with exactly one.
  EXPECT_FALSE(head.SaveHead(L""));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(head.SaveHead(Wide(m_registry.Folder() / "missing" / "h.head")));
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
