/*
 * Provides checks on file existence and on the characters of edited text, and finds a file's
 * version by scanning its bytes for a marker prefix followed by a short zero-terminated text. The
 * search reads the file in 1 MiB blocks, keeping an unsearched tail so that a marker split between
 * reads is still found.
 */
#include "FileUtils.h"

#include "DynamicLibrary.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"
#include "VersionInfo.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

// Uses stat, so symbolic links are followed and folders also count.
bool FileExists(std::wstring_view path) {
  struct stat st {};
  return !path.empty() && ::stat(platform::WideToUtf8(path).c_str(), &st) == 0;
}

// An empty allowed set rejects everything, while empty text passes any non-empty set.
bool IsTextInCharset(std::wstring_view text, std::wstring_view allowed) {
  if (allowed.empty()) return false;
  return text.find_first_not_of(allowed) == std::wstring_view::npos;
}

bool IsEditEmpty(std::wstring_view text) { return text.empty(); }

bool IsEditTextInCharset(std::wstring_view text, std::wstring_view allowed) {
  return IsTextInCharset(text, allowed);
}

bool IsUnsignedNumberEdit(std::wstring_view text) {
  return !text.empty() && IsTextInCharset(text, L"0123456789.");
}

// Only the characters are checked, so "1-2." or empty text passes; on failure a message box shows
// the localized format or the built-in one.
bool CheckNumberEdit(std::wstring_view text, void* owner) {
  if (IsTextInCharset(text, L"0123456789.-")) return true;
  std::wstring format = platform::LoadString(IDS_NOT_A_VALID_NUMBER);
  if (format.empty()) format = L"%s is not a valid number";
  platform::ShowMessageBox(platform::FormatMessage(format, text), L"", platform::MB_OK, owner);
  return false;
}

namespace {

constexpr std::size_t kMaxVersionLength = 64;

// The version text after the prefix at data[0], when a short printable text
// ended by a zero byte follows it.
std::optional<std::string> VersionAt(const char* data, std::size_t size) {
  const std::size_t prefix = std::strlen(XELTO_FILE_VERSION_PREFIX);
  std::string version;
  // The version may hold up to kMaxVersionLength characters; one more without its zero byte gives
  // nothing.
  for (std::size_t i = prefix; i < size && i - prefix <= kMaxVersionLength; ++i) {
    const char c = data[i];
    if (c == '\0') return version.empty() ? std::nullopt : std::optional(version);
    if (c < 0x20 || c > 0x7e) return std::nullopt;
    version += c;
  }
  return std::nullopt;
}

// Scans the file for the first complete version marker.
std::string FindVersionMarker(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return {};
  const std::size_t prefix = std::strlen(XELTO_FILE_VERSION_PREFIX);
  const std::size_t keep = prefix + kMaxVersionLength + 1;  // a marker may straddle two reads
  std::vector<char> buffer;
  std::string found;
  for (;;) {
    const std::size_t old = buffer.size();
    buffer.resize(old + (1 << 20));
    const std::size_t got = std::fread(buffer.data() + old, 1, 1 << 20, f);
    buffer.resize(old + got);
    const bool last = got == 0;
    // Markers whose text may go on past the buffer wait for the next read.
    const std::size_t limit = last ? buffer.size() : (buffer.size() > keep ? buffer.size() - keep : 0);
    // Only markers starting before limit are taken here; a later hit stops the pass so it is found
    // again once the tail has been kept.
    for (std::size_t at = 0; at < limit;) {
      const void* hit = ::memmem(buffer.data() + at, buffer.size() - at, XELTO_FILE_VERSION_PREFIX, prefix);
      if (!hit) break;
      const std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - buffer.data());
      if (pos >= limit) break;
      if (const auto version = VersionAt(buffer.data() + pos, buffer.size() - pos)) {
        found = *version;
        break;
      }
      at = pos + 1;
    }
    if (!found.empty() || last) break;
    // Drops the searched part; the last keep bytes, or all of a shorter buffer, start the next
    // pass.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(limit));
  }
  std::fclose(f);
  return found;
}

}  // namespace

// With no path the running program's own file is searched; an unreadable file or no marker gives
// empty text.
std::wstring GetFileVersionString(const std::optional<std::wstring>& path) {
  const std::string file = path ? platform::WideToUtf8(*path) : platform::ExecutablePath().string();
  if (file.empty()) return {};
  std::wstring version = platform::Utf8ToWide(FindVersionMarker(file));
  // Separators written as ", " become dots, so "1, 2, 3" gives "1.2.3".
  for (std::size_t at; (at = version.find(L", ")) != std::wstring::npos;) version.replace(at, 2, L".");
  return version;
}
