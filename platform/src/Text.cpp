/*
 * Converts text between wide strings and UTF-8, UTF-16, UTF-16LE bytes and Windows-1252, cuts
 * encoded text without splitting a character, folds case, and scans and formats numbers without
 * depending on the locale. Each conversion works one code point at a time, and invalid sequences,
 * lone surrogates and values above 0x10FFFF become U+FFFD instead of failing. The Scan functions
 * report whether a number matched, how many characters it used and whether it overflowed. The
 * Parse functions call them and also require that only whitespace follows. The wide-string
 * scanners narrow to ASCII first, so both widths share one parser.
 */
#include "Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform {
namespace {

// Substituted wherever input cannot be represented, so no conversion here ever fails.
constexpr char32_t kReplacement = 0xFFFD;

// Covers both high (D800–DBFF) and low (DC00–DFFF) halves; neither is a valid code point on its
// own.
bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

void AppendUtf8(std::string& out, char32_t c) {
  // Replacing invalid values first guarantees well-formed UTF-8 output from the branches below.
  if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For example, c = 0xE9 gives 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i]; returns its length (at least 1).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& c) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) { c = b0; return 1; }
  std::size_t len;
  char32_t min;
  // The lead byte fixes the sequence length, its payload bits and the smallest value that length
  // may encode; a stray continuation byte or a byte of 0xF8 or above lands in the last branch.
  if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; min = 0x10000; }
  else { c = kReplacement; return 1; }
  // A truncated or broken sequence consumes only its lead byte, so the following byte is decoded
  // again as a fresh start.
  if (i + len > text.size()) { c = kReplacement; return 1; }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) { c = kReplacement; return 1; }
    c = (c << 6) | (b & 0x3F);
  }
  // An overlong form such as C0 80 decodes to 0, which is below min 0x80, so it becomes U+FFFD but
  // still consumes both bytes.
  if (c < min || c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
  return len;
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

template <typename Char>
std::string Narrow(std::basic_string_view<Char> text) {
  // Numbers are ASCII: anything else ends the scan, so map it to a stopper.
  std::string out;
  out.reserve(text.size());
  // Plain truncation could turn a wide character into an ASCII digit (0x131 would become 0x31,
  // '1'); 0x7f is neither digit, sign nor space.
  for (Char c : text) out += (static_cast<char32_t>(c) < 0x80) ? static_cast<char>(c) : '\x7f';
  return out;
}

// The power of ten of the first significant digit of a decimal number text
// [first, last) ("123.4e5" -> 7, "0.00123" -> -3); 0 when it has none. Tells
// a number too large for a double from one too small.
std::int64_t LeadingDigitExponent(const char* first, const char* last) {
  std::int64_t position = -1;  // of the first significant digit, from the units digit
  std::int64_t integerDigits = 0;
  bool seenPoint = false;
  bool seenSignificant = false;
  const char* p = first;
  // Scans only the mantissa; the exponent after 'e' or 'E' is added at the end.
  for (; p < last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      seenPoint = true;
    } else if (!seenSignificant && *p == '0') {
      // Zeros between the point and the first significant digit move the position down: in
      // "0.00123" two zeros take it from -1 to -3.
      if (seenPoint) --position;
    } else if (!seenSignificant) {
      seenSignificant = true;
      if (!seenPoint) integerDigits = 1;
    } else if (!seenPoint) {
      ++integerDigits;
    }
  }
  if (!seenSignificant) return 0;
  // Integer digits win over the fractional count: "123.4" has 3 integer digits, so position 2.
  if (integerDigits > 0) position = integerDigits - 1;
  std::int64_t exponent = 0;
  if (p < last) {
    const char* digits = p + 1;
    const bool negative = digits < last && *digits == '-';
    if (digits < last && (*digits == '-' || *digits == '+')) ++digits;
    for (; digits < last && *digits >= '0' && *digits <= '9'; ++digits)
      exponent = std::min<std::int64_t>(exponent * 10 + (*digits - '0'), std::int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  // "123.4e5" gives 2 + 5 = 7.
  return position + exponent;
}

// The six C whitespace characters, tested directly so the locale plays no part.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool EqualsIgnoringCase(char32_t a, char32_t b) {
  auto lower = [](char32_t c) -> char32_t {
    // Only ASCII A–Z and Latin-1 0xC0–0xDE, skipping 0xD7 which is not a letter, map 32 higher;
    // all other characters compare exactly.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    return c;
  };
  return lower(a) == lower(b);
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  // Each wide character is taken as one code point, so a surrogate half stored in a wide string
  // becomes U+FFFD on its own.
  for (wchar_t c : text) AppendUtf8(out, static_cast<char32_t>(c));
  return out;
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t c;
    // DecodeUtf8 always returns at least 1, so the loop ends even on garbage.
    i += DecodeUtf8(text, i, c);
    out += static_cast<wchar_t>(c);
  }
  return out;
}

std::u16string WideToUtf16(std::wstring_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    auto c = static_cast<char32_t>(w);
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      // U+1F600 gives 0xF600 here, then 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 = DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
  }
  return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Only a high half followed by a low half combines; any unpaired half is replaced below.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(c)) {
      c = kReplacement;
    }
    out += static_cast<wchar_t>(c);
  }
  return out;
}

std::string WideToUtf16le(std::wstring_view text) {
  const std::u16string units = WideToUtf16(text);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    // Low byte first, as UTF-16LE requires.
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::wstring Utf16leToWide(const void* bytes, std::size_t byteCount) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::u16string units;
  units.reserve(byteCount / 2);
  // An odd trailing byte cannot form a unit and is dropped.
  for (std::size_t i = 0; i + 1 < byteCount; i += 2)
    units += static_cast<char16_t>(p[i] | (p[i + 1] << 8));
  return Utf16ToWide(units);
}

std::string WideToCp1252(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    char byte = '?';
    // The five unassigned bytes decode to the control codes of their value
    // and encode back to themselves.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (c < 0xA0 && kCp1252High[c - 0x80] == 0)) {
      byte = static_cast<char>(c);
    } else {
      // Linear reverse lookup; zero entries are skipped so U+0000 never matches, and a character
      // found nowhere stays '?'.
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] != 0 && kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
    }
    out += byte;
  }
  return out;
}

std::wstring Cp1252ToWide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // An unassigned byte passes through as the control code of the same value, matching what
    // WideToCp1252 writes back.
    if (b >= 0x80 && b < 0xA0)
      out += static_cast<wchar_t>(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b);
    else
      out += static_cast<wchar_t>(b);
  }
  return out;
}

std::string Utf8Prefix(std::string_view text, std::size_t maxBytes) {
  // Text that already fits is returned whole, which also covers maxBytes at or past the end.
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::u16string Utf16Prefix(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return std::u16string(text);
  std::size_t end = maxUnits;
  // A kept high surrogate would lose its partner, so it is dropped: D83D DE00 cut at 1 unit gives
  // an empty string.
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
  return std::u16string(text.substr(0, end));
}

std::wstring ToLowerWide(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out)
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 32;
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  // Folding never changes length, so different sizes can never be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!EqualsIgnoringCase(static_cast<char32_t>(a[i]), static_cast<char32_t>(b[i]))) return false;
  return true;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  // Folds only A–Z, on copies of both strings.
  return ToLowerAscii(a) == ToLowerAscii(b);
}

NumberScan ScanDouble(std::string_view text, double& value) {
  NumberScan scan;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  // The sign is taken here because from_chars rejects a leading '+'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no sign of its own: a second sign is not a number.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return scan;
  double magnitude = 0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  // General accepts both fixed and scientific forms and no hex.
  const auto [ptr, ec] = std::from_chars(first, last, magnitude, std::chars_format::general);
  // No digits: matched stays false and value is left untouched.
  if (ptr == first) return scan;
  scan.matched = true;
  // used counts from the start of text, leading whitespace and sign included.
  scan.used = static_cast<std::size_t>(ptr - text.data());
  if (ec == std::errc::result_out_of_range) {
    // Underflow rounds to zero; overflow is reported.
    if (LeadingDigitExponent(first, ptr) < 0) {
      magnitude = 0.0;
    } else {
      scan.overflow = true;
      magnitude = std::numeric_limits<double>::infinity();
    }
  }
  // The sign is applied afterwards, so "-0" yields -0.0.
  value = negative ? -magnitude : magnitude;
  return scan;
}

NumberScan ScanDouble(std::wstring_view text, double& value) {
  // Narrowing is one character per character, so used counts wide characters too.
  return ScanDouble(std::string_view(Narrow(text)), value);
}

NumberScan ScanInt64(std::string_view text, std::int64_t& value) {
  NumberScan scan;
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t digitsStart = i;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const unsigned d = static_cast<unsigned>(text[i] - '0');
    // Digits are still consumed after an overflow, so used spans the whole run of digits.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
    else magnitude = magnitude * 10 + d;
    ++i;
  }
  // A lone sign or blank text has no digits and does not match.
  if (i == digitsStart) return scan;
  scan.matched = true;
  scan.used = i;
  // The negative side allows one more, 2^63, so INT64_MIN can be written out.
  const std::uint64_t limit = negative ? std::uint64_t(1) << 63 : (std::uint64_t(1) << 63) - 1;
  if (overflow || magnitude > limit) {
    scan.overflow = true;
    value = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  } else {
    // 0 - magnitude wraps in unsigned arithmetic, so a magnitude of 2^63 becomes INT64_MIN without
    // signed overflow.
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }
  return scan;
}

NumberScan ScanInt64(std::wstring_view text, std::int64_t& value) {
  return ScanInt64(std::string_view(Narrow(text)), value);
}

namespace {
bool OnlySpaceFrom(std::string_view text, std::size_t i) {
  // True when i is at or past the end.
  for (; i < text.size(); ++i)
    if (!IsSpace(text[i])) return false;
  return true;
}
}  // namespace

bool ParseDouble(std::string_view text, double& value) {
  double v = 0;
  const NumberScan s = ScanDouble(text, v);
  // Trailing whitespace is allowed, any other trailing character fails; value changes only on
  // success.
  if (!s.matched || s.overflow || !OnlySpaceFrom(text, s.used)) return false;
  value = v;
  return true;
}

bool ParseInt(std::string_view text, std::int64_t& value) {
  std::int64_t v = 0;
  const NumberScan s = ScanInt64(text, v);
  if (!s.matched || s.overflow || !OnlySpaceFrom(text, s.used)) return false;
  value = v;
  return true;
}

std::string FormatDouble(double value, int precision, char style) {
  // NaN keeps its sign here, unlike FormatDoubleShortest.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::chars_format fmt = std::chars_format::general;
  if (style == 'f') fmt = std::chars_format::fixed;
  else if (style == 'e') fmt = std::chars_format::scientific;
  // Any negative precision means the default of 6.
  if (precision < 0) precision = 6;
  // Precision 0 in 'g' style counts as 1 significant digit, as in printf.
  if (style == 'g' && precision == 0) precision = 1;
  // Room for the 309 integer digits of the largest double, its sign and
  // point, an exponent, and every digit the precision asks for: on the
  // stack for the usual precisions.
  constexpr int kStackPrecision = 64;
  char stack[kStackPrecision + 330];
  std::string heap;
  char* buffer = stack;
  std::size_t room = sizeof stack;
  // Larger precisions get a heap buffer sized by the same rule: precision plus 330.
  if (precision > kStackPrecision) {
    heap.resize(static_cast<std::size_t>(precision) + 330);
    buffer = heap.data();
    room = heap.size();
  }
  const auto [ptr, ec] = std::to_chars(buffer, buffer + room, value, fmt, precision);
  // Formatting failure returns an empty string.
  if (ec != std::errc()) return {};
  return std::string(buffer, ptr);
}

std::string FormatDoubleShortest(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back to the same double.
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

std::string FormatInt(std::int64_t value) {
  char buffer[32];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ptr);
}

std::wstring FormatDoubleW(double value, int precision, char style) {
  const std::string s = FormatDouble(value, precision, style);
  // The formatted text is ASCII, so widening each byte is exact.
  return std::wstring(s.begin(), s.end());
}

std::wstring FormatIntW(std::int64_t value) {
  const std::string s = FormatInt(value);
  return std::wstring(s.begin(), s.end());
}

}  // namespace platform
