/*
 * Appends trace text to a log file, and optionally echoes it with a prefix to standard output,
 * through one process-wide state guarded by a mutex. TrimLogFile configures that state: it sets
 * the path, turns logging on, and either deletes the file or keeps only its last lines. Until
 * TrimLogFile has run with a non-empty path, TraceTextToLogFile writes nothing. The file is opened
 * and closed for each trace, and logging switches itself off when the file cannot be opened and
 * there is no echo.
 */
#include "TraceLog.h"

#include "Files.h"
#include "Text.h"

#include <cstdio>
#include <fstream>
#include <mutex>

namespace {

// Counted in wide characters, before UTF-8 conversion.
constexpr std::size_t kMaxTraceLength = 9999;
constexpr std::size_t kMaxPrefixLength = 259;

struct LogState {
  std::mutex mutex;
  std::string path;  // UTF-8
  bool enabled = false;
  bool echo = false;
  std::string prefix;  // UTF-8
};

LogState& State() {
  // Built on first use, so the mutex exists before any caller locks it.
  static LogState state;
  return state;
}

std::string Utf8(const wchar_t* text, std::size_t maxLength = std::wstring_view::npos) {
  const std::wstring_view view(text ? text : L"");
  return platform::WideToUtf8(view.substr(0, maxLength));
}

// Keeps the last maxLines lines of the file; false when the copy could not be
// made. A file that cannot be read is left alone.
bool KeepLastLines(const std::string& path, std::size_t maxLines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  if (count <= maxLines) return true;
  // The counting pass left the stream at end of file; the flags must be cleared before seekg can
  // rewind.
  in.clear();
  in.seekg(0);
  platform::AtomicFileWriter copy;
  if (!copy.Open(path)) return false;
  std::string line;
  // Skips the first count - maxLines lines; only the rest is copied.
  for (std::size_t i = 0; i < count - maxLines && std::getline(in, line); ++i) {
  }
  while (std::getline(in, line)) {
    if (!in.eof()) line += '\n';  // the last line keeps its missing newline missing
    if (!copy.Write(line.data(), line.size())) return false;
  }
  return copy.Commit();
}

}  // namespace

void TraceTextToLogFile(std::wstring_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.enabled) return;
  // Opened in append mode for each call, so the file can be trimmed or removed between traces.
  std::FILE* file = std::fopen(s.path.c_str(), "a");
  if (!file && !s.echo) {
    s.enabled = false;
    return;
  }
  const std::string utf8 = platform::WideToUtf8(text.substr(0, kMaxTraceLength));
  if (file) {
    std::fwrite(utf8.data(), 1, utf8.size(), file);
    std::fclose(file);
  }
  if (s.echo) {
    const std::string line = s.prefix + utf8;
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
}

void TrimLogFile(const wchar_t* path, bool erase, bool echo, const wchar_t* prefix, int maxLines) {
  if (!path || !*path) return;
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.path = Utf8(path);
  s.enabled = true;
  s.echo = echo;
  // Without echo the previous prefix is kept.
  if (echo) s.prefix = Utf8(prefix, kMaxPrefixLength);
  if (erase) {
    std::remove(s.path.c_str());
    return;
  }
  // A negative maxLines counts as 0, which leaves an empty file.
  if (!KeepLastLines(s.path, maxLines < 0 ? 0 : static_cast<std::size_t>(maxLines))) s.enabled = false;
}

bool IsTraceLogEnabled() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.enabled;
}

std::wstring TraceLogPath() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return platform::Utf8ToWide(s.path);
}
