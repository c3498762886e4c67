/*
 * Tests the trace log. TrimLogFile sets the log path, an erase flag, an echo flag with its prefix
 * and a line limit, and cuts an existing file to its last lines; TraceToLogFile formats a message
 * and appends it as UTF-8. The log state is process-wide, so each test first calls TrimLogFile. A
 * log that cannot be opened for writing switches tracing off, unless echo is on.
 */
#include "TraceLog.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Each test gets a fresh temporary folder; m_dir and m_log are initialised after m_temp because
// members initialise in declaration order.
class TraceLogTest : public ::testing::Test {
 protected:
  std::string Text() const { return TempFolder::Contents(m_log); }
  void WriteLines(int count, bool lastNewline = true) const {
    std::ofstream out(m_log, std::ios::binary);
    for (int i = 1; i <= count; ++i) out << "line " << i << ((i < count || lastNewline) ? "\n" : "");
  }
  std::wstring Path() const { return m_log.wstring(); }

  TempFolder m_temp;
  std::filesystem::path m_dir{m_temp.Path()};
  std::filesystem::path m_log{m_dir / "QVTDV.log"};
};

TEST_F(TraceLogTest, TrimKeepsTheLastLines) {
  WriteLines(5003);
  // The arguments are the path, erase, echo, echo prefix and the number of lines kept.
  TrimLogFile(Path().c_str(), false, false, nullptr, 5000);
  const std::string text = Text();
  EXPECT_EQ(text.rfind("line 4\n", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5000);
  EXPECT_TRUE(text.ends_with("line 5003\n"));
  EXPECT_TRUE(IsTraceLogEnabled());
  EXPECT_FALSE(std::filesystem::exists(m_dir / "QVTDV.log.tmp"));

  WriteLines(4999);
  // A file with fewer lines than the limit is left whole.
  TrimLogFile(Path().c_str(), false, false, nullptr, 5000);
  const std::string whole = Text();
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 4999);

  WriteLines(7, false);  // the last line without its newline stays so
  TrimLogFile(Path().c_str(), false, false, nullptr, 2);
  EXPECT_EQ(Text(), "line 6\nline 7");
}

TEST_F(TraceLogTest, MessagesAreWrittenExactlyAsFormatted) {
  TrimLogFile(Path().c_str(), false, false, nullptr, 5000);
  TraceToLogFile(L"Scanner %s running...\n", L"Tavrel");
  // Text given as an argument is not formatted again, so its % signs reach the file as written.
  TraceToLogFile(L"%s\n", L"100% done, %d %s");
  TraceToLogFile(L"50%% at %6.3lf\n", 1.5);
  TraceToLogFile(L"caf\u00e9\n");
  // A null format writes nothing.
  TraceToLogFile(static_cast<const wchar_t*>(nullptr));
  EXPECT_EQ(Text(), "Scanner Tavrel running...\n100% done, %d %s\n50% at  1.500\ncaf\xc3\xa9\n");
  // A long message is cut at 9999 characters.
  TrimLogFile(Path().c_str(), true, false, nullptr, 5000);
  TraceToLogFile(L"%s", std::wstring(20000, L'x'));
  EXPECT_EQ(Text().size(), 9999u);
}

TEST_F(TraceLogTest, EchoPrintsPrefixAndTextOnStandardOutput) {
  TrimLogFile(Path().c_str(), false, true, L"[QVTDV] ", 5000);
  ::testing::internal::CaptureStdout();
  TraceToLogFile(L"connection closed %d\n", 10000);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[QVTDV] connection closed 10000\n");
  // The prefix goes to standard output only; the file gets the bare text.
  EXPECT_EQ(Text(), "connection closed 10000\n");
  // Echo without a prefix prints the text alone.
  TrimLogFile(Path().c_str(), false, true, nullptr, 5000);
  ::testing::internal::CaptureStdout();
  TraceToLogFile(L"x\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "x\n");
}

TEST_F(TraceLogTest, EraseDeletesTheFile) {
  WriteLines(3);
  TrimLogFile(Path().c_str(), true, false, nullptr, 5000);
  EXPECT_FALSE(std::filesystem::exists(m_log));
  EXPECT_TRUE(IsTraceLogEnabled());
  // Erasing keeps the path recorded even though the file is gone.
  EXPECT_EQ(TraceLogPath(), Path());
  TraceToLogFile(L"first\n");
  EXPECT_EQ(Text(), "first\n");
}

TEST_F(TraceLogTest, AnUnopenableLogSwitchesTheLogOffWithoutEcho) {
  const std::wstring missing = (m_dir / "no-folder" / "QVTDV.log").wstring();
  TrimLogFile(missing.c_str(), false, false, nullptr, 5000);  // nothing to trim: stays enabled
  EXPECT_TRUE(IsTraceLogEnabled());
  TraceToLogFile(L"lost\n");
  // The failed write switches the log off.
  EXPECT_FALSE(IsTraceLogEnabled());
  std::filesystem::create_directory(m_dir / "no-folder");
  // Creating the folder later does not switch it back on: the log stays off until the next
  // TrimLogFile.
  TraceToLogFile(L"still off\n");
  EXPECT_FALSE(std::filesystem::exists(missing));

  // With echo the text still reaches standard output and the log stays on.
  TrimLogFile((m_dir / "gone" / "x.log").wstring().c_str(), false, true, L"> ", 5000);
  ::testing::internal::CaptureStdout();
  TraceToLogFile(L"echoed\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "> echoed\n");
  EXPECT_TRUE(IsTraceLogEnabled());
}

TEST_F(TraceLogTest, ATrimThatCannotCopyDisablesTheLog) {
  // A readable file of many lines in a folder where no file can be created.
  TrimLogFile(L"/proc/self/maps", false, false, nullptr, 1);
  EXPECT_FALSE(IsTraceLogEnabled());
  // A null or empty path changes nothing.
  TrimLogFile(nullptr, false, false, nullptr, 5);
  TrimLogFile(L"", false, false, nullptr, 5);
  EXPECT_FALSE(IsTraceLogEnabled());
  // Null and empty paths leave the recorded path from the previous call.
  EXPECT_EQ(TraceLogPath(), L"/proc/self/maps");
  // A log that cannot be read is left alone and the log stays on.
  TrimLogFile((m_log / "inner.log").wstring().c_str(), false, false, nullptr, 5);
  // This unreadable path still switches back on the log that the failed trim turned off.
  EXPECT_TRUE(IsTraceLogEnabled());
}

}  // namespace
