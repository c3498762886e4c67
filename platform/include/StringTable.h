// String tables: texts by (language, string id), one table per deliverable
// (each deliverable links its own copy of this library), and a printf-like
// formatter for the texts' "%s", "%d", "%6.3lf"... placeholders.
//
// The current language is set by the owner of the language setting; the C
// locale plays no part, neither in the choice of the text nor in the numbers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

constexpr unsigned LANG_ENGLISH_US = 1033;
constexpr unsigned LANG_FRENCH = 1036;
constexpr unsigned LANG_GERMAN = 1031;
constexpr unsigned LANG_JAPANESE = 1041;

struct StringResource {
  unsigned id;
  const wchar_t* text;
};

// Adds texts for a language; a text registered again under the same id
// replaces the earlier one.
void RegisterStrings(unsigned language, std::span<const StringResource> strings);
void RegisterString(unsigned language, unsigned id, std::wstring_view text);

// One text of a string table in its four languages; a null translation is
// left out, so that the English text stands for it.
struct StringTranslation {
  unsigned id;
  const wchar_t* english;
  const wchar_t* french;
  const wchar_t* german;
  const wchar_t* japanese;
};

// Registers every text of a table (static storage) under its languages, the
// first time the table is given: later calls with the same table do nothing,
// so a caller may register before each use.
void RegisterTranslations(std::span<const StringTranslation> table);

// The text in the current language, else in English, else empty.
std::wstring LoadString(unsigned id);
// The text in the given language, else in English, else empty.
std::wstring LoadString(unsigned id, unsigned language);

// The ids that hold a text in any language, in increasing order.
std::vector<unsigned> RegisteredStringIds();

// The language of LoadString (1033 until set).
void SetLanguage(unsigned language);
unsigned GetLanguage();

// One argument of FormatMessage: a number, a character or a text.
class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, Char, Text };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> &&
                                             !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t>,
                                         int> = 0>
  FormatArg(T value) : m_kind(Kind::Signed), m_signed(value), m_bits(sizeof(T) * 8) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
                                 !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char>,
                             int> = 0>
  FormatArg(T value) : m_kind(Kind::Unsigned), m_unsigned(value), m_bits(sizeof(T) * 8) {}
  FormatArg(bool value) : m_kind(Kind::Signed), m_signed(value ? 1 : 0) {}
  FormatArg(double value) : m_kind(Kind::Double), m_double(value) {}
  FormatArg(float value) : m_kind(Kind::Double), m_double(value) {}
  FormatArg(wchar_t value) : m_kind(Kind::Char), m_unsigned(static_cast<std::uint32_t>(value)) {}
  FormatArg(char value) : m_kind(Kind::Char), m_unsigned(static_cast<unsigned char>(value)) {}
  // Wide texts are viewed (they outlive the call); a null pointer reads "(null)".
  FormatArg(const wchar_t* text) : m_kind(Kind::Text), m_text(text ? text : L"(null)") {}
  FormatArg(const std::wstring& text) : m_kind(Kind::Text), m_text(text) {}
  FormatArg(std::wstring_view text) : m_kind(Kind::Text), m_text(text) {}
  // Narrow texts are UTF-8 and are converted.
  FormatArg(const char* text);
  FormatArg(const std::string& text);
  FormatArg(std::string_view text);

  Kind kind() const { return m_kind; }
  std::int64_t AsSigned() const;
  std::uint64_t AsUnsigned() const;  // negative values wrap at the argument's width
  double AsDouble() const;
  std::wstring AsText() const;

 private:
  Kind m_kind;
  std::int64_t m_signed = 0;
  std::uint64_t m_unsigned = 0;
  double m_double = 0;
  unsigned m_bits = 64;
  std::wstring_view m_text;
  std::wstring m_owned;  // converted narrow text (m_owns set)
  bool m_owns = false;
};

// printf-like formatting with the "C" conventions: flags "-+ 0#", width and
// precision (digits or "*"), length modifiers (h, l, ll, L, z, j, t, I64)
// accepted and ignored, conversions d i u x X o c s S f F e E g G and "%%".
// A missing argument formats as nothing; an argument of another kind is
// converted (a number for "%s" prints as decimal, a text for "%d" prints as
// itself). An unknown conversion is copied as it stands.
std::wstring FormatText(std::wstring_view format, std::span<const FormatArg> args);

template <typename... Args>
std::wstring FormatMessage(std::wstring_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatText(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatText(format, list);
  }
}

}  // namespace platform
