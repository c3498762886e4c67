/*
 * Tests PrivateTempFolder. It makes a folder named after a prefix under TMPDIR, or under /tmp when
 * TMPDIR is empty, open only to its owner, and removes it with all its contents when the object
 * goes. ScopedTmpDir points TMPDIR at a fresh TempFolder for one test, so the test can count what
 * was left behind. A folder that cannot be made leaves an invalid object with an empty path. A
 * move hands the folder over without removing it, while assigning over a valid object removes its
 * old folder.
 */
#include "PrivateTempFolder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

using platform::PrivateTempFolder;
namespace fs = std::filesystem;

namespace {

// Sets TMPDIR for one test and puts the old value back.
class ScopedTmpDir {
 public:
  // m_old stays empty when TMPDIR was unset, so the destructor unsets it rather than setting an
  // empty value.
  explicit ScopedTmpDir(const std::string& value) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (m_old)
      ::setenv("TMPDIR", m_old->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> m_old;
};

TEST(PrivateTempFolderTest, APrivateFolderUnderTmpDirGoesWithItsFiles) {
  TempFolder base;
  ScopedTmpDir tmp(base.Path());
  std::string path;
  {
    PrivateTempFolder folder("unit-test");
    ASSERT_TRUE(folder.IsValid());
    path = folder.Path();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(base.Path()));
    // rfind with position 0 returns 0 only when the name starts with "unit-test-".
    EXPECT_EQ(fs::path(path).filename().string().rfind("unit-test-", 0), 0u) << path;
    // Masking with perms::all keeps just the permission bits; owner_all means mode 0700.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(folder.File("a.txt"), path + "/a.txt");
    fs::create_directories(folder.File("sub/deeper"));
    std::ofstream(folder.File("sub/deeper/b.bin")) << "x";
  }
  EXPECT_FALSE(fs::exists(path));
  // No entry left in base shows that both the nested folders and the file were removed.
  EXPECT_EQ(base.EntryCount(), 0u);
}

TEST(PrivateTempFolderTest, AnEmptyTmpDirMeansTmp) {
  ScopedTmpDir tmp("");
  PrivateTempFolder folder("unit-test");
  ASSERT_TRUE(folder.IsValid());
  EXPECT_EQ(fs::path(folder.Path()).parent_path(), fs::path("/tmp"));
}

TEST(PrivateTempFolderTest, AFolderThatCannotBeMadeIsNotValid) {
  TempFolder base;
  // base / "missing" names a folder that does not exist, so making a folder inside it fails.
  ScopedTmpDir tmp(base / "missing");
  PrivateTempFolder folder("unit-test");
  EXPECT_FALSE(folder.IsValid());
  EXPECT_EQ(folder.Path(), "");
  EXPECT_FALSE(PrivateTempFolder().IsValid());
}

TEST(PrivateTempFolderTest, AMoveHandsTheFolderOverAndAnAssignmentRemovesTheOldOne) {
  TempFolder base;
  ScopedTmpDir tmp(base.Path());
  std::string firstPath;
  PrivateTempFolder owner;
  {
    PrivateTempFolder first("first");
    firstPath = first.Path();
    owner = std::move(first);
    EXPECT_FALSE(first.IsValid());
  }
  // first was moved from, so its destructor at the end of the block removed nothing.
  EXPECT_TRUE(fs::is_directory(firstPath)) << "the moved-from object removes nothing";
  PrivateTempFolder taken(std::move(owner));
  EXPECT_FALSE(owner.IsValid());
  EXPECT_EQ(taken.Path(), firstPath);

  taken = PrivateTempFolder("second");
  ASSERT_TRUE(taken.IsValid());
  EXPECT_NE(taken.Path(), firstPath);
  EXPECT_FALSE(fs::exists(firstPath));
  EXPECT_TRUE(fs::is_directory(taken.Path()));
  // Only the second folder remains in base, because the assignment removed the first.
  EXPECT_EQ(base.EntryCount(), 1u);
}

}  // namespace
