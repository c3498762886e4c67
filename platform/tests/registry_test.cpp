/*
 * Tests a key/value store that keeps each hive as a text file in the Windows registry export
 * format, and finds those files through the XELTO_REGISTRY_DIR, XDG_CONFIG_HOME and HOME
 * variables. The fixture points the directory variable at a fresh temporary folder before each
 * test body and clears it afterwards, so each test starts with no hive files. Its helpers read or
 * plant raw file text, which lets tests check the exact export text and feed hand-written or
 * damaged files back in. The tests cover typed round trips, names that ignore case, key creation
 * and deletion, skipping malformed lines, keeping unread lines across writes, file mode, write
 * failures and two processes writing at once.
 */
#include "Registry.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Shared key path. The C++ escapes turn each doubled backslash into one separator, and the export
// check below expects the path verbatim under the HKEY_CURRENT_USER root.
const std::wstring kConfig = L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config";

class RegistryTest : public ::testing::Test {
 protected:
  // Set before the test body runs so that every Registry built there puts its hive files inside
  // the temporary folder. The overwrite flag 1 replaces any value the shell had.
  void SetUp() override { ::setenv("XELTO_REGISTRY_DIR", m_dir.c_str(), 1); }
  // Only this variable is cleared here, so a test that sets XDG_CONFIG_HOME must unset it itself.
  void TearDown() override { ::unsetenv("XELTO_REGISTRY_DIR"); }
  // Raw hive text, for assertions on the export format byte for byte.
  std::string FileText(const std::string& name) const { return TempFolder::Contents(m_temp / name); }
  // Plants hand-written file content that a Registry then reads.
  void WriteFileText(const std::string& name, const std::string& text) const { m_temp.Put(name, text); }

  // Declared before m_dir on purpose: members are initialised in declaration order, and m_dir is
  // built from this folder's path.
  TempFolder m_temp;
  std::filesystem::path m_dir{m_temp.Path()};
};

// Lookup order: the directory variable names both hive files. Without it, the user hive goes under
// XDG_CONFIG_HOME/xelto and the machine hive stays at a fixed /etc path. Without XDG_CONFIG_HOME,
// the user hive falls back to HOME/.config/xelto.
TEST_F(RegistryTest, HiveFilesFollowTheEnvironment) {
  EXPECT_EQ(Registry(RegistryHive::CurrentUser).FilePath(), m_dir / "user.reg");
  EXPECT_EQ(Registry(RegistryHive::LocalMachine).FilePath(), m_dir / "machine.reg");
  ::unsetenv("XELTO_REGISTRY_DIR");
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(Registry(RegistryHive::CurrentUser).FilePath(), "/tmp/xdg-here/xelto/user.reg");
  EXPECT_EQ(Registry(RegistryHive::LocalMachine).FilePath(), "/etc/xelto/machine.reg");
  ::unsetenv("XDG_CONFIG_HOME");
  // HOME can be unset or empty on a test runner, so the last fallback is checked only when HOME
  // has a value.
  const char* home = std::getenv("HOME");
  if (home && *home) {
    EXPECT_EQ(Registry(RegistryHive::CurrentUser).FilePath(),
              std::filesystem::path(home) / ".config/xelto/user.reg");
  }
}

// Covers escapes, non-ASCII text, the largest dword, an empty binary, the unnamed default value,
// CR LF inside a string and an embedded NUL.
TEST_F(RegistryTest, TypesSurviveARoundTripInTheExportFormat) {
  const Registry user(RegistryHive::CurrentUser);
  const std::wstring tricky = L"C:\\Hardware \"quoted\" caf\u00e9 \u65e5\u672c";
  ASSERT_TRUE(user.WriteString(kConfig, L"HardWarePath", tricky));
  ASSERT_TRUE(user.WriteDword(kConfig, L"Decimation", 10));
  ASSERT_TRUE(user.WriteDword(kConfig, L"glBackGround", 0xFFFFFFFF));
  ASSERT_TRUE(user.WriteBinary(kConfig, L"IsMachine", {0x01}));
  ASSERT_TRUE(user.WriteBinary(kConfig, L"Empty", {}));
  ASSERT_TRUE(user.WriteString(kConfig, L"", L"default"));
  ASSERT_TRUE(user.WriteString(kConfig, L"Lines", L"one\r\ntwo"));
  // The explicit length 4 keeps the NUL and the CR in the string. Built from the literal alone,
  // the string would stop after "a".
  const std::wstring withNul(L"a\0\rb", 4);
  ASSERT_TRUE(user.WriteString(kConfig, L"Nul", withNul));

  EXPECT_EQ(user.ReadString(kConfig, L"HardWarePath"), tricky);
  EXPECT_EQ(user.ReadDword(kConfig, L"Decimation"), 10u);
  EXPECT_EQ(user.ReadDword(kConfig, L"glBackGround"), 0xFFFFFFFFu);
  EXPECT_EQ(user.ReadBinary(kConfig, L"IsMachine"), std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(user.ReadBinary(kConfig, L"Empty"), std::vector<std::uint8_t>{});
  EXPECT_EQ(user.ReadString(kConfig, L""), L"default");
  EXPECT_EQ(user.ReadString(kConfig, L"Lines"), L"one\r\ntwo");
  EXPECT_EQ(user.ReadString(kConfig, L"Nul"), withNul);
  // Read gives the untyped stored value, so its type tag can be checked directly.
  const auto raw = user.Read(kConfig, L"Decimation");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, RegistryType::Dword);

  const std::string text = FileText("user.reg");
  // rfind with start 0 is a starts-with test: the header must be the first line and must end in a
  // bare LF.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u) << text;
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config]\n"),
            std::string::npos);
  // Backslashes and quotes are escaped with a backslash, and non-ASCII characters appear as their
  // UTF-8 encoding inside the quotes.
  EXPECT_NE(text.find("\"HardWarePath\"=\"C:\\\\Hardware \\\"quoted\\\" caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac\"\n"),
            std::string::npos) << text;
  // A dword is written as eight lower-case hex digits, for example 10 becomes 0000000a.
  EXPECT_NE(text.find("\"Decimation\"=dword:0000000a\n"), std::string::npos);
  EXPECT_NE(text.find("\"IsMachine\"=hex:01\n"), std::string::npos);
  // The empty value name is written as @ rather than as an empty quoted name.
  EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos);
}

// A typed read never converts. The string "3" does not read as dword 3, and a wrong type, a
// missing name and a missing key all give the same empty answer.
TEST_F(RegistryTest, AWrongTypeReadsAsAbsent) {
  const Registry user(RegistryHive::CurrentUser);
  ASSERT_TRUE(user.WriteDword(kConfig, L"Number", 3));
  ASSERT_TRUE(user.WriteString(kConfig, L"Text", L"3"));
  ASSERT_TRUE(user.WriteBinary(kConfig, L"Flag", {1}));
  EXPECT_FALSE(user.ReadString(kConfig, L"Number"));
  EXPECT_FALSE(user.ReadBinary(kConfig, L"Number"));
  EXPECT_FALSE(user.ReadDword(kConfig, L"Text"));
  EXPECT_FALSE(user.ReadDword(kConfig, L"Flag"));
  EXPECT_FALSE(user.ReadString(kConfig, L"Missing"));
  EXPECT_FALSE(user.ReadString(L"Software\\Nowhere", L"Number"));
  // A value overwritten with another type takes the new type.
  ASSERT_TRUE(user.WriteString(kConfig, L"Number", L"x"));
  EXPECT_FALSE(user.ReadDword(kConfig, L"Number"));
  EXPECT_EQ(user.ReadString(kConfig, L"Number"), L"x");
}

// Lookups ignore the case of both the key path and the value name. The spelling of the first write
// is kept, so the second write changes the data but the name still reads "Display bounding box".
TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
  const Registry user(RegistryHive::CurrentUser);
  ASSERT_TRUE(user.WriteString(L"Software\\Xelto Technologies\\Varistane\\Display", L"Display bounding box", L"a"));
  EXPECT_EQ(user.ReadString(L"SOFTWARE\\xelto technologies\\VARISTANE\\display", L"DISPLAY BOUNDING BOX"), L"a");
  ASSERT_TRUE(user.WriteString(L"software\\XELTO TECHNOLOGIES\\varistane\\DISPLAY", L"display BOUNDING box", L"b"));
  const auto values = user.EnumerateValues(L"Software\\Xelto Technologies\\Varistane\\Display");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, L"Display bounding box");
  EXPECT_EQ(values[0].value, RegistryValue::String(L"b"));
  // Enumeration reports the stored spelling, not the spelling of the query.
  EXPECT_EQ(user.EnumerateSubKeys(L"software"), std::vector<std::wstring>{L"Xelto Technologies"});
  // Doubled and trailing separators name the same key.
  EXPECT_EQ(user.ReadString(L"\\Software\\\\Xelto Technologies\\Varistane\\Display\\", L"display bounding box"), L"b");
}

// Writing a value creates every missing key above it, and CreateKey makes a key with no values.
TEST_F(RegistryTest, KeysAreCreatedEnumeratedAndDeleted) {
  const Registry machine(RegistryHive::LocalMachine);
  const std::wstring base = L"SOFTWARE\\Xelto Technologies\\VARISTANE";
  ASSERT_TRUE(machine.WriteString(base + L"\\Config", L"CurrentMachine", L"Arm"));
  ASSERT_TRUE(machine.WriteString(base + L"\\Settings", L"Language", L"FR"));
  ASSERT_TRUE(machine.CreateKey(base + L"\\Empty"));
  EXPECT_TRUE(machine.KeyExists(base));
  EXPECT_TRUE(machine.KeyExists(base + L"\\Empty"));
  // Key names are compared whole, so the prefix "Emp" does not find "Empty".
  EXPECT_FALSE(machine.KeyExists(base + L"\\Emp"));
  // Children come back in creation order, not sorted: Config, Settings, Empty, where a sorted list
  // would put Empty before Settings.
  EXPECT_EQ(machine.EnumerateSubKeys(base), (std::vector<std::wstring>{L"Config", L"Settings", L"Empty"}));
  EXPECT_NE(FileText("machine.reg").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Xelto Technologies\\VARISTANE\\Config]"),
            std::string::npos);

  // The delete ignores case. The repeat returns false because the value is already gone, and the
  // key itself stays.
  EXPECT_TRUE(machine.DeleteValue(base + L"\\config", L"currentmachine"));
  EXPECT_FALSE(machine.DeleteValue(base + L"\\Config", L"CurrentMachine"));
  EXPECT_TRUE(machine.KeyExists(base + L"\\Config"));
  // Deleting a key also removes its subkeys and their values. Deleting it again and deleting the
  // empty root path both return false.
  EXPECT_TRUE(machine.DeleteKey(base));
  EXPECT_FALSE(machine.KeyExists(base));
  EXPECT_FALSE(machine.ReadString(base + L"\\Settings", L"Language"));
  EXPECT_FALSE(machine.DeleteKey(base));
  EXPECT_FALSE(machine.DeleteKey(L""));
  // Nothing to delete in a hive that does not exist, and nothing is created.
  const Registry user(RegistryHive::CurrentUser);
  EXPECT_FALSE(user.DeleteValue(base, L"x"));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "user.reg"));
}

// A file with a byte-order mark and CR LF endings that mixes good lines with every kind of damaged
// or foreign line the parser must pass over.
TEST_F(RegistryTest, MalformedLinesAreSkipped) {
  WriteFileText("user.reg",
                "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                "\"Orphan\"=\"before any key\"\r\n"
                "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                "\"Good\"=\"yes\"\r\n"
                "\"Unterminated\"=\"no\r\n"
                "\"Trailing\"=\"x\" junk\r\n"
                "\"BadDword\"=dword:123456789\r\n"
                "\"NotHex\"=dword:zz\r\n"
                "\"BadBytes\"=hex:1,2g\r\n"
                "\"Expand\"=hex(2):41,00,00,00\r\n"
                "NoQuotes=1\r\n"
                "\"NoEquals\" \"x\"\r\n"
                "\"Deleted\"=-\r\n"
                "; a comment\r\n"
                "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                "\"InDeleted\"=\"x\"\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                "\"OtherRoot\"=\"x\"\r\n"
                "[HKEY_CURRENT_USERS\\Software\\Lookalike]\r\n"
                "\"Lookalike\"=\"x\"\r\n"
                "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                "\"Hex\"=hex:01,02,\\\r\n"
                "  03\r\n"
                "\"Short\"=dword:a\r\n"
                "\"\"=\"empty name\"\r\n"
                "\"\\\\x\"=\"escaped name\"\r\n"
                "[unclosed\r\n"
                "\"AfterBad\"=\"x\"\r\n"
                "\"Good\"=\"later wins\"\r\n");
  const Registry user(RegistryHive::CurrentUser);
  std::vector<std::wstring> names;
  for (const auto& e : user.EnumerateValues(L"Software\\A")) names.push_back(e.name);
  // Trace of the file: Orphan comes before any key. Unterminated, Trailing, NotHex and BadBytes
  // are malformed, BadDword has nine hex digits, which does not fit 32 bits, and Expand is a type
  // this store does not read. NoQuotes and NoEquals have no proper name, Deleted is a removal
  // marker, and InDeleted, OtherRoot and Lookalike sit under a deletion section, another root and
  // a lookalike root. The repeated A section adds Hex, whose line ends in a backslash and
  // continues with "03", plus Short, the empty name and \x.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Good", L"Hex", L"Short", L"", L"\\x"}));
  // "yes" survives because the later "Good" follows the unclosed section line and so belongs to no
  // key.
  EXPECT_EQ(user.ReadString(L"Software\\A", L"Good"), L"yes");
  EXPECT_EQ(user.ReadBinary(L"Software\\A", L"Hex"), (std::vector<std::uint8_t>{1, 2, 3}));
  // A short dword is accepted: "a" reads as 10.
  EXPECT_EQ(user.ReadDword(L"Software\\A", L"Short"), 10u);
  // Gone, Other and Lookalike do not create keys under this root.
  EXPECT_EQ(user.EnumerateSubKeys(L"Software"), std::vector<std::wstring>{L"A"});
  // Lines after an unreadable section line belong to no key.
  EXPECT_FALSE(user.ReadString(L"Software\\A", L"AfterBad"));

  // A write keeps every readable value.
  ASSERT_TRUE(user.WriteDword(L"Software\\A", L"New", 1));
  EXPECT_EQ(user.ReadString(L"Software\\A", L"Good"), L"yes");
  EXPECT_EQ(user.ReadBinary(L"Software\\A", L"Hex"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(user.ReadString(L"Software\\A", L"\\x"), L"escaped name");
}

// The section of the text that starts at the header line (up to the next
// section line), or "" when there is none.
std::string SectionText(const std::string& text, const std::string& header) {
  // The header is searched together with its newline so that a longer key name that starts with
  // the same text does not match.
  const std::size_t at = text.find(header + "\n");
  if (at == std::string::npos) return {};
  // The search starts after the header and finds the next line that opens a section. The substring
  // keeps the newline before that line, so a section followed by a blank line ends in "\n\n".
  const std::size_t end = text.find("\n[", at + header.size());
  return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// Replacing the file keeps what this store cannot read, in its section: a
// hand-made comment, values of other types, another root's sections.
TEST_F(RegistryTest, LinesThisStoreDoesNotReadSurviveAWrite) {
  // Holds lines the store does not read: a comment before any section and one inside A, an
  // expand-string value split across two lines, another root's section, a deletion marker, and a
  // trailing continuation with nothing after it.
  WriteFileText("user.reg",
                "Windows Registry Editor Version 5.00\r\n"
                "; exported by hand\r\n"
                "[HKEY_CURRENT_USER\\Software\\A]\r\n"
                "\"Good\"=\"yes\"\r\n"
                "; a comment in A\r\n"
                "\"Expand\"=hex(2):41,00,\\\r\n"
                "  00,00\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
                "\"OtherRoot\"=\"x\"\r\n"
                "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                "[HKEY_CURRENT_USER\\Software\\B]\r\n"
                "\"Tail\"=hex(b):01,\\\r\n");
  const Registry user(RegistryHive::CurrentUser);
  ASSERT_TRUE(user.WriteDword(L"Software\\A", L"New", 1));
  ASSERT_TRUE(user.WriteDword(L"Software\\B", L"New", 2));
  const std::string text = FileText("user.reg");
  // The comment must sit directly after the header line, at an offset equal to the header's length
  // with a single LF, because CR LF endings are rewritten as LF.
  EXPECT_EQ(text.find("; exported by hand\n"), std::string("Windows Registry Editor Version 5.00\n").size()) << text;
  const std::string a = SectionText(text, "[HKEY_CURRENT_USER\\Software\\A]");
  EXPECT_NE(a.find("\"Good\"=\"yes\"\n"), std::string::npos) << text;
  EXPECT_NE(a.find("; a comment in A\n"), std::string::npos) << text;
  // The split value comes back joined onto one line.
  EXPECT_NE(a.find("\"Expand\"=hex(2):41,00,00,00\n"), std::string::npos) << text;
  // Exact equality: the other root's section is copied verbatim and followed by a blank line.
  EXPECT_EQ(SectionText(text, "[HKEY_LOCAL_MACHINE\\Software\\Other]"),
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"OtherRoot\"=\"x\"\n\n") << text;
  EXPECT_NE(text.find("[-HKEY_CURRENT_USER\\Software\\Gone]\n"), std::string::npos) << text;
  const std::string b = SectionText(text, "[HKEY_CURRENT_USER\\Software\\B]");
  // The dangling continuation is kept with its trailing backslash dropped.
  EXPECT_NE(b.find("\"Tail\"=hex(b):01,\n"), std::string::npos) << text;

  // What was kept reads as before, and a further write changes nothing else.
  EXPECT_EQ(user.ReadString(L"Software\\A", L"Good"), L"yes");
  EXPECT_EQ(user.ReadDword(L"Software\\B", L"New"), 2u);
  // A value under the machine root is not visible through the user hive, even though its section
  // sits in the user file.
  EXPECT_FALSE(user.ReadString(L"Software\\Other", L"OtherRoot"));
  // B exists because the write created it. The deleted Gone key is not listed.
  EXPECT_EQ(user.EnumerateSubKeys(L"Software"), (std::vector<std::wstring>{L"A", L"B"}));
  // Writing the same values again, and deleting and re-adding B\New, must leave the file byte for
  // byte as before, so the output is stable.
  ASSERT_TRUE(user.WriteDword(L"Software\\A", L"New", 1));
  ASSERT_TRUE(user.DeleteValue(L"Software\\B", L"New"));
  ASSERT_TRUE(user.WriteDword(L"Software\\B", L"New", 2));
  EXPECT_EQ(FileText("user.reg"), text);
}

TEST_F(RegistryTest, GarbageFilesReadAsEmpty) {
  // The cases are an empty file, bytes that are not text, lone brackets and quotes, values with no
  // data, a thousand backslashes that form a continuation chain, and an escape cut off at the end
  // of the file.
  const std::string garbage[] = {"", "\xff\xfe\x00", "[", "[]", "\"", "\"a\"=", "@", "@=hex:",
                                 std::string(1000, '\\'), "[HKEY_CURRENT_USER\n\"a\"=\"\\"};
  const Registry user(RegistryHive::CurrentUser);
  for (const std::string& g : garbage) {
    WriteFileText("user.reg", g);
    // The empty key path is the hive's root. Every case must read as no values and no subkeys
    // rather than fail.
    EXPECT_FALSE(user.ReadString(L"", L"a")) << g;
    EXPECT_TRUE(user.EnumerateSubKeys(L"").empty()) << g;
  }
}

// A CR or LF in a value name or key path is refused before the disk is touched, so no hive file
// appears.
TEST_F(RegistryTest, NamesWithLineBreaksAreRefused) {
  const Registry user(RegistryHive::CurrentUser);
  EXPECT_FALSE(user.WriteString(L"Software\\A", L"bad\nname", L"x"));
  EXPECT_FALSE(user.WriteString(L"Software\\A\r\nB", L"name", L"x"));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "user.reg"));
}

TEST_F(RegistryTest, AWriteReplacesTheFileAndKeepsItsMode) {
  const Registry user(RegistryHive::CurrentUser);
  ASSERT_TRUE(user.WriteDword(L"Software\\A", L"X", 1));
  // The mode is changed only after the first write, so the second write must carry 0640 over to
  // the file that replaces it.
  std::filesystem::permissions(m_dir / "user.reg", std::filesystem::perms(0640));
  ASSERT_TRUE(user.WriteDword(L"Software\\A", L"Y", 2));
  EXPECT_EQ(std::filesystem::status(m_dir / "user.reg").permissions(), std::filesystem::perms(0640));
  // The folder holds only the hive.
  EXPECT_EQ(m_temp.EntryCount(), 1u);  // no temporary file is left beside the hive
}

TEST_F(RegistryTest, AHiveThatCannotBeWrittenAnswersFalse) {
  // The directory variable is pointed at a regular file, so the hive path lies under something
  // that is not a folder.
  WriteFileText("not-a-folder", "x");
  ::setenv("XELTO_REGISTRY_DIR", (m_dir / "not-a-folder").c_str(), 1);
  const Registry user(RegistryHive::CurrentUser);
  EXPECT_FALSE(user.WriteDword(L"Software\\A", L"X", 2));
  EXPECT_FALSE(user.ReadDword(L"Software\\A", L"X"));
  // A hive path that is a folder is no file to replace.
  std::filesystem::create_directory(m_dir / "folder");
  // The second constructor argument gives the hive file directly. Here it names an existing
  // folder, so the write fails and the folder is left in place.
  const Registry folder(RegistryHive::CurrentUser, m_dir / "folder");
  EXPECT_FALSE(folder.WriteDword(L"Software\\A", L"X", 2));
  EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder"));
}

// Parent and child each write 40 distinct names to the same key at the same time. Each write must
// merge with the file as the other process left it, or some of the 80 names go missing.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoValue) {
  constexpr int kWrites = 40;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // fork returns 0 in the child, so the two processes use different name prefixes.
  const wchar_t* who = child == 0 ? L"child" : L"parent";
  const Registry user(RegistryHive::CurrentUser);
  bool ok = true;
  for (int i = 0; i < kWrites; ++i)
    ok = user.WriteDword(L"Software\\Race", std::wstring(who) + std::to_wstring(i), static_cast<std::uint32_t>(i)) && ok;
  // _exit ends the child without running atexit handlers or the test framework's shutdown in the
  // copied process. Its status tells the parent whether every write succeeded.
  if (child == 0) ::_exit(ok ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(ok);
  for (const wchar_t* name : {L"child", L"parent"})
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(user.ReadDword(L"Software\\Race", std::wstring(name) + std::to_wstring(i)),
                static_cast<std::uint32_t>(i))
          << name << i;
  // Exactly 2 × 40 = 80 values, so no name is lost or duplicated.
  EXPECT_EQ(user.EnumerateValues(L"Software\\Race").size(), 2u * kWrites);
}

// An explicit file path is used as given, but its sections still carry the hive's root name, and
// the default machine.reg is never created.
TEST_F(RegistryTest, AnExplicitFileUsesTheHivesRoot) {
  const Registry explicitFile(RegistryHive::LocalMachine, m_dir / "other.reg");
  ASSERT_TRUE(explicitFile.WriteString(L"SOFTWARE\\X", L"A", L"1"));
  EXPECT_NE(FileText("other.reg").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\X]"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m_dir / "machine.reg"));
}

}  // namespace
