/*
 * Exercises the string table and FormatMessage through their public calls. Strings are registered
 * per language into process-wide tables, and a lookup falls back from the asked or current
 * language to English, then to an empty string. The tests share that global language and the C
 * locale, so each test that changes either sets it back at its end. FormatMessage is checked
 * against printf-style results, for independence from the locale, and for bounded widths and
 * precisions.
 */
#include "StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>

using namespace platform;

namespace {

// English US must be the current language on entry, so this test relies on no earlier test leaving
// another language set.
TEST(StringTable, CurrentLanguageThenEnglishThenEmpty) {
  const StringResource english[] = {{670, L"%s is not a valid number"}, {11, L"Error: index %s already exists."}};
  const StringResource french[] = {{670, L"%s n'est pas un nombre valide"}};
  RegisterStrings(LANG_ENGLISH_US, english);
  RegisterStrings(LANG_FRENCH, french);
  EXPECT_EQ(GetLanguage(), LANG_ENGLISH_US);
  EXPECT_EQ(LoadString(670), L"%s is not a valid number");
  SetLanguage(LANG_FRENCH);
  EXPECT_EQ(LoadString(670), L"%s n'est pas un nombre valide");
  EXPECT_EQ(LoadString(11), L"Error: index %s already exists.");  // English fallback
  // An id registered in no language yields an empty string rather than failing.
  EXPECT_EQ(LoadString(9999), L"");
  // An explicit language with no table of its own falls back to English, not to the current
  // French.
  EXPECT_EQ(LoadString(670, LANG_GERMAN), L"%s is not a valid number");
  // Registering an id again in the same language replaces its text.
  RegisterString(LANG_FRENCH, 670, L"remplac\u00e9");
  EXPECT_EQ(LoadString(670), L"remplac\u00e9");
  // The C locale does not choose the language.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(LoadString(670), L"remplac\u00e9");
  std::setlocale(LC_ALL, "C");
  // Restores the process-wide language for the tests that follow; failed EXPECT checks above do
  // not stop the test before this line.
  SetLanguage(LANG_ENGLISH_US);
}

TEST(StringTable, TranslationTablesRegisterOnce) {
  // Each row holds an id, then the English, French, German and Japanese texts; a null entry means
  // no text in that language.
  static constexpr StringTranslation kTable[] = {
      {7001, L"File", L"Fichier", L"Datei", L"\u30d5\u30a1\u30a4\u30eb"},
      {7002, L"Only English", nullptr, nullptr, nullptr},
  };
  RegisterTranslations(kTable);
  EXPECT_EQ(LoadString(7001, LANG_ENGLISH_US), L"File");
  EXPECT_EQ(LoadString(7001, LANG_FRENCH), L"Fichier");
  EXPECT_EQ(LoadString(7001, LANG_GERMAN), L"Datei");
  EXPECT_EQ(LoadString(7001, LANG_JAPANESE), L"\u30d5\u30a1\u30a4\u30eb");
  EXPECT_EQ(LoadString(7002, LANG_GERMAN), L"Only English");  // no translation: the English text
  // Registering the same table again leaves a text changed since as it is.
  RegisterString(LANG_FRENCH, 7001, L"Dossier");
  RegisterTranslations(kTable);
  EXPECT_EQ(LoadString(7001, LANG_FRENCH), L"Dossier");
  // Both ids are listed once, whatever languages hold them, in order.
  RegisterString(LANG_JAPANESE, 7003, L"テスト");
  // The ids come back sorted, each once, whichever languages registered them.
  const std::vector<unsigned> ids = RegisteredStringIds();
  const auto first = std::find(ids.begin(), ids.end(), 7001u);
  ASSERT_NE(first, ids.end());
  // Taking three entries from 7001 shows that 7002, registered only in English, and 7003, only in
  // Japanese, are both listed.
  EXPECT_EQ(std::vector<unsigned>(first, first + 3), (std::vector<unsigned>{7001, 7002, 7003}));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

TEST(FormatMessage, PrintfConversions) {
  struct Case { std::wstring expected; std::wstring actual; };
  // Every FormatMessage call runs while the array is built, before any comparison. The %u of an
  // int -1 gives 4294967295, while an int64 -1 gives the 64-bit maximum.
  const Case cases[] = {
      {L"abc is not a valid number", FormatMessage(L"%s is not a valid number", L"abc")},
      {L"Diameter = 25.012 mm (+ 0.012)",
       FormatMessage(L"Diameter = %6.3lf mm (%c%6.3lf)", 25.0123, L'+', 0.0123)},
      {L"Port8000", FormatMessage(L"Port%d", 8000)},
      {L"-42|42|+42| 42|00042|42   |   42", FormatMessage(L"%d|%i|%+d|% d|%05d|%-5d|%5d", -42, 42, 42, 42, 42, 42, 42)},
      {L"ff|FF|0x1f|17|4294967295", FormatMessage(L"%x|%X|%#x|%o|%u", 255, 255, 31, 15, -1)},
      {L"18446744073709551615", FormatMessage(L"%u", std::int64_t{-1})},
      {L"0.1|65.0|1e+03|1.5E-07|0.5|1e+20", FormatMessage(L"%*.*f|%1.1f|%.0e|%.1E|%g|%g", 1, 1, 0.1, 65.0, 1000.0, 1.5e-7, 0.5, 1e20)},
      {L"-0000.50|  inf|-inf|nan", FormatMessage(L"%08.2f|%5f|%f|%f", -0.5, INFINITY, -INFINITY, NAN)},
      {L"100% done", FormatMessage(L"%d%% done", 100)},
      {L"[ab   ][   ab][a]", FormatMessage(L"[%-5s][%5s][%.1s]", L"ab", std::wstring(L"ab"), L"ab")},
      {L"UTF-8 caf\u00e9 and (null)", FormatMessage(L"%s %hs and %ls", "UTF-8", "caf\xc3\xa9", static_cast<const wchar_t*>(nullptr))},
      {L"12 3.5 x 7", FormatMessage(L"%s %s %s %d", 12, 3.5, L'x', 7.9)},
      {L"text for %d", FormatMessage(L"%s for %d", L"text", L"%d")},
      {L"missing: ", FormatMessage(L"missing: %s")},
      {L"%y %", FormatMessage(L"%y %", 1)},
      {L"-1 255 1", FormatMessage(L"%lld %hhu %I64d", -1LL, static_cast<unsigned char>(255), true)},
      {L"004|    |0|0X1F", FormatMessage(L"%.3d|%4.0d|%#x|%#X", 4, 0, 0, 31)},
  };
  // A %s accepts numbers and characters, %d of 7.9 truncates to 7, and a %d inside an argument is
  // not expanded. A missing argument prints nothing, and %y or a trailing % is copied as written.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(FormatMessage, NumbersIgnoreTheLocale) {
  // The C-locale result is the reference: it must match under a comma-decimal locale and the
  // literal checked once C is back.
  const std::wstring inC = FormatMessage(L"%6.3lf %g %e", 1234.5678, 0.25, 12345.678);
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(FormatMessage(L"%6.3lf %g %e", 1234.5678, 0.25, 12345.678), inC);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(inC, L"1234.568 0.25 1.234568e+04");
}

TEST(FormatMessage, HugeWidthsAndPrecisionsAreBounded) {
  EXPECT_EQ(FormatMessage(L"%*d", 3, 7), L"  7");
  // A negative * width left-justifies, as in printf.
  EXPECT_EQ(FormatMessage(L"%-*d|", -3, 7), L"7  |");
  // A width too large for an int still gives output of at most 100001 characters.
  EXPECT_LE(FormatMessage(L"%99999999999d", 1).size(), 100001u);
  EXPECT_EQ(FormatMessage(L"%.99999999f", 1.0), L"1." + std::wstring(100000, L'0'));  // precision taken as 100000
  // A width of INT_MAX is capped at exactly 100000 characters.
  EXPECT_EQ(FormatMessage(L"%*d", std::numeric_limits<int>::max(), 1).size(), 100000u);
}

}  // namespace
