// Text conversions and locale-independent numbers.
//
// In memory, wide text is std::wstring (UTF-32 on Linux). Files, archives and
// the wire carry UTF-16LE, UTF-8 or the single-byte Windows-1252 code page;
// every conversion is explicit and never depends on the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> wide. Malformed UTF-8 decodes to U+FFFD; lone surrogates in wide
// text encode as U+FFFD.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// UTF-16 <-> wide. Unpaired surrogates decode to U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// UTF-16LE byte strings (as found in files and frames) <-> wide. An odd
// trailing byte is ignored.
std::string WideToUtf16le(std::wstring_view text);
std::wstring Utf16leToWide(const void* bytes, std::size_t byteCount);

// Windows-1252 <-> wide. Characters the code page lacks become '?'. The
// five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the control
// codes of the same value and are written back as those bytes.
std::string WideToCp1252(std::wstring_view text);
std::wstring Cp1252ToWide(std::string_view bytes);

// The longest prefix of whole characters that fits in the limit.
std::string Utf8Prefix(std::string_view text, std::size_t maxBytes);
std::u16string Utf16Prefix(std::u16string_view text, std::size_t maxUnits);

// Case folding for identifiers (ASCII and Latin-1 letters).
std::wstring ToLowerWide(std::wstring_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

// Result of a scanf-like number scan: leading white space and one sign are
// accepted, then the longest valid number prefix.
struct NumberScan {
  bool matched = false;    // a number prefix was found
  bool overflow = false;   // it is out of the type's range (value is then +-max or +-inf)
  std::size_t used = 0;    // characters consumed, white space included
};

NumberScan ScanDouble(std::string_view text, double& value);
NumberScan ScanDouble(std::wstring_view text, double& value);
NumberScan ScanInt64(std::string_view text, std::int64_t& value);
NumberScan ScanInt64(std::wstring_view text, std::int64_t& value);

// Whole-text parses: true only when the entire text (white space around it
// allowed) is one number within range.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, std::int64_t& value);

// printf-like formatting under the "C" conventions whatever the locale:
// style 'f' (fixed), 'e' (scientific) or 'g' (general) with a precision.
std::string FormatDouble(double value, int precision = 6, char style = 'g');
// The shortest text that reads back to the same double.
std::string FormatDoubleShortest(double value);
std::string FormatInt(std::int64_t value);

std::wstring FormatDoubleW(double value, int precision = 6, char style = 'g');
std::wstring FormatIntW(std::int64_t value);

}  // namespace platform
