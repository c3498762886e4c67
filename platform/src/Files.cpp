/*
 * Handles paths with both '/' and '\' as separators, resolves names without regard to case,
 * creates folders, reads whole files up to a size limit and replaces files atomically.
 * AtomicFileWriter gathers bytes in a growing buffer and writes them with positioned writes into a
 * uniquely named temporary file beside the target. Commit flushes, optionally syncs and renames it
 * over the target, while Abort or destruction removes it. Any failed step sets a sticky failure
 * with its text kept, after which further writes are refused.
 */
#include "Files.h"

#include "FileIo.h"
#include "Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

namespace platform {
namespace {

// Builds "<what> <path>: <message>" from the generic error category's text for code.
std::string ErrnoText(const std::string& what, const std::string& path, int code) {
  return what + " " + path + ": " + std::generic_category().message(code);
}

// Splits on both separators, skipping empty and "." components.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // For example "a//./b\c/" gives a, b and c; ".." is kept for callers to judge.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsPathSeparator(path[i])) {
      const std::string_view part = path.substr(start, i - start);
      if (!part.empty() && part != ".") parts.push_back(part);
      start = i + 1;
    }
  }
  return parts;
}

// lstat, so a dangling symbolic link still counts as existing.
bool LstatExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The single entry of folder whose name equals name without regard to case.
std::optional<std::string> FindNoCase(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  const std::wstring wanted = Utf8ToWide(name);
  std::optional<std::string> match;
  bool ambiguous = false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!EqualsNoCase(Utf8ToWide(candidate), wanted)) continue;
    // A second match ends the search: a name that matches several entries, such as "A" and "a",
    // resolves to nothing.
    ambiguous = match.has_value();
    match = std::string(candidate);
    if (ambiguous) break;
  }
  ::closedir(dir);
  if (ambiguous) return std::nullopt;
  return match;
}

// The folder part of a path on this system, where only '/' separates.
std::string PosixDirectory(const std::string& path) {
  // The slash is kept, so "/d/f" gives "/d/" and a bare "f" gives empty text.
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name for a temporary beside target that no one else is likely to use.
std::string TemporaryName(const std::string& target) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string folder = PosixDirectory(target);
  std::string suffix;
  // Twelve hex digits from the low 48 bits, so "/d/f.txt" gives "/d/.f.txt.<hex>.tmp", a hidden
  // name in the target's own folder for the later rename.
  std::uint64_t bits = random();
  for (int i = 0; i < 12; ++i, bits >>= 4) suffix += kHex[bits & 0xF];
  return folder + "." + target.substr(folder.size()) + "." + suffix + ".tmp";
}

// Where the bytes for path really go: through a symbolic link to its target.
std::string WriteTarget(const std::string& path) {
  struct stat st;
  // Only a path that is itself a link is resolved; if realpath fails, as for a dangling link, the
  // link itself is the target and the rename replaces it.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Syncing the folder records the rename itself on disk.
void SyncDirectoryOf(const std::string& path) {
  const std::string dir = PosixDirectory(path);
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename has happened either way
  ::close(fd);
}

// What a whole-file read takes per read(2).
constexpr std::size_t kReadChunk = 1 << 16;
// What the atomic writer gathers before it writes: few system calls, and
// blocks large enough for the page cache to take them in large pages.
constexpr std::size_t kWriterBuffer = std::size_t{1} << 20;
constexpr std::size_t kFirstWriterBuffer = 4096;

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Leading separators are stripped from name so it cannot make the result absolute: ("d", "/x") and
// ("d/", "x") both give "d/x".
std::string JoinPath(std::string_view folder, std::string_view name) {
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  if (folder.empty()) return std::string(name);
  std::string joined(folder);
  if (name.empty()) return joined;
  if (!IsPathSeparator(joined.back())) joined += '/';
  joined += name;
  return joined;
}

// A leading drive letter such as "C:" stays in the directory even with no separator after it.
PathParts SplitPath(std::string_view path) {
  PathParts parts;
  std::size_t nameStart = 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    nameStart = 2;
  }
  for (std::size_t i = path.size(); i > nameStart; --i) {
    if (IsPathSeparator(path[i - 1])) {
      nameStart = i;
      break;
    }
  }
  parts.directory = std::string(path.substr(0, nameStart));
  const std::string_view last = path.substr(nameStart);
  // The last dot splits name from extension: "C:\a\b.tar.gz" gives directory "C:\a\", name "b.tar"
  // and extension ".gz"; ".rc" gives an empty name.
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = std::string(last);
  } else {
    parts.name = std::string(last.substr(0, dot));
    parts.extension = std::string(last.substr(dot));
  }
  return parts;
}

std::string FileName(std::string_view path) {
  PathParts parts = SplitPath(path);
  return parts.name + parts.extension;
}

std::string DirectoryOf(std::string_view path) { return SplitPath(path).directory; }

// Absolute names and any ".." component give nothing; each component is tried exactly first, then
// by a case-insensitive search of the folder built so far.
std::optional<std::string> ResolveNoCase(std::string_view folder, std::string_view name) {
  if (name.empty() || IsPathSeparator(name.front())) return std::nullopt;
  const std::vector<std::string_view> parts = Components(name);
  if (parts.empty()) return std::nullopt;
  std::string path(folder);
  for (std::string_view part : parts) {
    if (part == "..") return std::nullopt;
    std::string exact = JoinPath(path, part);
    // An existing exact name wins even when other entries differ from it only in case.
    if (LstatExists(exact)) {
      path = std::move(exact);
      continue;
    }
    const std::optional<std::string> match = FindNoCase(path, part);
    if (!match) return std::nullopt;
    path = JoinPath(path, *match);
  }
  return path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Rebuilds the path one component at a time from the root or the current folder; backslashes also
// split, and "." components are skipped.
bool MakeDirectories(const std::string& path, std::string* error) {
  std::string partial;
  if (!path.empty() && path.front() == '/') partial = "/";
  for (std::string_view part : Components(path)) {
    partial = JoinPath(partial, part);
    // An existing folder is accepted; an existing entry that is not a folder is reported as
    // ENOTDIR.
    if (::mkdir(partial.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(partial))) continue;
    const int code = errno == EEXIST ? ENOTDIR : errno;
    if (error) *error = ErrnoText("cannot create folder", partial, code);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes,
                   std::string* error) {
  auto fail = [&](const std::string& text) {
    if (error) *error = text;
    return false;
  };
  // Non-blocking, so that a FIFO named by mistake cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(ErrnoText("cannot open", path, errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(path + " is not a regular file");
  }
  const std::string tooLarge = path + " is larger than " + std::to_string(maxBytes) + " bytes";
  // The size from fstat is checked first, and the bytes read are checked again against maxBytes as
  // they arrive.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail(tooLarge);
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // Read to the end rather than trust the size: files in /proc report 0.
  std::uint8_t chunk[kReadChunk];
  int code = 0;
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : 0;
      break;
    }
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return fail(tooLarge);
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  if (code != 0) return fail(ErrnoText("cannot read", path, code));
  // out is replaced only on success; on any failure it keeps its old contents.
  out = std::move(bytes);
  return true;
}

// Each step runs only if the one before succeeded; the writer's destructor removes the temporary
// on failure.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string* error) {
  AtomicFileWriter writer;
  const bool ok = writer.Open(path) && writer.Write(data, size) && writer.Commit();
  if (!ok && error) *error = writer.Error();
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}

// --- AtomicFileWriter --------------------------------------------------------

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

// The failure is sticky: later Write, WriteAt and Extend calls return false until Open starts
// over.
bool AtomicFileWriter::Fail(const std::string& what) {
  m_failed = true;
  m_error = what;
  return false;
}

// Writing through a link replaces the link's target, not the link.
bool AtomicFileWriter::Open(const std::string& path) {
  Abort();
  m_error.clear();
  m_failed = false;
  m_size = m_flushed = 0;
  m_target = WriteTarget(path);
  struct stat old;
  const bool replacing = ::stat(m_target.c_str(), &old) == 0;
  // A device, a pipe or a folder would be replaced by a regular file.
  if (replacing && !S_ISREG(old.st_mode)) return Fail("cannot replace " + m_target + ": not a regular file");
  // O_EXCL makes the create fail on an existing name, so a clash draws a new name, up to 16 times;
  // any other error stops at once.
  for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
    m_temporary = TemporaryName(m_target);
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0 && errno != EEXIST) break;
  }
  if (m_fd < 0) {
    const int code = errno;
    m_temporary.clear();
    return Fail(ErrnoText("cannot create a temporary file for", m_target, code));
  }
  // A replaced file keeps its permission bits; a new one gets 0666 less the umask.
  if (replacing) ::fchmod(m_fd, old.st_mode & 07777);
  return true;
}

// Buffered bytes always follow the m_flushed bytes already in the file, so they go at that offset.
bool AtomicFileWriter::FlushBuffer() {
  if (m_buffered == 0) return true;
  if (!WriteFullyAt(m_fd, m_buffer.data(), m_buffered, m_flushed)) {
    return Fail(ErrnoText("cannot write", m_temporary, errno));
  }
  m_flushed += m_buffered;
  m_buffered = 0;
  return true;
}

// Reserves size bytes for the caller to fill and counts them as written; the pointer is valid only
// until the next call that can move the buffer.
std::uint8_t* AtomicFileWriter::Extend(std::size_t size) {
  if (!IsOpen() || m_failed) return nullptr;
  if (m_buffered + size > kWriterBuffer && !FlushBuffer()) return nullptr;
  // The buffer doubles from a page up to its full size (past it for a
  // larger block) and never shrinks: a small file stays cheap, and the room
  // of a large one is not cleared each time.
  if (m_buffer.empty() || m_buffered + size > m_buffer.size()) {
    // For example an empty buffer takes 4096 bytes, then 8192 and so on up to 1 MiB, or exactly
    // m_buffered + size when that is larger.
    const std::size_t doubled = std::clamp(2 * m_buffer.size(), kFirstWriterBuffer, kWriterBuffer);
    m_buffer.resize(std::max(m_buffered + size, doubled));
  }
  std::uint8_t* room = m_buffer.data() + m_buffered;
  m_buffered += size;
  m_size += size;
  return room;
}

// Blocks under 1 MiB are copied into the buffer; a zero-size write still succeeds.
bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (!IsOpen() || m_failed) return false;
  if (size < kWriterBuffer) {
    std::uint8_t* room = Extend(size);
    if (room && size > 0) std::memcpy(room, data, size);
    return room != nullptr;
  }
  // A large block goes to the file as it is, after what is buffered.
  if (!FlushBuffer()) return false;
  if (!WriteFullyAt(m_fd, data, size, m_flushed)) return Fail(ErrnoText("cannot write", m_temporary, errno));
  m_flushed += size;
  m_size += size;
  return true;
}

bool AtomicFileWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (!IsOpen() || m_failed) return false;
  // Only bytes already written can be overwritten, and the check is ordered so offset + size is
  // never computed.
  if (offset > m_size || size > m_size - offset) return Fail("write outside the file in " + m_temporary);
  // Flushing first means a later flush cannot put buffered bytes back over the patch.
  if (!FlushBuffer()) return false;
  if (!WriteFullyAt(m_fd, data, size, offset)) {
    return Fail(ErrnoText("cannot write", m_temporary, errno));
  }
  return true;
}

// An earlier failure or a failed last flush removes the temporary and keeps the reason already
// recorded.
bool AtomicFileWriter::Commit() {
  if (!IsOpen()) return false;
  if (m_failed || !FlushBuffer()) {
    const std::string reason = m_error;
    Abort();
    m_error = reason;
    return false;
  }
  // With m_flushToDisk the data reaches the disk before the rename makes it visible under the
  // target name.
  if (m_flushToDisk && ::fsync(m_fd) != 0) {
    const std::string reason = ErrnoText("cannot flush", m_temporary, errno);
    Abort();
    return Fail(reason);
  }
  // The descriptor is cleared before close so Abort never closes it a second time.
  const int fd = m_fd;
  m_fd = -1;
  // rename replaces the target in one step, so readers see either the old file or the new one.
  if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
    const std::string reason = ErrnoText("cannot replace", m_target, errno);
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
    return Fail(reason);
  }
  // Clearing the name keeps the destructor's Abort from unlinking anything after a successful
  // rename.
  m_temporary.clear();
  if (m_flushToDisk) SyncDirectoryOf(m_target);
  return true;
}

// Closes and removes the temporary, if any, and drops buffered bytes; the error text and the
// failure flag stay as they are.
void AtomicFileWriter::Abort() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
  m_buffered = 0;
}

}  // namespace platform
