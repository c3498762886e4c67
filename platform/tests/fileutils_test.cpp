/*
 * Tests the file helpers: whether a file exists, whether edit text stays within a set of
 * characters, the number check that shows a translated message box on bad input, and reading a
 * version marker from the running program or any file. The fixture writes bytes into a TempFolder
 * and turns its UTF-8 paths into wide strings, because the functions under test take wide paths.
 * The marker is placed in this binary at file scope, so the version test can find it both without
 * a path and through /proc/self/exe.
 */
#include "FileUtils.h"

#include "MessageBox.h"
#include "StringTable.h"
#include "TempFolder.h"
#include "Text.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>


// Places the version marker in this test binary, so GetFileVersionString finds it with no path and
// through /proc/self/exe alike.
XELTO_DEFINE_FILE_VERSION("1, 2, 3, 4");

using namespace platform;

namespace {

class FileUtilsTest : public ::testing::Test {
 protected:
  // Returns the path of the file just written, so a test can write a file and pass its path in one
  // expression.
  std::wstring WriteBytes(const std::string& name, const std::string& bytes) const {
    return Utf8ToWide(m_temp.Put(name, bytes));
  }
  // Names a file in the folder without creating it, for the cases where the file is missing.
  std::wstring PathOf(const std::string& name) const { return Utf8ToWide(m_temp / name); }
  TempFolder m_temp;
};

TEST_F(FileUtilsTest, FileExists) {
  EXPECT_TRUE(FileExists(WriteBytes("QV5.cal", "x")));
  EXPECT_TRUE(FileExists(WriteBytes("caf\xc3\xa9.cal", "")));
  EXPECT_FALSE(FileExists(PathOf("missing.cal")));
  // An empty path is reported as missing rather than failing in another way.
  EXPECT_FALSE(FileExists(L""));
}

TEST_F(FileUtilsTest, CharsetAndEditChecks) {
  EXPECT_TRUE(IsTextInCharset(L"", L"0123456789"));
  EXPECT_TRUE(IsTextInCharset(L"12.5", L"0123456789."));
  EXPECT_FALSE(IsTextInCharset(L"12,5", L"0123456789."));
  // An empty charset rejects all text, including empty text (next line), while a non-empty charset
  // accepts empty text.
  EXPECT_FALSE(IsTextInCharset(L"1", L""));
  EXPECT_FALSE(IsTextInCharset(L"", L""));
  EXPECT_TRUE(IsEditEmpty(L""));
  // A single blank counts as content, so the edit is not empty.
  EXPECT_FALSE(IsEditEmpty(L" "));
  EXPECT_TRUE(IsEditTextInCharset(L"abc", L"cba"));
  // Empty text fails here even though IsTextInCharset accepts empty text, so an empty field is no
  // number.
  EXPECT_FALSE(IsUnsignedNumberEdit(L""));
  EXPECT_TRUE(IsUnsignedNumberEdit(L"25.4"));
  EXPECT_FALSE(IsUnsignedNumberEdit(L"-25"));
}

TEST_F(FileUtilsTest, CheckNumberEditShowsString670) {
  // The responder records each box instead of showing it; only the two failing inputs below add a
  // record.
  ScriptedMessageBoxResponder responder;
  int owner = 0;
  EXPECT_TRUE(CheckNumberEdit(L"-12.5"));
  // Empty text passes CheckNumberEdit, unlike IsUnsignedNumberEdit.
  EXPECT_TRUE(CheckNumberEdit(L""));
  EXPECT_FALSE(CheckNumberEdit(L"12a", &owner));
  // The German text takes effect only after SetLanguage, and its %s receives the rejected text;
  // English is restored afterwards so later tests see English strings.
  RegisterString(LANG_GERMAN, IDS_NOT_A_VALID_NUMBER, L"%s ist keine g\u00fcltige Zahl");
  SetLanguage(LANG_GERMAN);
  EXPECT_FALSE(CheckNumberEdit(L"1e5"));
  SetLanguage(LANG_ENGLISH_US);
  const auto shown = responder.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"12a is not a valid number");
  EXPECT_EQ(shown[0].flags, MB_OK);
  EXPECT_EQ(shown[0].owner, &owner);
  EXPECT_EQ(shown[1].text, L"1e5 ist keine g\u00fcltige Zahl");
}

TEST_F(FileUtilsTest, VersionOfTheProgramAndOfFiles) {
  // This program carries the marker "1, 2, 3, 4"; ", " becomes ".".
  EXPECT_EQ(GetFileVersionString(), L"1.2.3.4");
  EXPECT_EQ(GetFileVersionString(L"/proc/self/exe"), L"1.2.3.4");
  // 5000 bytes with no marker give an empty version.
  EXPECT_EQ(GetFileVersionString(WriteBytes("plain.bin", std::string(5000, 'a'))), L"");
  EXPECT_EQ(GetFileVersionString(PathOf("missing")), L"");

  // Cases are built from the same prefix the macro uses, so they match whatever marker text the
  // macro defines.
  const std::string prefix = XELTO_FILE_VERSION_PREFIX;
  struct Case { std::string bytes; std::wstring version; };
  const Case cases[] = {
      {prefix + "2.0.1.7" + std::string(1, '\0'), L"2.0.1.7"},
      // The prefix alone, an unterminated text, control bytes and an overlong
      // text are no marker; a later good one is found.
      {prefix + std::string(1, '\0') + prefix + "9.9" + std::string(1, '\0'), L"9.9"},
      {"junk" + prefix + "1.0", L""},
      {prefix + "1\n0" + std::string(1, '\0'), L""},
      {prefix + std::string(65, '1') + std::string(1, '\0'), L""},
      // A marker that straddles the reads of a large file.
      {std::string((1 << 20) - 10, 'x') + prefix + "3, 1" + std::string(1, '\0'), L"3.1"},
  };
  // Each case gets its own file, named v0, v1 and so on.
  int n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(GetFileVersionString(WriteBytes("v" + std::to_string(n++), c.bytes)), c.version) << n;
}

}  // namespace
