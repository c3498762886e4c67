#include "IniProfile.h"

#include "Files.h"
#include "TempFolder.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

const char kSample[] =
    "; video settings\r\n"
    "Outside=ignored\r\n"
    "[Video]\r\n"
    "  Power = 5  \r\n"
    "TIME=7\r\n"
    "Name = \"  quoted  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"x'\r\n"
    "Lone=\"\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Inline=a ; not a comment\r\n"
    ";Commented=1\r\n"
    "Spaced = 12abc\r\n"
    "Neg=-1\r\n"
    "Hex=0x10\r\n"
    "Plus=+42\r\n"
    "Wrap=4294967297\r\n"
    "QuotedNumber=\" 33\"\r\n"
    "\r\n"
    "[video]\r\n"
    "Extra=hidden by the first section\r\n"
    "[ Blank Name ]\r\n"
    "K=v\r\n"
    "[Broken\r\n"
    "Still=in blank name";

}  // namespace

TEST(IniProfile, ReadStrings) {
  TempFolder folder;
  const std::string path = folder.Put("REGLAGE.INI", kSample);
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;  // with the default "DEF"
  };
  const Case cases[] = {
      {L"Video", L"Power", L"5"},
      {L"VIDEO", L"power", L"5"},                 // case
      {L" Video ", L" Power ", L"5"},             // blanks around names
      {L"Video", L"Name", L"  quoted  "},         // quotes keep inner blanks
      {L"Video", L"Single", L"x"},
      {L"Video", L"Mismatch", L"\"x'"},
      {L"Video", L"Lone", L"\""},
      {L"Video", L"Empty", L""},
      {L"Video", L"NoEquals", L"DEF"},
      {L"Video", L"Dup", L"first"},               // first match wins
      {L"Video", L"Inline", L"a ; not a comment"},
      {L"Video", L";Commented", L"DEF"},
      {L"Video", L"Commented", L"DEF"},
      {L"Video", L"Extra", L"DEF"},               // in the second [video]
      {L"Video", L"Outside", L"DEF"},
      {L"", L"Outside", L"DEF"},                  // keys before any section are ignored
      {L"Blank Name", L"K", L"v"},
      {L"Blank Name", L"Still", L"in blank name"},  // "[Broken" is no header; no final line end
      {L"Missing", L"Power", L"DEF"},
      {L"Video", L"Missing", L"DEF"},
  };
  // A reader reads the file once for many keys, or bytes already in memory.
  const IniReader fromFile(path);
  const IniReader fromBytes = IniReader::FromBytes(kSample);
  for (const Case& c : cases) {
    EXPECT_EQ(GetProfileString(path, c.section, c.key, L"DEF"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(fromFile.GetString(c.section, c.key, L"DEF"), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(fromBytes.GetString(c.section, c.key, L"DEF"), c.expected) << c.section << "/" << c.key;
  }
  EXPECT_EQ(GetProfileString(folder / "missing.ini", L"Video", L"Power", L"DEF"), L"DEF");
  EXPECT_EQ(GetProfileString(folder.Path(), L"Video", L"Power", L"DEF"), L"DEF");  // a folder
  EXPECT_EQ(IniReader(folder / "missing.ini").GetString(L"Video", L"Power", L"DEF"), L"DEF");
  EXPECT_EQ(IniReader(folder.Path()).GetString(L"Video", L"Power", L"DEF"), L"DEF");
}

TEST(IniProfile, ReadNumbers) {
  TempFolder folder;
  const std::string path = folder.Put("REGLAGE.INI", kSample);
  struct Case {
    const wchar_t* key;
    int expected;  // with the default 99
  };
  const Case cases[] = {
      {L"Power", 5}, {L"Spaced", 12}, {L"Neg", -1},  {L"Hex", 0},       {L"Plus", 42},
      {L"Wrap", 1},  {L"Name", 0},    {L"Empty", 99}, {L"NoEquals", 99}, {L"Missing", 99},
      {L"QuotedNumber", 33},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProfileInt(path, L"Video", c.key, 99), c.expected) << c.key;
  EXPECT_EQ(GetProfileInt(folder / "missing.ini", L"Video", L"Power", 99), 99);
}

TEST(IniProfile, Enumerations) {
  TempFolder folder;
  const std::string path = folder.Put("REGLAGE.INI", kSample);
  EXPECT_EQ(GetSectionNames(path), (std::vector<std::wstring>{L"Video", L"Blank Name"}));
  EXPECT_EQ(GetKeyNames(path, L"video"),
            (std::vector<std::wstring>{L"Power", L"TIME", L"Name", L"Single", L"Mismatch", L"Lone", L"Empty",
                                       L"NoEquals", L"Dup", L"Inline", L"Spaced", L"Neg", L"Hex", L"Plus", L"Wrap",
                                       L"QuotedNumber"}));
  EXPECT_TRUE(GetKeyNames(path, L"Missing").empty());
  EXPECT_TRUE(GetSectionNames(folder / "missing.ini").empty());
}

TEST(IniProfile, Encodings) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string (*encode)(std::wstring_view);
  };
  const Case cases[] = {
      {"utf8", [](std::wstring_view t) { return WideToUtf8(t); }},
      {"utf8bom", [](std::wstring_view t) { return "\xEF\xBB\xBF" + WideToUtf8(t); }},
      {"utf16", [](std::wstring_view t) { return "\xFF\xFE" + WideToUtf16le(t); }},
      {"cp1252", [](std::wstring_view t) { return WideToCp1252(t); }},
  };
  const std::wstring before = L"[S\u00e9]\r\nk=caf\u00e9\r\n";
  const std::wstring after = L"[S\u00e9]\r\nk=th\u00e9\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Put(c.name, c.encode(before));
    EXPECT_EQ(GetProfileString(path, L"S\u00c9", L"K", L""), L"caf\u00e9");
    // A write keeps the encoding, the mark and the line ends.
    ASSERT_TRUE(WriteProfileString(path, L"S\u00e9", L"k", L"th\u00e9"));
    EXPECT_EQ(TempFolder::Contents(path), c.encode(after));
  }
  // A single-byte file turns UTF-8 with a BOM when a character does not fit, losing nothing.
  const std::string path = folder / "cp1252";
  ASSERT_TRUE(WriteProfileString(path, L"S\u00e9", L"j", L"\u65e5\u672c"));
  EXPECT_EQ(TempFolder::Contents(path), "\xEF\xBB\xBF" + WideToUtf8(after + L"j=\u65e5\u672c\r\n"));
  EXPECT_EQ(GetSectionNames(path), std::vector<std::wstring>{L"S\u00e9"});  // the BOM is no part of the first line
}

namespace {

// How a file reads: each section with each of its keys and the value read.
using Reading = std::vector<std::pair<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>>>;

Reading ReadAll(const std::string& path) {
  Reading reading;
  for (const std::wstring& section : GetSectionNames(path)) {
    auto& keys = reading.emplace_back(section, std::vector<std::pair<std::wstring, std::wstring>>{}).second;
    for (const std::wstring& key : GetKeyNames(path, section)) {
      keys.emplace_back(key, GetProfileString(path, section, key, L"<none>"));
    }
  }
  return reading;
}

// The reading with key of section set to value (key and section appended when new).
Reading WithValue(Reading reading, std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  auto found = std::find_if(reading.begin(), reading.end(), [&](const auto& s) { return EqualsNoCase(s.first, section); });
  if (found == reading.end()) found = reading.insert(found, {std::wstring(section), {}});
  auto& keys = found->second;
  auto entry = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return EqualsNoCase(k.first, key); });
  if (entry == keys.end()) keys.emplace_back(key, value);
  else entry->second = value;
  return reading;
}

// Writes key = value and checks the bytes written, that the value reads back
// and that everything else reads as before.
void ExpectWrite(const std::string& path, std::wstring_view section, std::wstring_view key, std::wstring_view value,
                 const std::string& expectedBytes) {
  const Reading before = ReadAll(path);
  ASSERT_TRUE(WriteProfileString(path, section, key, value));
  EXPECT_EQ(TempFolder::Contents(path), expectedBytes);
  EXPECT_EQ(GetProfileString(path, section, key, L"<none>"), value);
  EXPECT_EQ(ReadAll(path), WithValue(before, section, key, value));
}

// A file, the key written to it and the bytes expected after.
struct WriteCase {
  const char* name;
  std::string before;
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* value;
  std::string after;
};

void ExpectWrite(const std::string& path, const WriteCase& c) {
  SCOPED_TRACE(c.name);
  ExpectWrite(path, c.section, c.key, c.value, c.after);
}

// The text with the first occurrence of from replaced.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  return text.replace(text.find(from), from.size(), to);
}

}  // namespace

// Settings files written on Windows: they stay Windows-1252 while their bytes
// read back as the same text, and turn UTF-8 with a BOM only when they would
// not (a character the code page lacks, or bytes that would pass for UTF-8).
TEST(IniProfile, Windows1252FilesReadTheSameAfterAWrite) {
  TempFolder folder;
  const std::string accented = "[R\xE9glage]\r\nCam\xE9ra=T\xEAte\r\n\xC9" "chelle=\xBD\r\n\r\n[Autre]\r\nA=\xE0\r\n";
  const WriteCase cases[] = {
      {"new key in an accented section", accented, L"R\u00c9GLAGE", L"Vitesse", L"\u00e9lev\u00e9e",
       "[R\xE9glage]\r\nCam\xE9ra=T\xEAte\r\n\xC9" "chelle=\xBD\r\nVitesse=\xE9lev\xE9" "e\r\n\r\n[Autre]\r\nA=\xE0\r\n"},
      {"accented key and value replaced", accented, L"r\u00e9glage", L"CAM\u00c9RA", L"Fa\u00e7ade \u20ac",
       "[R\xE9glage]\r\nCam\xE9ra=Fa\xE7" "ade \x80\r\n\xC9" "chelle=\xBD\r\n\r\n[Autre]\r\nA=\xE0\r\n"},
      {"stray byte replaced, accents left", accented, L"R\u00e9glage", L"\u00c9chelle", L"2",
       "[R\xE9glage]\r\nCam\xE9ra=T\xEAte\r\n\xC9" "chelle=2\r\n\r\n[Autre]\r\nA=\xE0\r\n"},
      {"stray byte replaced, the rest would pass for UTF-8", "[f\xD9\x91" "e]\r\nK=\xC3\xA9\r\nStray=\xBD\r\n", L"f\u00d9\u2018e",
       L"Stray", L"ok", "\xEF\xBB\xBF" + WideToUtf8(L"[f\u00d9\u2018e]\r\nK=\u00c3\u00a9\r\nStray=ok\r\n")},
      {"stray byte replaced, the rest plain ASCII", "[S]\r\nk=\xBD\r\nj=1\r\n", L"S", L"k", L"v", "[S]\r\nk=v\r\nj=1\r\n"},
      {"a character the code page lacks", accented, L"Autre", L"B", L"\u65e5\u672c",
       "\xEF\xBB\xBF" + WideToUtf8(L"[R\u00e9glage]\r\nCam\u00e9ra=T\u00eate\r\n\u00c9chelle=\u00bd\r\n\r\n[Autre]\r\n"
                                 L"A=\u00e0\r\nB=\u65e5\u672c\r\n")},
      {"unassigned byte kept", "[S]\r\nu=\x81\x8D\r\nk=\xE9\r\n", L"S", L"k", L"\u00e8", "[S]\r\nu=\x81\x8D\r\nk=\xE8\r\n"},
  };
  for (const WriteCase& c : cases) ExpectWrite(folder.Put("REGLAGE.INI", c.before), c);
}

// The file a fuzzer found: the value held the only bytes that were not valid
// UTF-8, so writing it left bytes that read as other names under UTF-8.
TEST(IniProfile, WriteOfTheOnlyStrayByteKeepsTheNames) {
  TempFolder folder;
  const std::string input(
      "\0\0u\r\n[f\xD9\x91" "e]\r\x05\nF\n\xEF\xBF\xBD\0\xEF\xBF\xBD\"\xEF\xBF\xBD\n"
      "FuzzKey=\xBD\0\xEF\xBF\xBD\"\xEF" "f\0vu\xFF l\ra# l",
      55);
  const std::string path = folder.Put("fuzz.ini", input);
  const std::wstring section = L"f\u00d9\u2018e";
  ASSERT_EQ(GetSectionNames(path), std::vector<std::wstring>{section});
  const std::string kept = input.substr(0, input.find("FuzzKey="));
  ExpectWrite(path, section, L"FuzzKey", L"fuzz value",
              "\xEF\xBB\xBF" + WideToUtf8(Cp1252ToWide(kept) + L"FuzzKey=fuzz value\ra# l"));
  EXPECT_EQ(GetKeyNames(path, section),
            (std::vector<std::wstring>{L"\x05", L"F", Cp1252ToWide(std::string("\xEF\xBF\xBD\0\xEF\xBF\xBD\"\xEF\xBF\xBD", 11)),
                                       L"FuzzKey", L"a# l"}));
}

// Lines the reader takes no value from, lines ended by a lone CR and lines
// holding NUL keep their bytes when another key is written.
TEST(IniProfile, WritesKeepEveryOtherLine) {
  TempFolder folder;
  const std::string body(
      "\0lead\r\n"   // before any section, with a NUL
      "[S]\r"         // lone CR
      "a=1\r"
      "n=x\0y\r\n"    // NUL inside a value
      "; note\r\n"
      "=orphan\r\n"   // no name: neither key nor section
      "[Broken\r\n"   // no closing bracket
      "b=2\r"
      "c=3",
      55);
  const WriteCase cases[] = {
      {"key ended by a lone CR", body, L"S", L"a", L"10", Replaced(body, "a=1\r", "a=10\r")},
      {"key holding NUL", body, L"S", L"n", L"z", Replaced(body, std::string("n=x\0y", 5), "n=z")},
      {"new key after an unterminated line", body, L"S", L"d", L"4", body + "\r\nd=4\r\n"},
      {"new section after a lone CR, CR file", "[S]\rk=v\r", L"T", L"x", L"1", "[S]\rk=v\r\r[T]\rx=1\r"},
      {"new section after a lone CR, LF file", "[S]\nk=v\r", L"T", L"x", L"1", "[S]\nk=v\r\r\n[T]\nx=1\n"},
  };
  for (const WriteCase& c : cases) ExpectWrite(folder.Put("QVSimu.ini", c.before), c);
  const std::string path = folder.Put("QVSimu.ini", body);
  EXPECT_EQ(GetProfileString(path, L"S", L"n", L""), std::wstring(L"x\0y", 3));
  EXPECT_EQ(GetProfileString(path, L"S", L"b", L""), L"2");  // the line after a lone CR is a line of its own
}

TEST(IniProfile, WritesEditInPlace) {
  TempFolder folder;
  const std::string path = folder.Put("QVSimu.ini",
                                      "; arm\r\n"
                                      "[Arm parameters]\r\n"
                                      "TriggerDuration = 10\r\n"
                                      "\r\n"
                                      "[Other]\r\n"
                                      "A=1\r\n"
                                      "[other]\r\n"
                                      "B=2\r\n");
  struct Step {
    const wchar_t* section;
    std::optional<std::wstring_view> key;
    std::optional<std::wstring_view> value;
    const char* after;
  };
  const Step steps[] = {
      {L"ARM PARAMETERS", L"triggerduration", L"25",  // keeps the stored spelling
       "; arm\r\n[Arm parameters]\r\nTriggerDuration=25\r\n\r\n[Other]\r\nA=1\r\n[other]\r\nB=2\r\n"},
      {L"Arm parameters", L"LineDelay", L"3",  // before the blank separator
       "; arm\r\n[Arm parameters]\r\nTriggerDuration=25\r\nLineDelay=3\r\n\r\n[Other]\r\nA=1\r\n[other]\r\nB=2\r\n"},
      {L"New", L"x", L"y",
       "; arm\r\n[Arm parameters]\r\nTriggerDuration=25\r\nLineDelay=3\r\n\r\n[Other]\r\nA=1\r\n[other]\r\nB=2\r\n"
       "\r\n[New]\r\nx=y\r\n"},
      {L"other", std::nullopt, std::nullopt,  // every section of the name
       "; arm\r\n[Arm parameters]\r\nTriggerDuration=25\r\nLineDelay=3\r\n\r\n[New]\r\nx=y\r\n"},
      {L"Arm parameters", L"TRIGGERDURATION", std::nullopt,
       "; arm\r\n[Arm parameters]\r\nLineDelay=3\r\n\r\n[New]\r\nx=y\r\n"},
      {L"Arm parameters", L"Missing", std::nullopt,  // nothing to delete
       "; arm\r\n[Arm parameters]\r\nLineDelay=3\r\n\r\n[New]\r\nx=y\r\n"},
      {L"Missing", std::nullopt, std::nullopt, "; arm\r\n[Arm parameters]\r\nLineDelay=3\r\n\r\n[New]\r\nx=y\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.after);
    ASSERT_TRUE(WriteProfileString(path, step.section, step.key, step.value));
    EXPECT_EQ(TempFolder::Contents(path), step.after);
  }
  EXPECT_EQ(folder.EntryCount(), 1u);  // no temporaries left
}

TEST(IniProfile, WritesCreateFilesAndSections) {
  TempFolder folder;
  const std::string path = folder / "new.ini";
  EXPECT_TRUE(WriteProfileString(path, L"S", std::nullopt, std::nullopt));  // deleting creates nothing
  EXPECT_FALSE(FileExists(path));
  ASSERT_TRUE(WriteProfileString(path, L"S", L"k", L"v"));
  EXPECT_EQ(TempFolder::Contents(path), "[S]\nk=v\n");

  // A last line without a line end gets one before new lines follow it.
  const std::string open = folder.Put("open.ini", "[S]\nk=v");
  ASSERT_TRUE(WriteProfileString(open, L"S", L"j", L"w"));
  EXPECT_EQ(TempFolder::Contents(open), "[S]\nk=v\nj=w\n");
  ASSERT_TRUE(WriteProfileString(open, L"T", L"z", L"1"));
  EXPECT_EQ(TempFolder::Contents(open), "[S]\nk=v\nj=w\n\n[T]\nz=1\n");
}

// Values the reader would trim or unquote are stored in one more pair of
// double quotes, which the reader here and on Windows takes off: each reads
// back as written.
TEST(IniProfile, QuotedAndPaddedValuesReadBackAsWritten) {
  TempFolder folder;
  struct Case {
    const wchar_t* value;
    const char* line;  // as stored
  };
  const Case cases[] = {
      {L"\"quoted\"", "k=\"\"quoted\"\"\n"},
      {L"  padded  ", "k=\"  padded  \"\n"},
      {L"'single'", "k=\"'single'\"\n"},
      {L"\" both \"", "k=\"\" both \"\"\n"},
      {L"\tlead", "k=\"\tlead\"\n"},
      {L"trail\x1A", "k=\"trail\x1A\"\n"},
      {L"\"\"", "k=\"\"\"\"\n"},
      {L"  12", "k=\"  12\"\n"},
      // Read back as they are: stored as they are.
      {L"\"open", "k=\"open\n"},
      {L"close\"", "k=close\"\n"},
      {L"\"mixed'", "k=\"mixed'\n"},
      {L"\"", "k=\"\n"},
      {L"in \"the\" middle", "k=in \"the\" middle\n"},
      {L"", "k=\n"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.Put("values.ini", "[S]\nj=1\n");
    ExpectWrite(path, L"S", L"k", c.value, std::string("[S]\nj=1\n") + c.line);
  }
  EXPECT_EQ(GetProfileInt(folder.Put("n.ini", "[S]\nk=\"  12\"\n"), L"S", L"k", 0), 12);
}

// A write that would make the file larger than the reader accepts (the file
// would then read as defaults) is refused and leaves the file as it was.
TEST(IniProfile, WritesNeverGrowAFilePastWhatIsRead) {
  TempFolder folder;
  const std::string head = "[S]\na=1\nb=2\n[T]\nfill=";
  const std::size_t fill = kIniFileMaxBytes - 23 - head.size() - 1;
  const std::string body = head + std::string(fill, 'x') + "\n";
  const std::string path = folder.Put("big.ini", body);
  // A new line "u=<n>\n" of n + 3 bytes: 23 fill the file up to the limit exactly.
  for (const std::size_t n : {64, 21}) {
    EXPECT_FALSE(WriteProfileString(path, L"T", L"u", std::wstring(n, L'v'))) << n;
    EXPECT_TRUE(TempFolder::Contents(path) == body) << n;
  }
  ASSERT_TRUE(WriteProfileString(path, L"T", L"u", std::wstring(20, L'v')));
  EXPECT_TRUE(TempFolder::Contents(path) == body + "u=" + std::string(20, 'v') + "\n");
  const IniReader full(path);
  EXPECT_EQ(full.GetString(L"T", L"u", L""), std::wstring(20, L'v'));
  EXPECT_EQ(full.GetString(L"S", L"a", L""), L"1");
  EXPECT_EQ(full.GetString(L"S", L"b", L""), L"2");
  EXPECT_TRUE(full.GetString(L"T", L"fill", L"") == std::wstring(fill, L'x'));
}

// A Windows-1252 file of 9 MiB would turn UTF-8 for a character its code page
// lacks, its accents taking two bytes each: refused, while a character it has
// is written in its single byte.
TEST(IniProfile, EncodingSwitchesNeverGrowAFilePastWhatIsRead) {
  TempFolder folder;
  const std::string accents = "[S]\nk=" + std::string(9u << 20, '\xE9') + "\n";
  const std::string path = folder.Put("single.ini", accents);
  EXPECT_FALSE(WriteProfileString(path, L"S", L"w", L"\u03a9"));
  EXPECT_TRUE(TempFolder::Contents(path) == accents);
  ASSERT_TRUE(WriteProfileString(path, L"S", L"w", L"\u00e8"));
  EXPECT_TRUE(TempFolder::Contents(path) == accents + "w=\xE8\n");
}

// Deletions take every line of the key or the section in one pass and keep
// the lines around them as they were.
TEST(IniProfile, DeletionsKeepTheLinesAround) {
  TempFolder folder;
  std::string repeated;
  for (int i = 0; i < 500; ++i) repeated += "[A]\nk=1\n[B" + std::to_string(i % 3) + "]\nj=2\n";
  std::string others;
  for (int i = 0; i < 500; ++i) others += "[B" + std::to_string(i % 3) + "]\nj=2\n";
  std::string keys = "[S]\n";
  for (int i = 0; i < 500; ++i) keys += "K=" + std::to_string(i) + "\nj" + std::to_string(i) + "=1\n";
  std::string keysLeft = "[S]\n";
  for (int i = 0; i < 500; ++i) keysLeft += "j" + std::to_string(i) + "=1\n";
  struct Case {
    const char* name;
    std::string before;
    const wchar_t* section;
    std::optional<std::wstring_view> key;
    std::string after;
  };
  const Case cases[] = {
      {"every copy of a section", repeated, L"a", std::nullopt, others},
      {"every copy of a key in the first section", keys + "[s]\nk=kept\n", L"S", L"k", keysLeft + "[s]\nk=kept\n"},
      {"a key between a lone CR and an LF", "[S]\ra=1\rk=2\n\nb=3\n", L"S", L"k", "[S]\ra=1\r\r\nb=3\n"},
      {"a section after a lone CR", "[S]\ra=1\r[D]\rd=1\r[T]\n", L"D", std::nullopt, "[S]\ra=1\r[T]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Put("del.ini", c.before);
    ASSERT_TRUE(WriteProfileString(path, c.section, c.key, std::nullopt));
    EXPECT_EQ(TempFolder::Contents(path), c.after);
  }
  const std::string path = folder.Put("del.ini", "[S]\ra=1\rk=2\n\nb=3\n");
  ASSERT_TRUE(WriteProfileString(path, L"S", L"k", std::nullopt));
  EXPECT_EQ(GetKeyNames(path, L"S"), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST(IniProfile, RefusedWritesChangeNothing) {
  TempFolder folder;
  const std::string path = folder.Put("a.ini", "[S]\nk=v\n");
  struct Case {
    const wchar_t* section;
    std::optional<std::wstring_view> key;
    std::optional<std::wstring_view> value;
  };
  const Case cases[] = {
      {L"S", L"k", L"v\r\n[Injected]\r\nx=1"}, {L"S]x", L"k", L"v"}, {L"S\n", L"k", L"v"}, {L"S", L"a=b", L"v"},
      {L"S", L"[T]", L"v"},                    {L"S", L";k", L"v"},  {L"S", L"  ", L"v"},  {L"S", L"k\n", L"v"},
      {L"S", L"k", L"a\rb"},                   // a lone CR ends a line too
      {L"S", L"k", L"\xD800"},                 // no encoding carries a surrogate
      {L"S\xDFFF", L"k", L"v"},               {L"S", L"k\x110000", L"v"},
  };
  for (const Case& c : cases) EXPECT_FALSE(WriteProfileString(path, c.section, c.key, c.value));
  EXPECT_EQ(TempFolder::Contents(path), "[S]\nk=v\n");

  // A file that exists but cannot be read is never overwritten.
  ASSERT_TRUE(MakeDirectories(folder / "dir.ini"));
  EXPECT_FALSE(WriteProfileString(folder / "dir.ini", L"S", L"k", L"v"));
  EXPECT_TRUE(DirectoryExists(folder / "dir.ini"));
}
