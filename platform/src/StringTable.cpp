/*
 * Holds the program's localised texts, keyed by language and id, in one process-wide table behind
 * a shared mutex, together with the current language. Registration replaces texts, lookups take a
 * shared lock, and a missing text falls back to US English and then to the empty text. FormatText
 * is a printf-like formatter over FormatArg values: ParseSpec reads each conversion, ArgCursor
 * hands out the arguments in order, and FormatOne turns one argument into padded text.
 */
#include "StringTable.h"

#include "Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>

namespace platform {
namespace {

struct Table {
  std::shared_mutex mutex;
  std::map<std::pair<unsigned, unsigned>, std::wstring> texts;  // (language, id)
  unsigned language = LANG_ENGLISH_US;
  // Keyed by the address of a table's first element, so each table is applied only once.
  std::set<const void*> translations;  // the translation tables registered
};

Table& TheTable() {
  static Table table;
  return table;
}

// Finds a text under the lock held by the caller.
const std::wstring* Find(const Table& table, unsigned language, unsigned id) {
  const auto it = table.texts.find({language, id});
  return it == table.texts.end() ? nullptr : &it->second;
}

// A text registered under the language itself wins; then US English; then the empty text.
std::wstring Lookup(unsigned id, unsigned language) {
  Table& table = TheTable();
  std::shared_lock lock(table.mutex);
  if (const std::wstring* text = Find(table, language, id)) return *text;
  if (const std::wstring* text = Find(table, LANG_ENGLISH_US, id)) return *text;
  return {};
}

}  // namespace

// A later registration of the same language and id replaces the earlier text; a null text is
// stored as the empty text.
void RegisterStrings(unsigned language, std::span<const StringResource> strings) {
  Table& table = TheTable();
  std::unique_lock lock(table.mutex);
  for (const StringResource& s : strings)
    table.texts[{language, s.id}] = s.text ? s.text : L"";
}

void RegisterString(unsigned language, unsigned id, std::wstring_view text) {
  Table& table = TheTable();
  std::unique_lock lock(table.mutex);
  table.texts[{language, id}] = std::wstring(text);
}

void RegisterTranslations(std::span<const StringTranslation> table) {
  Table& strings = TheTable();
  std::unique_lock lock(strings.mutex);
  // A second call with the same table returns at once and does not overwrite texts registered
  // since the first call.
  if (!strings.translations.insert(table.data()).second) return;
  for (const StringTranslation& t : table) {
    const std::pair<unsigned, const wchar_t*> languages[] = {
        {LANG_ENGLISH_US, t.english}, {LANG_FRENCH, t.french}, {LANG_GERMAN, t.german}, {LANG_JAPANESE, t.japanese}};
    for (const auto& [language, text] : languages)
      if (text) strings.texts[{language, t.id}] = text;
  }
}

std::wstring LoadString(unsigned id) { return Lookup(id, GetLanguage()); }

std::wstring LoadString(unsigned id, unsigned language) { return Lookup(id, language); }

std::vector<unsigned> RegisteredStringIds() {
  Table& table = TheTable();
  std::shared_lock lock(table.mutex);
  std::set<unsigned> ids;
  // The set gives each id once, in ascending order, whatever the number of languages that have it.
  for (const auto& [key, text] : table.texts) ids.insert(key.second);
  return {ids.begin(), ids.end()};
}

void SetLanguage(unsigned language) {
  Table& table = TheTable();
  std::unique_lock lock(table.mutex);
  table.language = language;
}

unsigned GetLanguage() {
  Table& table = TheTable();
  std::shared_lock lock(table.mutex);
  return table.language;
}

// ---------------------------------------------------------------------------
// Arguments

FormatArg::FormatArg(const char* text)
    : m_kind(Kind::Text), m_owned(text ? Utf8ToWide(text) : L"(null)"), m_owns(true) {}
// Text arguments are converted from UTF-8 and owned; a null const char* prints as "(null)".
FormatArg::FormatArg(const std::string& text)
    : m_kind(Kind::Text), m_owned(Utf8ToWide(text)), m_owns(true) {}
FormatArg::FormatArg(std::string_view text)
    : m_kind(Kind::Text), m_owned(Utf8ToWide(text)), m_owns(true) {}

std::int64_t FormatArg::AsSigned() const {
  switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned:
    case Kind::Char: return static_cast<std::int64_t>(m_unsigned);
    case Kind::Double: {
      // Truncates toward zero like a C cast, clamped to the range.
      if (std::isnan(m_double)) return 0;
      // 9.2233720368547758e18 is 2^63, the first double above the int64 range, so larger values
      // give the maximum instead of an undefined cast.
      if (m_double >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
      if (m_double <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(m_double);
    }
    case Kind::Text: break;
  }
  return 0;
}

std::uint64_t FormatArg::AsUnsigned() const {
  // A double goes through AsSigned, so it is truncated and clamped before conversion to unsigned.
  if (m_kind != Kind::Signed) return static_cast<std::uint64_t>(m_kind == Kind::Double ? AsSigned() : m_unsigned);
  const auto bits = static_cast<std::uint64_t>(m_signed);
  // A signed value keeps only its own m_bits low bits: with 32 bits, -1 gives 0xFFFFFFFF, as %x
  // prints a negative int in C.
  return m_bits >= 64 ? bits : bits & ((std::uint64_t(1) << m_bits) - 1);
}

double FormatArg::AsDouble() const {
  switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned:
    case Kind::Char: return static_cast<double>(m_unsigned);
    case Kind::Double: return m_double;
    case Kind::Text: break;
  }
  return 0;
}

std::wstring FormatArg::AsText() const {
  switch (m_kind) {
    case Kind::Signed: return FormatIntW(m_signed);
    case Kind::Unsigned: {
      const std::string digits = std::to_string(m_unsigned);
      return std::wstring(digits.begin(), digits.end());
    }
    case Kind::Double: {
      const std::string digits = FormatDoubleShortest(m_double);
      return std::wstring(digits.begin(), digits.end());
    }
    case Kind::Char: return std::wstring(1, static_cast<wchar_t>(m_unsigned));
    case Kind::Text: break;
  }
  // Text arguments either own their converted copy or refer to m_text.
  return m_owns ? m_owned : std::wstring(m_text);
}

// ---------------------------------------------------------------------------
// Formatter

namespace {

// Widths and precisions beyond this are taken as this.
constexpr int kMaxWidth = 100000;

struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  // -1 means no precision was given; 0 is a real precision.
  int precision = -1;  // none
  wchar_t conversion = 0;
};

class ArgCursor {
 public:
  explicit ArgCursor(std::span<const FormatArg> args) : m_args(args) {}
  // Arguments are handed out in order; once they run out, Next gives null and NextInt gives 0.
  const FormatArg* Next() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }
  int NextInt() {
    const FormatArg* a = Next();
    if (!a) return 0;
    const std::int64_t v = a->AsSigned();
    // Clamped so that a huge '*' width cannot make Pad allocate without bound.
    return static_cast<int>(std::clamp<std::int64_t>(v, -kMaxWidth, kMaxWidth));
  }

 private:
  std::span<const FormatArg> m_args;
  std::size_t m_next = 0;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int ReadNumber(std::wstring_view format, std::size_t& i) {
  int n = 0;
  while (i < format.size() && IsDigit(format[i])) {
    // Clamped at each step so n never overflows: n stays at most 100000, and n * 10 + 9 fits in an
    // int.
    n = std::min(kMaxWidth, n * 10 + (format[i] - L'0'));
    ++i;
  }
  return n;
}

// Parses the part of a conversion after '%'; false when the format ends first.
bool ParseSpec(std::wstring_view format, std::size_t& i, ArgCursor& args, Spec& spec) {
  for (; i < format.size(); ++i) {
    const wchar_t c = format[i];
    if (c == L'-') spec.left = true;
    else if (c == L'+') spec.plus = true;
    else if (c == L' ') spec.space = true;
    else if (c == L'0') spec.zero = true;
    else if (c == L'#') spec.alternate = true;
    else break;
  }
  if (i < format.size() && format[i] == L'*') {
    ++i;
    spec.width = args.NextInt();
    // As in printf, a negative '*' width means left-justify with its magnitude.
    if (spec.width < 0) { spec.left = true; spec.width = -spec.width; }
  } else {
    spec.width = ReadNumber(format, i);
  }
  if (i < format.size() && format[i] == L'.') {
    ++i;
    if (i < format.size() && format[i] == L'*') {
      ++i;
      spec.precision = args.NextInt();
      // A negative '*' precision counts as none.
      if (spec.precision < 0) spec.precision = -1;
    } else {
      spec.precision = ReadNumber(format, i);
    }
  }
  // Length modifiers only matter for C varargs; our arguments carry their type.
  while (i < format.size()) {
    const wchar_t c = format[i];
    if (c == L'h' || c == L'l' || c == L'L' || c == L'z' || c == L'j' || c == L't' || c == L'q') {
      ++i;
    } else if (c == L'I' && format.substr(i, 3) == L"I64") {
      i += 3;
    } else if (c == L'I' && format.substr(i, 3) == L"I32") {
      i += 3;
    } else {
      break;
    }
  }
  // The format ends before the conversion character; FormatText then copies the text read so far
  // unchanged.
  if (i >= format.size()) return false;
  spec.conversion = format[i++];
  return true;
}

// Zero filling is done only where `zeroAllowed`, and '-' wins over '0': "-42" at width 6 gives
// "-00042" with zeros and "-42   " when left-justified.
void Pad(std::wstring& out, std::wstring_view body, const Spec& spec, bool zeroAllowed) {
  const std::size_t width = static_cast<std::size_t>(spec.width);
  if (body.size() >= width) { out += body; return; }
  const std::size_t fill = width - body.size();
  if (spec.left) {
    out += body;
    out.append(fill, L' ');
  } else if (spec.zero && zeroAllowed) {
    // Zeros go after the sign or the "0x" prefix.
    std::size_t prefix = 0;
    if (!body.empty() && (body[0] == L'-' || body[0] == L'+' || body[0] == L' ')) prefix = 1;
    if (body.size() >= prefix + 2 && body[prefix] == L'0' &&
        (body[prefix + 1] == L'x' || body[prefix + 1] == L'X'))
      prefix += 2;
    out += body.substr(0, prefix);
    out.append(fill, L'0');
    out += body.substr(prefix);
  } else {
    out.append(fill, L' ');
    out += body;
  }
}

std::wstring SignPrefix(bool negative, const Spec& spec) {
  if (negative) return L"-";
  if (spec.plus) return L"+";
  if (spec.space) return L" ";
  return {};
}

std::wstring Digits(std::uint64_t magnitude, unsigned base, bool upper) {
  const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  std::wstring s;
  // The do-while writes one digit for zero, so 0 prints as "0".
  do {
    s.insert(s.begin(), digits[magnitude % base]);
    magnitude /= base;
  } while (magnitude != 0);
  return s;
}

// Applies an integer precision (minimum digit count; precision 0 and value 0
// print no digit).
std::wstring WithPrecision(std::wstring digits, const Spec& spec) {
  // For example "7" at precision 3 gives "007"; zero at precision 0 gives the empty text.
  if (spec.precision == 0 && digits == L"0") return {};
  if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision))
    digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), L'0');
  return digits;
}

void FormatInteger(std::wstring& out, const FormatArg& arg, const Spec& spec) {
  const wchar_t c = spec.conversion;
  std::wstring body;
  if (c == L'd' || c == L'i') {
    const std::int64_t v = arg.AsSigned();
    // Negating in unsigned arithmetic gives the magnitude of INT64_MIN, which has no positive
    // int64.
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    body = SignPrefix(v < 0, spec) + WithPrecision(Digits(magnitude, 10, false), spec);
  } else {
    const std::uint64_t v = arg.AsUnsigned();
    const unsigned base = (c == L'u') ? 10 : (c == L'o') ? 8 : 16;
    std::wstring digits = WithPrecision(Digits(v, base, c == L'X'), spec);
    // Zero gets no "0x", as in C.
    if (spec.alternate && v != 0 && base == 16) digits.insert(0, c == L'X' ? L"0X" : L"0x");
    // The octal '#' makes sure the text starts with a zero, so zero at precision 0 prints "0" and
    // not nothing.
    if (spec.alternate && base == 8 && (digits.empty() || digits[0] != L'0')) digits.insert(0, L"0");
    body = digits;
  }
  // As in C, a precision switches off the '0' flag for integers.
  Pad(out, body, spec, spec.precision < 0);
}

void FormatFloating(std::wstring& out, const FormatArg& arg, const Spec& spec) {
  const wchar_t c = spec.conversion;
  const double v = arg.AsDouble();
  // Any conversion other than f/F and e/E, that is g/G, uses style 'g'. A missing precision means
  // 6.
  const char style = (c == L'f' || c == L'F') ? 'f' : (c == L'e' || c == L'E') ? 'e' : 'g';
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  const std::string magnitude = FormatDouble(std::fabs(v), precision, style);
  const bool upper = c == L'E' || c == L'G' || c == L'F';
  // The sign, the digits and the point built in one text.
  std::wstring body = SignPrefix(std::signbit(v) && !std::isnan(v), spec);
  body.reserve(body.size() + magnitude.size() + 1);
  for (const char ch : magnitude)
    body += (upper && ch >= 'a' && ch <= 'z') ? static_cast<wchar_t>(ch - 'a' + 'A') : static_cast<wchar_t>(ch);
  // '#' with precision 0 keeps the point only for the fixed style, as "3." for 3.
  if (spec.alternate && style == 'f' && precision == 0) body += L'.';
  // Infinity and NaN are padded with spaces, never zeros.
  Pad(out, body, spec, std::isfinite(v));
}

void FormatOne(std::wstring& out, const FormatArg* arg, const Spec& spec) {
  // A conversion without an argument prints nothing.
  if (!arg) return;
  switch (spec.conversion) {
    case L'd': case L'i': case L'u': case L'x': case L'X': case L'o':
      // A text given to a numeric conversion prints as the text itself, padded without zeros.
      if (arg->kind() == FormatArg::Kind::Text) return Pad(out, arg->AsText(), spec, false);
      return FormatInteger(out, *arg, spec);
    case L'f': case L'F': case L'e': case L'E': case L'g': case L'G':
      if (arg->kind() == FormatArg::Kind::Text) return Pad(out, arg->AsText(), spec, false);
      return FormatFloating(out, *arg, spec);
    case L'c':
      if (arg->kind() == FormatArg::Kind::Text) return Pad(out, arg->AsText().substr(0, 1), spec, false);
      return Pad(out, std::wstring(1, static_cast<wchar_t>(arg->AsUnsigned())), spec, false);
    default: {  // 's' and 'S'
      std::wstring text = arg->AsText();
      if (spec.precision >= 0 && text.size() > static_cast<std::size_t>(spec.precision))
        text.resize(static_cast<std::size_t>(spec.precision));
      return Pad(out, text, spec, false);
    }
  }
}

bool IsConversion(wchar_t c) {
  return std::wstring_view(L"diuxXocsSfFeEgG").find(c) != std::wstring_view::npos;
}

}  // namespace

std::wstring FormatText(std::wstring_view format, std::span<const FormatArg> args) {
  std::wstring out;
  out.reserve(format.size() + 16);
  ArgCursor cursor(args);
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] != L'%') {
      out += format[i++];
      continue;
    }
    const std::size_t start = i++;
    // "%%" prints one '%' and uses no argument.
    if (i < format.size() && format[i] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    Spec spec;
    // An unknown conversion such as "%y" is copied as written. Any arguments a '*' took are still
    // used up.
    if (!ParseSpec(format, i, cursor, spec) || !IsConversion(spec.conversion)) {
      out += format.substr(start, i - start);
      continue;
    }
    FormatOne(out, cursor.Next(), spec);
  }
  return out;
}

}  // namespace platform
