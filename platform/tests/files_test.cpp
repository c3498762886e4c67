/*
 * Tests the file helpers: path joining and splitting that accept slash and backslash as
 * separators, case-insensitive resolution of a relative name inside a folder, existence checks,
 * size-bounded whole-file reads, and atomic replacement. AtomicFileWriter is opened on a target
 * and filled with Write, Extend and WriteAt, and the target changes only on Commit. Destruction,
 * Abort or any failed step leaves the old file in place. EntryCount then shows that no temporary
 * file was left. Special files, folders, symbolic links and a file-size limit drive the failure
 * paths.
 */
#include "Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

using namespace platform;

TEST(Files, JoinPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // A trailing separator of either kind is not doubled, and an empty side yields the other. A
  // leading slash in the name does not make it absolute, so it stays under the folder.
  const Case cases[] = {
      {"dir", "file", "dir/file"},    {"dir/", "file", "dir/file"},  {"dir\\", "file", "dir\\file"},
      {"", "file", "file"},           {"dir", "", "dir"},            {"dir", "/etc/passwd", "dir/etc/passwd"},
      {"/", "x", "/x"},               {"a", "b/c", "a/b/c"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(Files, SplitPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  // The extension starts at the last dot of the final component only, so "dir.d/file" has none and
  // ".ini" is all extension. A drive prefix such as "C:" counts as the directory.
  const Case cases[] = {
      {"C:\\Hard\\Ware\\scan.taz", "C:\\Hard\\Ware\\", "scan", ".taz"},
      {"/home/u/REGLAGE.INI", "/home/u/", "REGLAGE", ".INI"},
      {"mixed/dir\\file.txt", "mixed/dir\\", "file", ".txt"},
      {"archive.tar.gz", "", "archive.tar", ".gz"},
      {"noextension", "", "noextension", ""},
      {".ini", "", "", ".ini"},
      {"dir.d/file", "dir.d/", "file", ""},
      {"C:file.cal", "C:", "file", ".cal"},
      {"C:", "C:", "", ""},
      {"folder/", "folder/", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
  EXPECT_EQ(FileName("C:\\a\\b.cal"), "b.cal");
  EXPECT_EQ(DirectoryOf("C:\\a\\b.cal"), "C:\\a\\");
  EXPECT_EQ(DirectoryOf("b.cal"), "");
}

TEST(Files, ResolveNoCase) {
  TempFolder folder;
  ASSERT_TRUE(MakeDirectories(folder / "Calibration"));
  folder.Put("Calibration/REGLAGE.INI", "x");
  folder.Put("Dup.txt", "1");
  folder.Put("DUP.txt", "2");
  folder.Put("exact.txt", "3");
  folder.Put("Exact.TXT", "4");

  struct Case {
    const char* name;
    const char* resolved;  // nullptr: not found
  };
  // Components match without case and either separator works, and empty or "." components are
  // skipped. "..", absolute names and empty names are refused. An exact spelling wins over other
  // case-insensitive matches, but several matches with no exact one fail.
  const Case cases[] = {
      {"Calibration/REGLAGE.INI", "Calibration/REGLAGE.INI"},
      {"calibration\\reglage.ini", "Calibration/REGLAGE.INI"},
      {"CALIBRATION//./Reglage.Ini", "Calibration/REGLAGE.INI"},
      {"exact.txt", "exact.txt"},       // the exact name wins over a second match
      {"EXACT.txt", nullptr},           // two matches, neither exact
      {"dup.txt", nullptr},
      {"Dup.txt", "Dup.txt"},
      {"missing.ini", nullptr},
      {"Calibration/missing.ini", nullptr},
      {"../etc/passwd", nullptr},
      {"Calibration/../Dup.txt", nullptr},
      {"/etc/passwd", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the real path under the folder, or no value when the name is refused, missing or
    // ambiguous.
    const auto resolved = ResolveNoCase(folder.Path(), c.name);
    if (c.resolved == nullptr) {
      EXPECT_FALSE(resolved.has_value());
    } else {
      ASSERT_TRUE(resolved.has_value());
      EXPECT_EQ(*resolved, folder / c.resolved);
    }
  }
}

TEST(Files, ExistenceAndFolders) {
  TempFolder folder;
  const std::string file = folder.Put("file", "x");
  EXPECT_TRUE(FileExists(file));
  // FileExists is true only for files, so a folder does not count.
  EXPECT_FALSE(FileExists(folder.Path()));
  EXPECT_FALSE(FileExists(folder / "missing"));
  EXPECT_TRUE(DirectoryExists(folder.Path()));
  EXPECT_FALSE(DirectoryExists(file));

  EXPECT_TRUE(MakeDirectories(folder / "a/b/c"));
  EXPECT_TRUE(DirectoryExists(folder / "a/b/c"));
  EXPECT_TRUE(MakeDirectories(folder / "a/b"));  // already there
  std::string error;
  // Creation fails where a component of the path is a file, and the optional error string reports
  // why.
  EXPECT_FALSE(MakeDirectories(folder / "file/sub", &error));
  EXPECT_FALSE(error.empty());
}

TEST(Files, ReadWholeFile) {
  TempFolder folder;
  const std::string path = folder.Put("data", std::string("a\0b", 3));
  // The buffer starts non-empty to show that a successful read replaces its contents.
  std::vector<std::uint8_t> bytes{9};
  // The third argument is the largest size accepted, so this 3-byte file fits a limit of 3 but not
  // of 2.
  ASSERT_TRUE(ReadWholeFile(path, bytes, 3));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 0, 'b'}));

  std::string error;
  const std::vector<std::uint8_t> before = bytes;
  EXPECT_FALSE(ReadWholeFile(path, bytes, 2, &error));
  EXPECT_NE(error.find("larger"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(folder / "missing", bytes, 100));
  EXPECT_FALSE(ReadWholeFile(folder.Path(), bytes, 100));
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(folder / "fifo", bytes, 100));  // refused, does not wait for a writer
  // Every failed read above left the output as it was.
  EXPECT_EQ(bytes, before);

  // Files that report size 0 are read to their end.
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", bytes, 1 << 20));
  EXPECT_FALSE(bytes.empty());
}

TEST(Files, AtomicReplacementKeepsModeAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = folder.Put("settings.ini", "old");
  // A mode other than the default shows that the replacement keeps the old file's permissions.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new contents")));
  EXPECT_EQ(TempFolder::Contents(path), "new contents");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Only settings.ini remains, so no temporary used for the replacement is left behind.
  EXPECT_EQ(folder.EntryCount(), 1u);

  // Writing empty contents still creates the file.
  ASSERT_TRUE(WriteFileAtomically(folder / "fresh", std::string_view("")));
  EXPECT_TRUE(FileExists(folder / "fresh"));
  EXPECT_EQ(TempFolder::Contents(folder / "fresh"), "");

  // On this system a backslash is part of a file name.
  ASSERT_TRUE(WriteFileAtomically(folder / "odd\\name", std::string_view("x")));
  EXPECT_EQ(TempFolder::Contents(folder / "odd\\name"), "x");
  // The folder holds settings.ini, fresh and the backslash name.
  EXPECT_EQ(folder.EntryCount(), 3u);
}

TEST(Files, AtomicWriteThroughSymbolicLink) {
  TempFolder folder;
  const std::string real = folder.Put("real.ini", "old");
  ASSERT_EQ(::symlink(real.c_str(), (folder / "link.ini").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(folder / "link.ini", std::string_view("new")));
  struct stat st;
  // lstat looks at the link itself: it must still be a link, while the new contents reach the file
  // it points to.
  ASSERT_EQ(::lstat((folder / "link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(TempFolder::Contents(real), "new");
}

// A device or a pipe named as the target (directly or through a link) is
// refused before anything is written, and stays what it was.
TEST(Files, WriterRefusesTargetsThatAreNotRegularFiles) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink((folder / "pipe").c_str(), (folder / "pipe-link").c_str()), 0);
  // A null device of the test's own, so that a fault cannot replace the system's.
  const bool device = ::mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  const struct {
    const char* name;
    mode_t type;
  } cases[] = {{"pipe", S_IFIFO}, {"pipe-link", S_IFIFO}, {"null", S_IFCHR}};
  // Each case names a special file directly or through a link. The writer must refuse it with a
  // message and leave it untouched.
  for (const auto& c : cases) {
    if (c.type == S_IFCHR && !device) continue;  // no right to make a device here
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder / c.name, std::string_view("data"), &error)) << c.name;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    struct stat st;
    ASSERT_EQ(::stat((folder / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
  }
  EXPECT_EQ(folder.EntryCount(), device ? 3u : 2u) << "no temporary is left";
}

TEST(Files, FailedReplacementLeavesTheTargetIntact) {
  TempFolder folder;
  // The target is a folder with content.
  ASSERT_TRUE(MakeDirectories(folder / "target/inner"));
  std::string error;
  // A folder cannot be replaced by a file, and its content survives.
  EXPECT_FALSE(WriteFileAtomically(folder / "target", std::string_view("data"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(DirectoryExists(folder / "target/inner"));
  // Only the target folder remains, so no temporary was left.
  EXPECT_EQ(folder.EntryCount(), 1u);

  // A missing parent folder makes the write fail without creating any folders.
  EXPECT_FALSE(WriteFileAtomically(folder / "no/such/folder/file", std::string_view("data"), &error));
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(Files, WriterAbortedBeforeCommitChangesNothing) {
  TempFolder folder;
  const std::string path = folder.Put("scan.taz", "good file");
  {
    AtomicFileWriter writer;
    // After Open and Write the target still holds its old contents, because nothing reaches it
    // before Commit.
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("half", 4));
  }  // destroyed without Commit
  EXPECT_EQ(TempFolder::Contents(path), "good file");
  EXPECT_EQ(folder.EntryCount(), 1u);

  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("xxxx", 4));
  writer.Abort();
  // After Abort there is nothing to commit, so Commit returns false.
  EXPECT_FALSE(writer.Commit());
  EXPECT_EQ(TempFolder::Contents(path), "good file");
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(Files, ScratchFilesAreReplacedWholeWithoutWaitingForTheDisk) {
  TempFolder folder;
  const std::string path = folder.Put("sphere_cal.zeb", "old");
  AtomicFileWriter writer;
  // Without flushing to disk the replacement is still whole: the target keeps its old contents
  // until Commit.
  writer.SetFlushToDisk(false);
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("half", 4));
  EXPECT_EQ(TempFolder::Contents(path), "old");
  ASSERT_TRUE(writer.Write(" and half", 9));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(TempFolder::Contents(path), "half and half");
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(Files, WriterStreamsLargeFilesAndPatchesHeaders) {
  TempFolder folder;
  const std::string path = folder / "large.bin";
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("HEAD", 4));
  std::string expected = "DONE";
  // More than 500000 bytes are written before WriteAt patches the first four, so the patch reaches
  // bytes written long before it.
  for (int i = 0; i < 300; ++i) {
    const std::string piece(1000 + i, static_cast<char>('a' + i % 26));
    ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
    expected += piece;
  }
  const std::string big(200000, 'Z');
  ASSERT_TRUE(writer.Write(big.data(), big.size()));
  expected += big;
  // WriteAt overwrites earlier bytes without changing the size, turning HEAD into DONE.
  ASSERT_TRUE(writer.WriteAt(0, "DONE", 4));
  EXPECT_FALSE(writer.WriteAt(writer.Size() - 2, "1234", 4));  // past the end: refused
  EXPECT_FALSE(writer.Commit());                              // and the file is no longer trusted
  // The failed commit creates no target, since none existed before.
  EXPECT_FALSE(FileExists(path));

  // The same writer can be opened again after a failure.
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write(expected.data(), expected.size()));
  // A patch ending exactly at the end of the file is accepted.
  ASSERT_TRUE(writer.WriteAt(expected.size() - 4, "TAIL", 4));
  ASSERT_TRUE(writer.Commit());
  expected.replace(expected.size() - 4, 4, "TAIL");
  EXPECT_EQ(TempFolder::Contents(path), expected);
  EXPECT_EQ(folder.EntryCount(), 1u);
}

// Room filled in place lands between the bytes written around it, also
// when the room is larger than the writer's buffer or fills it exactly.
TEST(Files, RoomFilledInPlaceKeepsItsPlace) {
  TempFolder folder;
  const std::string path = folder / "blocks.bin";
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  std::string expected;
  std::size_t k = 0;
  // The sizes around 65536 give room that fills, crosses or exceeds the writer's buffer, and 0
  // gives empty room. Because k is incremented before the test, the first size goes through
  // Extend, the next through Write, and so on alternately.
  for (std::size_t size : {std::size_t{10}, std::size_t{65536 - 10}, std::size_t{300000}, std::size_t{0},
                           std::size_t{7}, std::size_t{65536}, std::size_t{70000}, std::size_t{3}}) {
    const char fill = static_cast<char>('a' + k++);
    if (k % 2 == 0) {
      const std::string piece(size, fill);
      ASSERT_TRUE(writer.Write(piece.data(), piece.size()));
    } else {
      // Extend returns writable memory for size bytes at the current end, which memset fills
      // before the next call.
      std::uint8_t* room = writer.Extend(size);
      ASSERT_NE(room, nullptr);
      std::memset(room, fill, size);
    }
    expected.append(size, fill);
    // Size counts room from Extend as well as bytes from Write.
    EXPECT_EQ(writer.Size(), expected.size());
  }
  // The patch at offset 3 falls inside the first 10-byte room, which has long since been followed
  // by other blocks.
  ASSERT_TRUE(writer.WriteAt(3, "PATCH", 5));
  expected.replace(3, 5, "PATCH");
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(TempFolder::Contents(path), expected);
  // A closed writer, or one that failed, gives no room.
  EXPECT_EQ(writer.Extend(1), nullptr);
  ASSERT_TRUE(writer.Open(path));
  EXPECT_FALSE(writer.WriteAt(0, "x", 1));  // outside the file: the writer fails
  EXPECT_EQ(writer.Extend(1), nullptr);
  writer.Abort();
  // Abort after the failure leaves the committed file as it was.
  EXPECT_EQ(TempFolder::Contents(path), expected);
}

// A write that fails half way (the file-size limit stands in for a full
// disk) must not replace the good file.
TEST(Files, WriteFailureHalfWayKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder.Put("machine.par", "good file");
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of ending the
  // process.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // The 100000-byte limit is below the 300000 bytes to be written, so the write fails partway
  // through.
  small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(300000, 'x');
  std::string error;
  // The result is kept and checked only after the limit and the signal handler are restored, so a
  // failure here cannot leave them changed.
  const bool written = WriteFileAtomically(path, big, &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(TempFolder::Contents(path), "good file");
  EXPECT_EQ(folder.EntryCount(), 1u);
}
