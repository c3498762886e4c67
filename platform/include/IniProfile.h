// Ini files with the private-profile semantics of the system the kit came
// from.
//
// Reading: sections and keys compare without regard to case (ASCII and
// Latin-1) and without their surrounding blanks; a value is the text after the
// first '=' with blanks trimmed and one pair of matching surrounding quotes
// (double or single) removed. A line whose first non-blank character is ';' is
// a comment; a line "name" without '=' is a key without a value (listed, but
// read as the default); keys before the first section are ignored; when a
// section or a key appears twice the first one wins. A line ends at CRLF, LF
// or a lone CR. Files are UTF-8, with or without a BOM, or UTF-16LE with a
// BOM; bytes that are not valid UTF-8 read as Windows-1252. A missing or
// unreadable file (or one above kIniFileMaxBytes) answers the defaults.
//
// Writing keeps every other line as it is, along with the file's line ends
// (a new file is UTF-8 with LF), and replaces the file atomically. The file
// keeps its encoding whenever its bytes read back, under the detection
// above, as the text written; otherwise the whole file turns UTF-8 with a
// BOM. So a Windows-1252 file stays Windows-1252 unless a character does not
// fit, or unless its bytes would pass for UTF-8 once its last byte that was
// not valid UTF-8 is overwritten (they would read as other characters). A
// value that reading would take blanks or a pair of quotes from (" x ",
// "\"x\"", "'x'") is stored inside one more pair of double quotes, which
// this reader and the system's profile functions both take off: it reads back
// as written, here and in the tools of Windows. Deleting and reading cost time
// in proportion to the file's size.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The largest ini file read (16 MiB); a write never makes a file larger.
inline constexpr std::uint64_t kIniFileMaxBytes = 16u << 20;

class IniDocument;

// One ini file read once, for reading many of its keys (GetProfileString
// reads the whole file for each key). A file that cannot be read answers
// the defaults.
class IniReader {
 public:
  explicit IniReader(const std::string& path);
  // The content of a file given as its bytes.
  static IniReader FromBytes(std::string_view bytes);
  ~IniReader();
  IniReader(IniReader&&) noexcept;
  IniReader& operator=(IniReader&&) noexcept;

  // As GetProfileString, from what was read.
  std::wstring GetString(std::wstring_view section, std::wstring_view key, std::wstring_view defaultValue) const;

 private:
  IniReader();

  std::unique_ptr<IniDocument> m_document;  // null when the file could not be read
};

// The value of key in section, or defaultValue when the file, the section,
// the key or its '=' is missing.
std::wstring GetProfileString(const std::string& path, std::wstring_view section, std::wstring_view key,
                              std::wstring_view defaultValue);

// The leading decimal number of the value (blanks and one sign allowed, then
// digits; "12abc" gives 12, "0x10" gives 0, "abc" gives 0), kept to 32 bits as
// the system does (wrapping around). defaultValue when the value is missing or
// empty.
int GetProfileInt(const std::string& path, std::wstring_view section, std::wstring_view key, int defaultValue);

// Sets key = value in section, creating the file and the section when
// missing. With no value the key is deleted from the section; with no key the
// whole section is deleted (every section of that name). Deleting what is not
// there changes nothing and succeeds. Fails, changing nothing, when the file
// exists but cannot be read, when it cannot be written, when its bytes would
// exceed kIniFileMaxBytes (after the change, in the encoding it then takes),
// and for names and values that would read back as something else: a line
// break anywhere, a surrogate or a code beyond U+10FFFF, an empty key, a key
// with '=' or beginning with '[' or ';', a section with ']'.
bool WriteProfileString(const std::string& path, std::wstring_view section, std::optional<std::wstring_view> key,
                        std::optional<std::wstring_view> value);

// Section names in file order, each name once (first spelling).
std::vector<std::wstring> GetSectionNames(const std::string& path);
// Key names of the first section of that name, in file order, each once.
std::vector<std::wstring> GetKeyNames(const std::string& path, std::wstring_view section);

}  // namespace platform
