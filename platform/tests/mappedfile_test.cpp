/*
 * Tests MappedFile under each of its four strategies: the two that map the file and the two that
 * copy it must give the same bytes, the same bounds-checked Read and the same write-back. A file
 * is opened with an access mode and a strategy, read through Data, MutableData or Read, and
 * written back by Flush or Close. Empty files, directories, FIFOs, missing paths and moves are
 * also covered, and a failed Open must leave the object closed with an error that names the path.
 */
#include "MappedFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <limits>

using namespace platform;

namespace {

// Every strategy, so each loop exercises both the mapped path and the copied path.
const MappedFile::Strategy kStrategies[] = {MappedFile::MapWhenPossible, MappedFile::CopyIntoMemory,
                                            MappedFile::CopyWhenSmall, MappedFile::MapPopulated};

// Strategies expected to report IsMapped for the small files used here; CopyWhenSmall maps only
// files above kSmallFileSize, as tested below.
bool Maps(MappedFile::Strategy strategy) {
  return strategy == MappedFile::MapWhenPossible || strategy == MappedFile::MapPopulated;
}

}  // namespace

TEST(MappedFile, ReadsAreBoundsChecked) {
  TempFolder folder;
  const std::string path = folder.Put("records.doj", "0123456789");
  for (MappedFile::Strategy strategy : kStrategies) {
    SCOPED_TRACE(strategy);
    MappedFile file;
    ASSERT_TRUE(file.Open(path, MappedFile::ReadOnly, strategy));
    EXPECT_EQ(file.IsMapped(), Maps(strategy));
    EXPECT_EQ(file.Size(), 10u);
    // A ReadOnly open gives no writable pointer under any strategy.
    EXPECT_EQ(file.MutableData(), nullptr);
    ASSERT_NE(file.Data(), nullptr);
    EXPECT_EQ(std::memcmp(file.Data(), "0123456789", 10), 0);

    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(file.Read(6, 4, out));
    EXPECT_EQ(std::string(out, 4), "6789");
    // A read that ends exactly at the end of the file succeeds, even with zero length; a start
    // past the end fails (two lines down).
    EXPECT_TRUE(file.Read(10, 0, out));
    EXPECT_FALSE(file.Read(7, 4, out));
    EXPECT_FALSE(file.Read(11, 0, out));
    // Offset plus length would overflow a 64-bit sum here, so the bounds check must not rely on
    // adding them.
    EXPECT_FALSE(file.Read(std::numeric_limits<std::uint64_t>::max() - 1, 4, out));  // no wrap-around
    EXPECT_FALSE(file.Read(2, std::numeric_limits<std::size_t>::max(), out));
    // Failed reads leave the buffer untouched; it still holds the last successful read.
    EXPECT_EQ(std::string(out, 4), "6789");
  }
}

// Copied up to the size limit, mapped above it; the same bytes either way.
TEST(MappedFile, SmallFilesCopiedLargeOnesMapped) {
  TempFolder folder;
  // The sizes at and one above the threshold; the last byte is 'z' to show that the final byte is
  // reached either way.
  for (std::uint64_t size : {MappedFile::kSmallFileSize, MappedFile::kSmallFileSize + 1}) {
    std::string bytes(size, 'a');
    bytes.back() = 'z';
    const std::string path = folder.Put("records.doj", bytes);
    MappedFile file;
    ASSERT_TRUE(file.Open(path, MappedFile::ReadOnly, MappedFile::CopyWhenSmall));
    EXPECT_EQ(file.IsMapped(), size > MappedFile::kSmallFileSize) << size;
    ASSERT_EQ(file.Size(), size);
    char last = 0;
    EXPECT_TRUE(file.Read(size - 1, 1, &last));
    EXPECT_EQ(last, 'z');
    EXPECT_TRUE(file.Close());
  }
}

// An empty file opens but has no mapping and a null Data; a zero-length read at offset 0 is still
// allowed.
TEST(MappedFile, EmptyFilesOpenWithoutAMapping) {
  TempFolder folder;
  const std::string path = folder.Put("empty", "");
  for (MappedFile::Access access : {MappedFile::ReadOnly, MappedFile::ReadWrite}) {
    MappedFile file;
    ASSERT_TRUE(file.Open(path, access));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.IsMapped());
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(file.Data(), nullptr);
    char byte;
    EXPECT_TRUE(file.Read(0, 0, &byte));
    EXPECT_FALSE(file.Read(0, 1, &byte));
    EXPECT_TRUE(file.Close());
  }
}

TEST(MappedFile, ReadWriteChangesReachTheFile) {
  TempFolder folder;
  for (MappedFile::Strategy strategy : kStrategies) {
    SCOPED_TRACE(strategy);
    const std::string path = folder.Put("header.bin", "abcdef");
    MappedFile file;
    ASSERT_TRUE(file.Open(path, MappedFile::ReadWrite, strategy));
    ASSERT_NE(file.MutableData(), nullptr);
    std::memcpy(file.MutableData() + 2, "XY", 2);
    // Flush must push the change to disk while the file stays open, under copying strategies as
    // well as mapping ones.
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(TempFolder::Contents(path), "abXYef");
    // A change made after Flush must still reach the file through Close.
    file.MutableData()[5] = 'Z';
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(TempFolder::Contents(path), "abXYeZ");
  }
}

TEST(MappedFile, RefusesWhatItCannotOpen) {
  TempFolder folder;
  // A FIFO is no regular file, so Open must refuse it rather than block or map it.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const std::string missing = folder / "missing";
  for (const std::string& path : {missing, folder.Path(), folder / "fifo"}) {
    MappedFile file;
    EXPECT_FALSE(file.Open(path));
    EXPECT_FALSE(file.IsOpen());
    // The error text includes the path, so a caller can report which file failed.
    EXPECT_NE(file.Error().find(path), std::string::npos) << file.Error();
  }
}

TEST(MappedFile, MovesKeepTheView) {
  TempFolder folder;
  const std::string path = folder.Put("data", "payload");
  MappedFile first;
  ASSERT_TRUE(first.Open(path));
  // The moved-from object reports closed, and the new owner reads the same view.
  MappedFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.Data()), second.Size()), "payload");
}
