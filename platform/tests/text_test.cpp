/*
 * Tests the text helpers: conversions between wide strings and UTF-8, UTF-16LE and Windows-1252,
 * prefix cuts that never split a character, case-insensitive equality, and scanf-like scanning and
 * locale-independent formatting of numbers. Malformed input decodes to U+FFFD instead of failing.
 * The scanners report separately whether text matched, whether it overflowed and how many
 * characters were used, and they leave the output untouched when nothing matches. A test that
 * changes the locales restores both at its end.
 */
#include "Text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

using namespace platform;

TEST(Text, Utf8RoundTripAndMalformedInput) {
  // The character outside the Basic Multilingual Plane makes the round trip cover four-byte UTF-8
  // too.
  const std::wstring text = L"Caf\u00e9 \u65e5\u672c \U0001F600";
  EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
  EXPECT_EQ(WideToUtf8(L"\u00e9"), "\xc3\xa9");
  // An invalid byte becomes one U+FFFD, and the bytes after it decode normally.
  EXPECT_EQ(Utf8ToWide("a\xff" "b"), L"a\ufffd" L"b");
  // Each byte of a truncated sequence gets its own replacement, giving two here.
  EXPECT_EQ(Utf8ToWide("\xe6\x97"), L"\ufffd\ufffd");     // truncated sequence
  // An overlong form gives a single replacement for its two bytes, unlike the truncated case.
  EXPECT_EQ(Utf8ToWide("\xc0\xaf"), L"\ufffd");          // overlong form
}

TEST(Text, Utf16LittleEndian) {
  // Each character takes two bytes, low byte first, so ASCII text gains a zero byte after every
  // byte.
  EXPECT_EQ(WideToUtf16le(L"ab"), std::string("a\0b\0", 4));
  // A character above U+FFFF takes four bytes and reads back as one wide character.
  const std::string pair = WideToUtf16le(L"\U0001F600");
  EXPECT_EQ(pair, std::string("\x3d\xd8\x00\xde", 4));
  EXPECT_EQ(Utf16leToWide(pair.data(), pair.size()), L"\U0001F600");
  EXPECT_EQ(Utf16leToWide("\x00\xd8x\x00", 4), L"\ufffdx");  // lone high surrogate
  EXPECT_EQ(Utf16leToWide("a\0b", 3), L"a");                 // odd byte ignored
}

TEST(Text, Windows1252) {
  EXPECT_EQ(Cp1252ToWide("\x80\xe9\x81"), L"\u20ac\u00e9\u0081");
  // A character the code page lacks becomes '?'.
  EXPECT_EQ(WideToCp1252(L"\u20ac\u00e9\u65e5"), "\x80\xe9?");
  // Every byte reads back as itself, the unassigned ones included.
  std::string everyByte;
  for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
  // All 256 byte values survive a round trip, so decoding loses nothing.
  EXPECT_EQ(WideToCp1252(Cp1252ToWide(everyByte)), everyByte);
  EXPECT_EQ(WideToCp1252(L"\u0080\u009f"), "??");  // assigned bytes do not carry these codes
}

TEST(Text, PrefixesCutAtCharacterBoundaries) {
  // The limit counts bytes: 3 would split the two-byte character, so the cut falls back to 2.
  EXPECT_EQ(Utf8Prefix("ab\xc3\xa9", 3), "ab");
  EXPECT_EQ(Utf8Prefix("ab\xc3\xa9", 4), "ab\xc3\xa9");
  // A limit of 5 lands inside the second three-byte character, so only the first 3 bytes stay.
  EXPECT_EQ(Utf8Prefix("\xe6\x97\xa5\xe6\x9c\xac", 5), "\xe6\x97\xa5");
  const std::u16string pair = u"a\U0001F600";
  // The limit counts UTF-16 units: 2 would split the surrogate pair after "a", so only "a" stays;
  // 3 keeps everything.
  EXPECT_EQ(Utf16Prefix(pair, 2), u"a");
  EXPECT_EQ(Utf16Prefix(pair, 3), pair);
}

TEST(Text, CaseInsensitiveComparison) {
  EXPECT_TRUE(EqualsNoCase(L"Calibration", L"CALIBRATION"));
  EXPECT_TRUE(EqualsNoCase(L"\u00e9t\u00e9", L"\u00c9T\u00c9"));
  EXPECT_FALSE(EqualsNoCase(L"abc", L"abd"));
  // The ASCII variant compares narrow strings.
  EXPECT_TRUE(EqualsNoCaseAscii("REGLAGE.INI", "reglage.ini"));
}

TEST(Text, ScanNumbersLikeScanf) {
  struct Case { const char* text; bool matched; bool overflow; double value; std::size_t used; };
  // The used count includes leading spaces and stops at the first unusable character: "  -3e2x"
  // uses 6. "1e-999" underflows to 0 without overflow.
  const Case cases[] = {
      {"12.5", true, false, 12.5, 4},     {"  -3e2x", true, false, -300, 6},
      {"+7", true, false, 7, 2},          {"abc", false, false, 0, 0},
      {"", false, false, 0, 0},           {"1e999", true, true, HUGE_VAL, 5},
      {"-1e999", true, true, -HUGE_VAL, 6}, {"1e-999", true, false, 0, 6},
      {"--1", false, false, 0, 0},        {".5", true, false, 0.5, 2},
  };
  // Out of range by the digits before the exponent, not by the exponent's sign.
  const std::string zeros(400, '0');
  const struct { std::string text; bool overflow; double value; } longCases[] = {
      {"1" + zeros + "e-10", true, HUGE_VAL},
      {"0." + zeros + "1", false, 0},
      {"-0." + zeros + "5e+20", false, 0},
      {"12.5e-" + zeros + "400", false, 0},
  };
  for (const auto& c : longCases) {
    // v starts at 42, so a scan that fails to store its value shows up.
    double v = 42;
    const NumberScan s = ScanDouble(std::string_view(c.text), v);
    EXPECT_TRUE(s.matched) << c.text;
    EXPECT_EQ(s.overflow, c.overflow) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(s.used, c.text.size()) << c.text;
  }
  for (const auto& c : cases) {
    double v = 42;
    const NumberScan s = ScanDouble(std::string_view(c.text), v);
    EXPECT_EQ(s.matched, c.matched) << c.text;
    EXPECT_EQ(s.overflow, c.overflow) << c.text;
    if (c.matched) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(s.used, c.used) << c.text;
    } else {
      // A failed match must leave v as it was.
      EXPECT_EQ(v, 42) << c.text;
    }
  }
}

TEST(Text, ScanIntegersReportOverflowOfEitherSign) {
  std::int64_t v = 0;
  EXPECT_TRUE(ScanInt64(L"12abc", v).matched);
  EXPECT_EQ(v, 12);
  // INT64_MIN is accepted, though its magnitude is one more than INT64_MAX.
  EXPECT_TRUE(ScanInt64("-9223372036854775808", v).matched);
  EXPECT_EQ(v, INT64_MIN);
  EXPECT_TRUE(ScanInt64("9223372036854775808", v).overflow);
  EXPECT_TRUE(ScanInt64("-99999999999999999999", v).overflow);
  EXPECT_FALSE(ScanInt64(" x", v).matched);
  // ParseInt accepts surrounding spaces but refuses trailing characters.
  EXPECT_TRUE(ParseInt(" 42 ", v));
  EXPECT_FALSE(ParseInt("42x", v));
}

// Every digit asked for is printed, for the largest doubles and long precisions too.
TEST(Text, FormattingHasRoomForEveryDigit) {
  EXPECT_EQ(FormatDouble(1.0, 400, 'f'), "1." + std::string(400, '0'));
  const std::string largest = FormatDouble(-1.7976931348623157e308, 100, 'f');
  // In fixed notation -DBL_MAX has 309 integer digits, so its size is the sign, 309 digits, the
  // point and the precision.
  EXPECT_EQ(largest.size(), 1u + 309u + 1u + 100u);
  EXPECT_EQ(largest.substr(0, 8), "-1797693");
  // Precision 0 drops the decimal point, hence the conditional 1 in the expected size.
  for (const int precision : {0, 63, 64, 65})
    EXPECT_EQ(FormatDouble(-1.7976931348623157e308, precision, 'f').size(),
              1u + 309u + (precision > 0 ? 1u : 0u) + static_cast<std::size_t>(precision));
  // 0.5 in 'e' form with 500 digits: the leading digit and point (2), 500 digits, then "e-01" (4).
  EXPECT_EQ(FormatDouble(0.5, 500, 'e').size(), 2u + 500u + 4u);
  EXPECT_EQ(FormatDouble(1e-300, 400, 'g').substr(0, 4), "1.00");
}

TEST(Text, FormattingIsLocaleIndependent) {
  auto check = [] {
    EXPECT_EQ(FormatDouble(1.5, 3, 'f'), "1.500");
    EXPECT_EQ(FormatDouble(0.0001234, 3, 'g'), "0.000123");
    EXPECT_EQ(FormatDouble(1234567.0, 6, 'g'), "1.23457e+06");
    EXPECT_EQ(FormatDouble(2.5, 2, 'e'), "2.50e+00");
    EXPECT_EQ(FormatDoubleShortest(0.1), "0.1");
    EXPECT_EQ(FormatIntW(-17), L"-17");
    double v = 0;
    EXPECT_TRUE(ParseDouble("3.25", v));
    EXPECT_EQ(v, 3.25);
    EXPECT_FALSE(ParseDouble("3,25", v));
  };
  check();
  // The same under a comma-decimal locale, both the C one and the global C++ one.
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "de_DE.UTF-8 missing: run scripts/setup-deps.sh";
  // The global C++ locale is switched too, since streams and std::locale-based formatting read it
  // rather than the C locale.
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  check();
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
}
