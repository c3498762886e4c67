#include "IniProfile.h"

#include "Files.h"
#include "Text.h"

#include <cerrno>
#include <cstdint>
#include <type_traits>
#include <unordered_set>

#include <unistd.h>

namespace platform {
namespace {

enum class Encoding { Utf8, Utf8Bom, Utf16le, Cp1252 };

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f' || c == 0x1A; }

std::wstring_view Trim(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One line of the file as the reader sees it.
struct IniLine {
  enum Kind { Other, Section, Key } m_kind = Other;
  std::wstring_view m_name;   // section or key name, trimmed
  std::wstring_view m_value;  // trimmed value of a key line with '='
  bool m_hasValue = false;
  bool m_blank = false;
  std::wstring_view m_ending;  // "\r\n", "\n", "\r" or "" (last line)
  std::size_t m_begin = 0;     // span in the text, line end included
  std::size_t m_end = 0;
};

struct DecodedText {
  Encoding m_encoding = Encoding::Utf8;
  std::wstring m_text;
};

// The index of the first code of 0x80 or more, or npos. Text below has the
// same bytes in UTF-8 and in Windows-1252, one a character; most settings
// files are such, and plain loops copy them.
template <typename Char>
std::size_t FirstNonAscii(std::basic_string_view<Char> text) {
  const Char* const begin = text.data();
  const Char* const end = begin + text.size();
  for (const Char* code = begin; code != end; ++code) {
    if (static_cast<std::make_unsigned_t<Char>>(*code) >= 0x80) return static_cast<std::size_t>(code - begin);
  }
  return text.npos;
}

template <typename Char>
bool IsAscii(std::basic_string_view<Char> text) {
  return FirstNonAscii(text) == text.npos;
}

template <typename To, typename From>
std::basic_string<To> CopyAscii(std::basic_string_view<From> text) {
  std::basic_string<To> copy(text.size(), To{});
  To* out = copy.data();
  const From* const end = text.data() + text.size();
  for (const From* in = text.data(); in != end; ++in) *out++ = static_cast<To>(*in);
  return copy;
}

std::wstring FromUtf8(std::string_view bytes) {
  return IsAscii(bytes) ? CopyAscii<wchar_t>(bytes) : Utf8ToWide(bytes);
}

std::string ToUtf8(std::wstring_view text) { return IsAscii(text) ? CopyAscii<char>(text) : WideToUtf8(text); }

// Whether bytes begin with a character in valid UTF-8 (it reads back as
// itself).
bool BeginsWithUtf8Character(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4);
  return head.starts_with(WideToUtf8(Utf8ToWide(head).substr(0, 1)));
}

// The text of a file's bytes: UTF-8 or UTF-16LE after their byte-order mark,
// UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise (a file whose
// first character beyond ASCII is no UTF-8 is not read as UTF-8 first).
DecodedText Decode(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {Encoding::Utf8Bom, FromUtf8(bytes.substr(3))};
  if (bytes.substr(0, 2) == "\xFF\xFE") return {Encoding::Utf16le, Utf16leToWide(bytes.data() + 2, bytes.size() - 2)};
  const std::size_t high = FirstNonAscii(bytes);
  if (high == bytes.npos) return {Encoding::Utf8, CopyAscii<wchar_t>(bytes)};
  if (BeginsWithUtf8Character(bytes.substr(high))) {
    std::wstring text = Utf8ToWide(bytes);
    if (WideToUtf8(text) == bytes) return {Encoding::Utf8, std::move(text)};
  }
  return {Encoding::Cp1252, Cp1252ToWide(bytes)};
}

std::string EncodeAs(Encoding encoding, std::wstring_view text) {
  switch (encoding) {
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + ToUtf8(text);
    case Encoding::Utf16le: return "\xFF\xFE" + WideToUtf16le(text);
    case Encoding::Cp1252: return IsAscii(text) ? CopyAscii<char>(text) : WideToCp1252(text);
    case Encoding::Utf8: break;
  }
  return ToUtf8(text);
}

// The bytes that read back as text: in the file's own encoding when they do
// (a Windows-1252 file stays single-byte), else UTF-8 marked by its BOM. A
// Windows-1252 file falls back when a character does not fit, or when its
// bytes would pass for UTF-8 and read as other characters (its last byte
// that was not valid UTF-8 has just been overwritten).
std::string Encode(Encoding encoding, std::wstring_view text) {
  std::string bytes = EncodeAs(encoding, text);
  if (encoding == Encoding::Utf8Bom || Decode(bytes).m_text == text) return bytes;
  return EncodeAs(Encoding::Utf8Bom, text);
}

// Length of the line end at text[i]: "\r\n", "\n" or a lone "\r"; 0 for none.
std::size_t LineEndAt(std::wstring_view text, std::size_t i) {
  if (text[i] == L'\n') return 1;
  if (text[i] != L'\r') return 0;
  return i + 1 < text.size() && text[i + 1] == L'\n' ? 2 : 1;
}

}  // namespace

// The decoded text of an ini file with its lines classified. Lines point into
// m_text: rebuild them after any change to it.
class IniDocument {
 public:
  // Reads path; a missing file is an empty document. False when the file
  // exists but cannot be read whole.
  bool Load(const std::string& path) {
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kIniFileMaxBytes)) return false;
    LoadBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return true;
  }

  // The document of the bytes of a file.
  void LoadBytes(std::string_view bytes) {
    DecodedText decoded = Decode(bytes);
    m_encoding = decoded.m_encoding;
    m_text = std::move(decoded.m_text);
    Parse();
    m_newline = NewlineOf(m_text);
  }

  // Writes the document unless its bytes would exceed what Load accepts (a
  // file that would read as defaults after).
  bool Save(const std::string& path) const {
    const std::string bytes = Encode(m_encoding, m_text);
    return bytes.size() <= kIniFileMaxBytes && WriteFileAtomically(path, bytes);
  }

  const std::vector<IniLine>& Lines() const { return m_lines; }

  // Index of the first header of the section, or npos.
  std::size_t FindSection(std::wstring_view section) const {
    section = Trim(section);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
      if (m_lines[i].m_kind == IniLine::Section && EqualsNoCase(m_lines[i].m_name, section)) return i;
    }
    return npos;
  }

  // Index one past the last line of the section that starts at header.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].m_kind != IniLine::Section) ++i;
    return i;
  }

  // Index of the first line of key in the section, or npos.
  std::size_t FindKey(std::size_t header, std::wstring_view key) const {
    key = Trim(key);
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      if (m_lines[i].m_kind == IniLine::Key && EqualsNoCase(m_lines[i].m_name, key)) return i;
    }
    return npos;
  }

  // Replaces the text of lines [first, last) and classifies the lines again.
  void Replace(std::size_t first, std::size_t last, std::wstring_view text) {
    const std::size_t begin = first < m_lines.size() ? m_lines[first].m_begin : m_text.size();
    const std::size_t end = last > first ? m_lines[last - 1].m_end : begin;
    m_text.replace(begin, end - begin, text);
    KeepLineApart(m_text, begin);
    Parse();
  }

  // Removes the lines whose flag is set (one flag per line) in one pass over
  // the text, then classifies the lines again.
  void RemoveLines(const std::vector<bool>& removed) {
    std::wstring text;
    text.reserve(m_text.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
      if (removed[i]) continue;
      const std::size_t at = text.size();
      text.append(m_text, m_lines[i].m_begin, m_lines[i].m_end - m_lines[i].m_begin);
      KeepLineApart(text, at);
    }
    m_text = std::move(text);
    Parse();
  }

  // Inserts whole lines before line index (or at the end), ending an
  // unterminated last line first.
  void InsertLines(std::size_t index, std::wstring_view lines) {
    if (index >= m_lines.size()) {
      std::wstring text(lines);
      if (!m_text.empty() && LineEndAt(m_text, m_text.size() - 1) == 0) text.insert(0, m_newline);
      Replace(m_lines.size(), m_lines.size(), text);
    } else {
      Replace(index, index, lines);
    }
  }

  const std::wstring& Newline() const { return m_newline; }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  // An LF at text[at] right after the lone CR that ends the line before would
  // join the two into one CRLF, taking a line away: that LF starts a CRLF of
  // its own.
  static void KeepLineApart(std::wstring& text, std::size_t at) {
    if (at > 0 && at < text.size() && text[at - 1] == L'\r' && text[at] == L'\n') text.insert(at, 1, L'\r');
  }

  // The line end new lines take: that of the first line ended by an LF,
  // else a lone CR when the lines end so, else LF.
  static std::wstring NewlineOf(std::wstring_view text) {
    const std::size_t lf = text.find(L'\n');
    if (lf != std::wstring_view::npos) return lf > 0 && text[lf - 1] == L'\r' ? L"\r\n" : L"\n";
    return text.find(L'\r') != std::wstring_view::npos ? L"\r" : L"\n";
  }

  void Parse() {
    const std::wstring_view text(m_text);
    const wchar_t* const codes = text.data();
    const std::size_t size = text.size();
    // One allocation for all the lines: a file of short lines would otherwise
    // spend its time growing the list.
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < size; ++i) lineEnds += codes[i] == L'\n';
    m_lines.clear();
    m_lines.reserve(lineEnds + 1);
    bool inSection = false;
    for (std::size_t begin = 0; begin < size;) {
      std::size_t endOfText = begin;
      while (endOfText < size && codes[endOfText] != L'\r' && codes[endOfText] != L'\n') ++endOfText;
      const std::size_t end = endOfText == size ? endOfText : endOfText + LineEndAt(text, endOfText);
      IniLine line = Classify(text.substr(begin, endOfText - begin), inSection);
      line.m_ending = text.substr(endOfText, end - endOfText);
      line.m_begin = begin;
      line.m_end = end;
      inSection = inSection || line.m_kind == IniLine::Section;
      m_lines.push_back(line);
      begin = end;
    }
  }

  // Classifies the text of a line, its line end left out.
  static IniLine Classify(std::wstring_view lineText, bool inSection) {
    IniLine line;
    const std::wstring_view text = Trim(lineText);
    line.m_blank = text.empty();
    if (text.empty() || text.front() == L';') return line;
    if (text.front() == L'[') {
      const std::size_t close = text.rfind(L']');
      if (close == std::wstring_view::npos) return line;
      line.m_kind = IniLine::Section;
      line.m_name = Trim(text.substr(1, close - 1));
      return line;
    }
    if (!inSection) return line;
    const std::size_t equals = text.find(L'=');
    line.m_name = Trim(text.substr(0, equals));
    if (line.m_name.empty()) return line;
    line.m_kind = IniLine::Key;
    if (equals != std::wstring_view::npos) {
      line.m_hasValue = true;
      line.m_value = Trim(text.substr(equals + 1));
    }
    return line;
  }

  std::wstring m_text;
  Encoding m_encoding = Encoding::Utf8;
  std::wstring m_newline = L"\n";
  std::vector<IniLine> m_lines;
};

namespace {

std::wstring_view StripQuotes(std::wstring_view value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// A line break, or a character no file encoding carries (a surrogate or a
// code beyond U+10FFFF would read back as U+FFFD).
bool HasUnwritable(std::wstring_view text) {
  for (const wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (c == L'\r' || c == L'\n' || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return true;
  }
  return false;
}

bool IsWritable(std::wstring_view section, std::optional<std::wstring_view> key,
                std::optional<std::wstring_view> value) {
  if (HasUnwritable(section) || section.find(L']') != std::wstring_view::npos) return false;
  if (key) {
    const std::wstring_view name = Trim(*key);
    if (name.empty() || HasUnwritable(name) || name.find(L'=') != std::wstring_view::npos ||
        name.front() == L'[' || name.front() == L';') {
      return false;
    }
  }
  return !(value && HasUnwritable(*value));
}

// Deletes every section of the name, each from its header to the next one.
bool DeleteSection(IniDocument& doc, std::wstring_view section) {
  section = Trim(section);
  const std::vector<IniLine>& lines = doc.Lines();
  std::vector<bool> removed(lines.size(), false);
  bool any = false;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].m_kind == IniLine::Section) inSection = EqualsNoCase(lines[i].m_name, section);
    removed[i] = inSection;
    any = any || inSection;
  }
  if (any) doc.RemoveLines(removed);
  return any;
}

// Deletes every line of the key in the first section of the name.
bool DeleteKey(IniDocument& doc, std::wstring_view section, std::wstring_view key) {
  const std::size_t header = doc.FindSection(section);
  if (header == IniDocument::npos) return false;
  key = Trim(key);
  const std::vector<IniLine>& lines = doc.Lines();
  std::vector<bool> removed(lines.size(), false);
  bool any = false;
  for (std::size_t i = header + 1, end = doc.SectionEnd(header); i < end; ++i) {
    removed[i] = lines[i].m_kind == IniLine::Key && EqualsNoCase(lines[i].m_name, key);
    any = any || removed[i];
  }
  if (any) doc.RemoveLines(removed);
  return any;
}

// The text stored for a value: the value itself, or, when reading would take
// blanks or a pair of quotes from around it, the value inside one more pair of
// double quotes, which the reader (here and on Windows) takes off again.
std::wstring StoredValue(std::wstring_view value) {
  if (Trim(value).size() == value.size() && StripQuotes(value).size() == value.size()) return std::wstring(value);
  return L"\"" + std::wstring(value) + L"\"";
}

void SetKey(IniDocument& doc, std::wstring_view section, std::wstring_view key, std::wstring_view text) {
  const std::wstring value = StoredValue(text);
  const std::wstring& nl = doc.Newline();
  const std::size_t header = doc.FindSection(section);
  if (header == IniDocument::npos) {
    std::wstring text = doc.Lines().empty() ? L"" : nl;
    text += L"[" + std::wstring(Trim(section)) + L"]" + nl + std::wstring(Trim(key)) + L"=" + std::wstring(value) + nl;
    doc.InsertLines(IniDocument::npos, text);
    return;
  }
  const std::size_t found = doc.FindKey(header, key);
  if (found != IniDocument::npos) {
    const IniLine& line = doc.Lines()[found];
    doc.Replace(found, found + 1, std::wstring(line.m_name) + L"=" + std::wstring(value) + std::wstring(line.m_ending));
    return;
  }
  // After the last non-blank line of the section, so blank separators stay last.
  std::size_t at = doc.SectionEnd(header);
  while (at > header + 1 && doc.Lines()[at - 1].m_blank) --at;
  doc.InsertLines(at, std::wstring(Trim(key)) + L"=" + std::wstring(value) + nl);
}

std::vector<std::wstring> UniqueNames(const IniDocument& doc, std::size_t first, std::size_t last,
                                      IniLine::Kind kind) {
  std::vector<std::wstring> names;
  std::unordered_set<std::wstring> seen;  // folded to lower case
  for (std::size_t i = first; i < last; ++i) {
    const IniLine& line = doc.Lines()[i];
    if (line.m_kind == kind && seen.insert(ToLowerWide(line.m_name)).second) names.emplace_back(line.m_name);
  }
  return names;
}

}  // namespace

IniReader::IniReader(const std::string& path) : m_document(std::make_unique<IniDocument>()) {
  if (!m_document->Load(path)) m_document.reset();
}

IniReader::IniReader() : m_document(std::make_unique<IniDocument>()) {}

IniReader IniReader::FromBytes(std::string_view bytes) {
  IniReader reader;
  reader.m_document->LoadBytes(bytes);
  return reader;
}

IniReader::~IniReader() = default;
IniReader::IniReader(IniReader&&) noexcept = default;
IniReader& IniReader::operator=(IniReader&&) noexcept = default;

std::wstring IniReader::GetString(std::wstring_view section, std::wstring_view key,
                                  std::wstring_view defaultValue) const {
  if (!m_document) return std::wstring(defaultValue);
  const IniDocument& doc = *m_document;
  const std::size_t header = doc.FindSection(section);
  if (header == IniDocument::npos) return std::wstring(defaultValue);
  const std::size_t found = doc.FindKey(header, key);
  if (found == IniDocument::npos || !doc.Lines()[found].m_hasValue) return std::wstring(defaultValue);
  return std::wstring(StripQuotes(doc.Lines()[found].m_value));
}

std::wstring GetProfileString(const std::string& path, std::wstring_view section, std::wstring_view key,
                              std::wstring_view defaultValue) {
  return IniReader(path).GetString(section, key, defaultValue);
}

int GetProfileInt(const std::string& path, std::wstring_view section, std::wstring_view key, int defaultValue) {
  const std::wstring text = GetProfileString(path, section, key, L"");
  if (text.empty()) return defaultValue;
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - L'0');
  }
  if (negative) value = 0u - value;
  return static_cast<int>(static_cast<std::int32_t>(value));
}

bool WriteProfileString(const std::string& path, std::wstring_view section, std::optional<std::wstring_view> key,
                        std::optional<std::wstring_view> value) {
  if (!IsWritable(section, key, value)) return false;
  IniDocument doc;
  if (!doc.Load(path)) return false;
  if (!key) return !DeleteSection(doc, section) || doc.Save(path);
  if (!value) return !DeleteKey(doc, section, *key) || doc.Save(path);
  SetKey(doc, section, *key, *value);
  return doc.Save(path);
}

std::vector<std::wstring> GetSectionNames(const std::string& path) {
  IniDocument doc;
  if (!doc.Load(path)) return {};
  return UniqueNames(doc, 0, doc.Lines().size(), IniLine::Section);
}

std::vector<std::wstring> GetKeyNames(const std::string& path, std::wstring_view section) {
  IniDocument doc;
  if (!doc.Load(path)) return {};
  const std::size_t header = doc.FindSection(section);
  if (header == IniDocument::npos) return {};
  return UniqueNames(doc, header + 1, doc.SectionEnd(header), IniLine::Key);
}

}  // namespace platform
