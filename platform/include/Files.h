// Paths and whole files.
//
// Paths are UTF-8 and joined with '/'. Names stored by older files may use
// '\' as separator: SplitPath and ResolveNoCase accept both. Files are
// replaced atomically (a temporary beside the target, flushed to disk, then
// renamed over it), so a reader never sees half a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool IsPathSeparator(char c);  // '/' or '\'

// folder + '/' + name; no separator is doubled, and leading separators of name
// are dropped so that the result stays inside folder. An empty folder gives
// name, an empty name gives folder.
std::string JoinPath(std::string_view folder, std::string_view name);

// A path cut into its directory (with a drive prefix such as "C:" and the
// final separator kept), the file name without extension, and the extension
// with its dot (from the last dot of the final component, as in "a.tar.gz" ->
// "a.tar" + ".gz"; ".ini" alone is an extension with no name).
struct PathParts {
  std::string directory;
  std::string name;
  std::string extension;
};
PathParts SplitPath(std::string_view path);
std::string FileName(std::string_view path);     // name + extension
std::string DirectoryOf(std::string_view path);  // directory, ending in its separator, or ""

// The path of name inside folder: the exact name when it exists, otherwise the
// one entry whose name matches without regard to case (ASCII and Latin-1
// letters). A name of several components ('/' or '\' between them) is resolved
// one component at a time. Answers nullopt when nothing or more than one entry
// matches, and for names that would leave the folder (absolute, or with a
// ".." component).
std::optional<std::string> ResolveNoCase(std::string_view folder, std::string_view name);

bool FileExists(const std::string& path);       // exists and is not a directory
bool DirectoryExists(const std::string& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool MakeDirectories(const std::string& path, std::string* error = nullptr);

// Reads a whole regular file into out. Fails (out unchanged, *error set) when
// the file cannot be read, is not a regular file, or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes,
                   std::string* error = nullptr);

// Replaces path with the bytes atomically; on any failure the old file is
// untouched, no temporary is left and *error says why.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         std::string* error = nullptr);
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Writes a large file in pieces to a temporary beside the target; Commit puts
// it in place atomically. Abort, or destruction before Commit, removes the
// temporary and leaves the target as it was. After a failed write Commit
// refuses, so a half-written file never replaces a good one. An existing
// target's permissions carry over; a symbolic link is written through. Only
// regular files are replaced: Open refuses a target that exists as anything
// else (a device, a pipe, a folder), leaving it untouched.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(const std::string& path);
  bool Write(const void* data, std::size_t size);
  // Room for size more bytes at the end of the file, in the writer's
  // buffer, for the caller to fill before its next call on the writer
  // (bytes encoded in place need no copy of their own); null when the
  // writer is closed or has failed.
  std::uint8_t* Extend(std::size_t size);
  // Overwrites bytes already written (a header completed at the end); the
  // range must lie within what was written.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
  bool Commit();
  void Abort();
  // Commit waits until the data and the rename are on the disk, unless told
  // otherwise: a scratch file, rewritten at each use and worth nothing after
  // the machine stops, is still put in place whole but without that wait.
  void SetFlushToDisk(bool flush) { m_flushToDisk = flush; }

  bool IsOpen() const { return m_fd >= 0; }
  std::uint64_t Size() const { return m_size; }
  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& what);
  bool FlushBuffer();

  std::string m_target;
  std::string m_temporary;
  int m_fd = -1;
  bool m_failed = false;
  bool m_flushToDisk = true;
  std::uint64_t m_size = 0;
  std::uint64_t m_flushed = 0;
  // Bytes not yet written: the first m_buffered of the buffer.
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_buffered = 0;
  std::string m_error;
};

}  // namespace platform
