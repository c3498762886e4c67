/*
 * Keeps registry-style settings in a text file in the .reg export format, one file per hive, and
 * answers reads and writes against it. Each call reads the whole file into a Hive of keys and
 * their values, and lines it does not understand are kept as they stood so that a rewrite loses
 * none of them. Reads parse the file without a lock. Every change goes through ChangeHive, which
 * takes an exclusive flock, reads and parses, runs the change, and replaces the file with
 * FormatHive's output only when something changed. Key and value names match case-insensitively
 * throughout.
 */
#include "Registry.h"

#include "Files.h"
#include "Text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

RegistryValue RegistryValue::String(std::wstring_view text) {
  RegistryValue v;
  v.type = RegistryType::String;
  v.text = text;
  return v;
}

RegistryValue RegistryValue::Dword(std::uint32_t number) {
  RegistryValue v;
  v.type = RegistryType::Dword;
  v.number = number;
  return v;
}

RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
  RegistryValue v;
  v.type = RegistryType::Binary;
  v.bytes = std::move(bytes);
  return v;
}

// Compares only the member that belongs to the shared type, so members left over from another kind
// never make two values differ.
bool RegistryValue::operator==(const RegistryValue& other) const {
  if (type != other.type) return false;
  switch (type) {
    case RegistryType::String: return text == other.text;
    case RegistryType::Dword: return number == other.number;
    case RegistryType::Binary: return bytes == other.bytes;
  }
  return false;
}

namespace {

// Written as the first line of every file, and skipped when read before the first section so that
// it is never kept twice.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

// ---------------------------------------------------------------------------
// The hive in memory

struct Key {
  // Empty for the root key of the hive itself, for example for the section line
  // "[HKEY_CURRENT_USER]".
  std::wstring path;  // normalised: components joined by single backslashes
  // At most one entry per name (case-insensitive), in the order the names first appeared in the
  // file.
  std::vector<RegistryEntry> values;
  std::vector<std::string> otherLines;  // lines of the section this store does not read
};

struct Hive {
  std::vector<Key> keys;
  // Lines before the first section, and sections this store does not read
  // (another root, a deletion, an unreadable section line) with their lines:
  // kept so that replacing the file loses none of them.
  std::vector<std::string> preamble;
  // Each unread section line is followed here by the lines that stood under it, so writing them
  // back in order rebuilds those sections.
  std::vector<std::string> otherSections;

  // A linear, case-insensitive search; sections that name the same key in different case therefore
  // map to one Key.
  Key* Find(std::wstring_view path) {
    for (Key& k : keys)
      if (EqualsNoCase(k.path, path)) return &k;
    return nullptr;
  }
  // Appends new keys at the end, so the file keeps its keys in order of first appearance.
  Key& FindOrAdd(std::wstring_view path) {
    if (Key* k = Find(path)) return *k;
    keys.push_back(Key{std::wstring(path), {}, {}});
    return keys.back();
  }
};

RegistryEntry* FindValue(Key& key, std::wstring_view name) {
  for (RegistryEntry& e : key.values)
    if (EqualsNoCase(e.name, name)) return &e;
  return nullptr;
}

// "a\\\\b\\" -> "a\\b": empty components are dropped.
std::wstring NormaliseKey(std::wstring_view key) {
  // Example: "\\Software\\App\\" gives "Software\\App"; an empty or all-backslash input gives the
  // empty path of the root.
  std::wstring out;
  std::size_t i = 0;
  while (i < key.size()) {
    const std::size_t end = std::min(key.find(L'\\', i), key.size());
    if (end > i) {
      if (!out.empty()) out += L'\\';
      out.append(key.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

// True when `path` is `key` itself or lies below it.
bool IsAtOrBelow(std::wstring_view path, std::wstring_view key) {
  // The empty key is the root, above every path. The character check keeps "Software\\AppX" from
  // counting as below "Software\\App".
  if (key.empty()) return true;
  if (path.size() < key.size() || !EqualsNoCase(path.substr(0, key.size()), key)) return false;
  return path.size() == key.size() || path[key.size()] == L'\\';
}

bool HasLineBreak(std::wstring_view text) {
  return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// ---------------------------------------------------------------------------
// Reading the export format

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Reads a quoted text with \\ and \" escapes starting at s[0] == '"'.
// On success `used` is the length up to and including the closing quote.
bool ReadQuoted(std::string_view s, std::string& text, std::size_t& used) {
  // A backslash as the last character before the end is taken literally. Without a closing quote
  // the result is false and `text` holds a partial read.
  if (s.empty() || s[0] != '"') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      text += s[++i];
    } else if (s[i] == '"') {
      used = i + 1;
      return true;
    } else {
      text += s[i];
    }
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// At most eight digits, so the shift never overflows: "0000002a" gives 42, and nine digits or an
// empty text are refused.
bool ParseHexNumber(std::string_view s, std::uint32_t& value) {
  if (s.empty() || s.size() > 8) return false;
  value = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

// One trailing comma is allowed and each token has one or two hex digits: " 01, 2a,ff," gives
// {0x01, 0x2a, 0xff}. Bytes are appended to `bytes`, so the caller passes an empty vector.
bool ParseHexBytes(std::string_view s, std::vector<std::uint8_t>& bytes) {
  s = Trim(s);
  if (!s.empty() && s.back() == ',') s.remove_suffix(1);
  while (!s.empty()) {
    const std::size_t comma = std::min(s.find(','), s.size());
    const std::string_view token = Trim(s.substr(0, comma));
    std::uint32_t b = 0;
    if (token.size() > 2 || !ParseHexNumber(token, b)) return false;
    bytes.push_back(static_cast<std::uint8_t>(b));
    s.remove_prefix(std::min(comma + 1, s.size()));
  }
  return true;
}

// Parses the data after '='; false for a form this store does not know.
bool ParseData(std::string_view data, RegistryValue& value) {
  // A quoted string must have nothing after its closing quote; any other type prefix, such as
  // hex(2), is left unread and the line is kept as it stood.
  data = Trim(data);
  if (!data.empty() && data[0] == '"') {
    std::string text;
    std::size_t used = 0;
    if (!ReadQuoted(data, text, used) || !Trim(data.substr(used)).empty()) return false;
    value = RegistryValue::String(Utf8ToWide(text));
    return true;
  }
  if (data.starts_with("dword:")) {
    std::uint32_t number = 0;
    if (!ParseHexNumber(data.substr(6), number)) return false;
    value = RegistryValue::Dword(number);
    return true;
  }
  if (data.starts_with("hex:")) {
    std::vector<std::uint8_t> bytes;
    if (!ParseHexBytes(data.substr(4), bytes)) return false;
    value = RegistryValue::Binary(std::move(bytes));
    return true;
  }
  if (data.starts_with("hex(1):")) {
    // A text in UTF-16LE with its terminator (used for texts with line breaks).
    std::vector<std::uint8_t> bytes;
    if (!ParseHexBytes(data.substr(7), bytes)) return false;
    std::wstring text = Utf16leToWide(bytes.data(), bytes.size());
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    value = RegistryValue::String(text);
    return true;
  }
  return false;
}

// The caller passes a non-empty line. "@" names the default value and gives the empty name, the
// same name a quoted "" gives.
bool ParseValueLine(std::string_view line, RegistryEntry& entry) {
  std::size_t used = 0;
  std::string name;
  if (line[0] == '@') {
    used = 1;
  } else if (!ReadQuoted(line, name, used)) {
    return false;
  }
  const std::string_view rest = Trim(line.substr(used));
  if (rest.empty() || rest[0] != '=') return false;
  entry.name = Utf8ToWide(name);
  return ParseData(rest.substr(1), entry.value);
}

// The key path of a section line "[ROOT\\path]"; false for a section of
// another root or a deletion directive "[-...]".
bool ParseSectionLine(std::string_view line, std::wstring_view root, std::wstring& path) {
  // "[HKEY_CURRENT_USERX]" is refused because the character after the root is no backslash;
  // "[-HKEY_...]" fails the root comparison at the '-'.
  if (line.size() < 2 || line.back() != ']') return false;
  const std::wstring full = Utf8ToWide(line.substr(1, line.size() - 2));
  if (full.size() < root.size() || !EqualsNoCase(std::wstring_view(full).substr(0, root.size()), root))
    return false;
  if (full.size() > root.size() && full[root.size()] != L'\\') return false;
  path = NormaliseKey(std::wstring_view(full).substr(root.size()));
  return true;
}

// A UTF-8 byte order mark at the start is dropped. Each line is trimmed of spaces, tabs and a
// trailing CR, so CRLF files are read too.
Hive ParseHive(std::string_view content, std::wstring_view root) {
  Hive hive;
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  Key* current = nullptr;
  // Where the lines this store does not read go: the preamble until the
  // first section, then the section they stand in.
  std::vector<std::string>* others = &hive.preamble;
  while (!content.empty()) {
    const std::size_t nl = std::min(content.find('\n'), content.size());
    std::string line(Trim(content.substr(0, nl)));
    content.remove_prefix(std::min(nl + 1, content.size()));
    // Hex data may go on over lines that end in a backslash (at the end of
    // the file it continues nothing and is dropped, so that no line kept as
    // it stood can run into the next one when the file is written again).
    while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos) {
      line.pop_back();
      line = std::string(Trim(line));
      if (content.empty()) continue;
      const std::size_t next = std::min(content.find('\n'), content.size());
      line += Trim(content.substr(0, next));
      content.remove_prefix(std::min(next + 1, content.size()));
    }
    // Empty lines are never kept; the writer puts its own blank line before each section.
    if (line.empty() || (others == &hive.preamble && line == kHeader)) continue;
    if (line[0] == '[') {
      std::wstring path;
      // A section of this root that appears twice is merged into the one Key, and its later values
      // replace earlier ones.
      current = ParseSectionLine(line, root, path) ? &hive.FindOrAdd(path) : nullptr;
      if (!current) hive.otherSections.push_back(line);
      others = current ? &current->otherLines : &hive.otherSections;
      continue;
    }
    RegistryEntry entry;
    // Value lines before any section, or under an unread section, are kept verbatim in the current
    // list of other lines.
    if (!current || (line[0] != '"' && line[0] != '@') || !ParseValueLine(line, entry)) {
      others->push_back(std::move(line));
      continue;
    }
    if (RegistryEntry* existing = FindValue(*current, entry.name))
      existing->value = std::move(entry.value);  // a later line wins, as on import
    else
      current->values.push_back(std::move(entry));
  }
  return hive;
}

// ---------------------------------------------------------------------------
// Writing the export format

std::string Quote(std::wstring_view text) {
  // The text is escaped after conversion to UTF-8, with a backslash before each backslash and
  // quote, which is what ReadQuoted undoes.
  std::string out = "\"";
  for (char c : WideToUtf8(text)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Two lowercase digits per byte, separated by commas without spaces; no trailing comma is written.
std::string HexList(const std::uint8_t* bytes, std::size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0xF];
  }
  return out;
}

// Strings with CR or LF cannot stand in a quoted line, so they are written as hex(1) UTF-16LE
// bytes with two zero bytes as terminator, which ParseData strips again when reading.
std::string FormatData(const RegistryValue& value) {
  switch (value.type) {
    case RegistryType::String:
      if (HasLineBreak(value.text)) {
        const std::string units = WideToUtf16le(value.text) + std::string(2, '\0');
        return "hex(1):" + HexList(reinterpret_cast<const std::uint8_t*>(units.data()), units.size());
      }
      return Quote(value.text);
    case RegistryType::Dword: {
      // The number is laid out most significant byte first, so 42 prints as "dword:0000002a" once
      // the commas are removed.
      const std::uint8_t be[4] = {static_cast<std::uint8_t>(value.number >> 24),
                                  static_cast<std::uint8_t>(value.number >> 16),
                                  static_cast<std::uint8_t>(value.number >> 8),
                                  static_cast<std::uint8_t>(value.number)};
      std::string hex = HexList(be, 4);
      std::erase(hex, ',');
      return "dword:" + hex;
    }
    case RegistryType::Binary: return "hex:" + HexList(value.bytes.data(), value.bytes.size());
  }
  return {};
}

// Kept lines are never empty (the parser skips empty lines), so line[0] exists; a section line
// gets a blank line before it.
void AppendLines(std::string& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out += (line[0] == '[' ? "\n" : "") + line + "\n";
}

// The output order is header, preamble, the readable keys in stored order, then the unread
// sections, so unread sections move after all readable keys when the file is written again.
std::string FormatHive(const Hive& hive, std::wstring_view root) {
  std::string out(kHeader);
  out += "\n";
  AppendLines(out, hive.preamble);
  for (const Key& key : hive.keys) {
    out += "\n[" + WideToUtf8(root);
    if (!key.path.empty()) out += "\\" + WideToUtf8(key.path);
    out += "]\n";
    for (const RegistryEntry& e : key.values)
      out += (e.name.empty() ? std::string("@") : Quote(e.name)) + "=" + FormatData(e.value) + "\n";
    AppendLines(out, key.otherLines);
  }
  AppendLines(out, hive.otherSections);
  return out;
}

// ---------------------------------------------------------------------------
// Files

// A hive larger than this is no settings file: it is neither read nor replaced.
constexpr std::uint64_t kMaxHiveBytes = 64u << 20;

// A missing file, a read error or a file over kMaxHiveBytes gives false and leaves `content`
// unchanged.
bool ReadHiveFile(const std::filesystem::path& file, std::string& content) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file.string(), bytes, kMaxHiveBytes)) return false;
  content.assign(bytes.begin(), bytes.end());
  return true;
}

// An exclusive flock on the file that is at the path now (a writer that
// replaced the file while we waited leaves us holding a stale inode, so the
// lock is taken again on the new file).
class FileLock {
 public:
  // Closing the descriptor also releases the flock.
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // False when the file cannot be opened (absent and `create` false) or locked.
  bool Acquire(const std::filesystem::path& file, bool create) {
    // WriteFileAtomically can put a new file at the path while we wait for the lock; the device
    // and inode check finds that case and tries again on the new file, up to 1000 times.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      m_fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
      if (m_fd < 0) return false;
      int rc;
      do rc = ::flock(m_fd, LOCK_EX); while (rc < 0 && errno == EINTR);
      struct stat held {}, now {};
      if (rc == 0 && ::fstat(m_fd, &held) == 0 && ::stat(file.c_str(), &now) == 0 &&
          held.st_dev == now.st_dev && held.st_ino == now.st_ino)
        return true;
      ::close(m_fd);
      m_fd = -1;
      // A failed flock other than EINTR is final; only a stale inode leads to another attempt.
      if (rc < 0) return false;
    }
    return false;
  }

 private:
  int m_fd = -1;
};

// HOME first, then the password database, and "/" when neither gives a folder.
std::filesystem::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace

// ---------------------------------------------------------------------------

Registry::Registry(RegistryHive hive) : m_hive(hive) {}

Registry::Registry(RegistryHive hive, std::filesystem::path file) : m_hive(hive), m_file(std::move(file)) {}

const wchar_t* Registry::RootName(RegistryHive hive) {
  return hive == RegistryHive::CurrentUser ? L"HKEY_CURRENT_USER" : L"HKEY_LOCAL_MACHINE";
}

// An explicit file from the constructor wins; next a folder from the environment; otherwise the
// machine hive lives in a fixed folder under /etc and the user hive under XDG_CONFIG_HOME or
// ~/.config.
std::filesystem::path Registry::FilePath() const {
  if (!m_file.empty()) return m_file;
  const bool user = m_hive == RegistryHive::CurrentUser;
  const char* name = user ? "user.reg" : "machine.reg";
  if (const char* dir = std::getenv("XELTO_REGISTRY_DIR"); dir && *dir)
    return std::filesystem::path(dir) / name;
  if (!user) return std::filesystem::path("/etc/xelto") / name;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path base = (config && *config) ? std::filesystem::path(config)
                                                         : HomeFolder() / ".config";
  return base / "xelto" / name;
}

namespace {

// A missing or unreadable file parses as an empty hive, so every read then finds nothing.
Hive LoadHive(const Registry& registry, RegistryHive hive) {
  std::string content;
  ReadHiveFile(registry.FilePath(), content);
  return ParseHive(content, Registry::RootName(hive));
}

// Runs `change` on the hive under the file's lock and replaces the file when
// it reports a change. Answers what `change` answered, false when the file
// could not be replaced.
bool ChangeHive(const std::filesystem::path& file, RegistryHive hiveKind, bool create,
                const std::function<bool(Hive&, bool& changed)>& change) {
  // Only writes pass `create`: they make the folder and the file. Deletions on a missing file fail
  // at Acquire and return false.
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  FileLock lock;
  if (!lock.Acquire(file, create)) return false;
  // Holding the lock on the file at the path, the path reads that file.
  std::string content;
  // A read failure under the lock leaves the file as it is instead of overwriting it with a hive
  // built from nothing.
  if (!ReadHiveFile(file, content)) return false;
  const std::wstring_view root = Registry::RootName(hiveKind);
  Hive hive = ParseHive(content, root);
  bool changed = false;
  if (!change(hive, changed)) return false;
  if (!changed) return true;
  return WriteFileAtomically(file.string(), FormatHive(hive, root));
}

// CR and LF would end the line of a section or a value, and NUL cannot pass through the text
// conversions, so such names are refused before the file is touched.
bool IsValidName(std::wstring_view name) {
  return name.find_first_of(std::wstring_view(L"\r\n\0", 3)) == std::wstring_view::npos;
}

}  // namespace

// Reads the file again on each call, so it sees changes made by other processes; the key must
// exist as a section of its own.
std::optional<RegistryValue> Registry::Read(std::wstring_view key, std::wstring_view name) const {
  Hive hive = LoadHive(*this, m_hive);
  Key* k = hive.Find(NormaliseKey(key));
  if (!k) return std::nullopt;
  const RegistryEntry* e = FindValue(*k, name);
  if (!e) return std::nullopt;
  return e->value;
}

std::optional<std::wstring> Registry::ReadString(std::wstring_view key, std::wstring_view name) const {
  auto v = Read(key, name);
  if (!v || v->type != RegistryType::String) return std::nullopt;
  return std::move(v->text);
}

std::optional<std::uint32_t> Registry::ReadDword(std::wstring_view key, std::wstring_view name) const {
  const auto v = Read(key, name);
  if (!v || v->type != RegistryType::Dword) return std::nullopt;
  return v->number;
}

std::optional<std::vector<std::uint8_t>> Registry::ReadBinary(std::wstring_view key,
                                                              std::wstring_view name) const {
  auto v = Read(key, name);
  if (!v || v->type != RegistryType::Binary) return std::nullopt;
  return std::move(v->bytes);
}

// Writing the same value again leaves the file untouched. Writing another type under an existing
// name replaces it, keeping its position and the stored spelling of the name.
bool Registry::Write(std::wstring_view key, std::wstring_view name, const RegistryValue& value) const {
  if (!IsValidName(key) || !IsValidName(name)) return false;
  const std::wstring path = NormaliseKey(key);
  return ChangeHive(FilePath(), m_hive, true, [&](Hive& hive, bool& changed) {
    Key& k = hive.FindOrAdd(path);
    if (RegistryEntry* e = FindValue(k, name)) {
      changed = !(e->value == value);
      e->value = value;
    } else {
      k.values.push_back(RegistryEntry{std::wstring(name), value});
      changed = true;
    }
    return true;
  });
}

bool Registry::WriteString(std::wstring_view key, std::wstring_view name, std::wstring_view text) const {
  return Write(key, name, RegistryValue::String(text));
}

bool Registry::WriteDword(std::wstring_view key, std::wstring_view name, std::uint32_t number) const {
  return Write(key, name, RegistryValue::Dword(number));
}

bool Registry::WriteBinary(std::wstring_view key, std::wstring_view name,
                           const std::vector<std::uint8_t>& bytes) const {
  return Write(key, name, RegistryValue::Binary(bytes));
}

// Answers true also when the key exists already, in which case nothing is written.
bool Registry::CreateKey(std::wstring_view key) const {
  if (!IsValidName(key)) return false;
  const std::wstring path = NormaliseKey(key);
  return ChangeHive(FilePath(), m_hive, true, [&](Hive& hive, bool& changed) {
    changed = hive.Find(path) == nullptr;
    hive.FindOrAdd(path);
    return true;
  });
}

// Answers false, and writes nothing, when the key or the value is absent.
bool Registry::DeleteValue(std::wstring_view key, std::wstring_view name) const {
  const std::wstring path = NormaliseKey(key);
  return ChangeHive(FilePath(), m_hive, false, [&](Hive& hive, bool& changed) {
    Key* k = hive.Find(path);
    if (!k) return false;
    changed = std::erase_if(k->values, [&](const RegistryEntry& e) { return EqualsNoCase(e.name, name); }) > 0;
    return changed;
  });
}

// Removes the key and every key below it; false when none of them stood in the file.
bool Registry::DeleteKey(std::wstring_view key) const {
  const std::wstring path = NormaliseKey(key);
  if (path.empty()) return false;  // the hive's root stays
  return ChangeHive(FilePath(), m_hive, false, [&](Hive& hive, bool& changed) {
    changed = std::erase_if(hive.keys, [&](const Key& k) { return IsAtOrBelow(k.path, path); }) > 0;
    return changed;
  });
}

// A key also exists when only keys below it have sections, as the file may name "[ROOT\\A\\B]"
// without "[ROOT\\A]".
bool Registry::KeyExists(std::wstring_view key) const {
  const std::wstring path = NormaliseKey(key);
  if (path.empty()) return true;
  const Hive hive = LoadHive(*this, m_hive);
  for (const Key& k : hive.keys)
    if (IsAtOrBelow(k.path, path)) return true;
  return false;
}

// Gives the first path component below `key` of each deeper key, without case-insensitive
// duplicates and in file order. Example: with path "Software" and keys "Software\\A\\B" and
// "Software\\a", start is 9 and both give "A" or "a", so the answer is {"A"}.
std::vector<std::wstring> Registry::EnumerateSubKeys(std::wstring_view key) const {
  const std::wstring path = NormaliseKey(key);
  const Hive hive = LoadHive(*this, m_hive);
  std::vector<std::wstring> names;
  for (const Key& k : hive.keys) {
    if (k.path.size() == path.size() || !IsAtOrBelow(k.path, path)) continue;
    const std::size_t start = path.empty() ? 0 : path.size() + 1;
    const std::wstring child = k.path.substr(start, k.path.find(L'\\', start) - start);
    bool seen = false;
    for (const std::wstring& n : names) seen = seen || EqualsNoCase(n, child);
    if (!seen) names.push_back(child);
  }
  return names;
}

// The hive is local, so its values are moved out rather than copied.
std::vector<RegistryEntry> Registry::EnumerateValues(std::wstring_view key) const {
  Hive hive = LoadHive(*this, m_hive);
  Key* k = hive.Find(NormaliseKey(key));
  return k ? std::move(k->values) : std::vector<RegistryEntry>{};
}

}  // namespace platform
