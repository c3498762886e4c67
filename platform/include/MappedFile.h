// A whole file seen as bytes in memory: mapped when the system allows it,
// otherwise copied in (empty files, files that cannot be mapped). Reads are
// bounds-checked with 64-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MappedFile {
 public:
  enum Access { ReadOnly, ReadWrite };
  // Map, or always copy the bytes in with one read: a snapshot that later
  // changes to the file do not reach, and that a file read whole gets
  // without a page fault per page; a read-write copy is written back by
  // Flush and Close once MutableData has handed it out. CopyWhenSmall
  // copies files of at most kSmallFileSize bytes (whose mapping would cost
  // more than the copy) and maps larger ones. MapPopulated maps with every
  // page of the file in place at once (no fault per page as the bytes are
  // read, and no copy of them).
  enum Strategy { MapWhenPossible, CopyIntoMemory, CopyWhenSmall, MapPopulated };
  static constexpr std::uint64_t kSmallFileSize = 1u << 20;

  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Opens a regular file (anything else fails with Error() set). Closes what
  // was open before.
  bool Open(const std::string& path, Access access = ReadOnly, Strategy strategy = MapWhenPossible);
  // Writes back a read-write copy, then releases everything. Answers false
  // when the write-back failed.
  bool Close();
  // Makes changes to a read-write file reach the disk.
  bool Flush();

  bool IsOpen() const { return m_fd >= 0; }
  bool IsMapped() const { return m_map != nullptr; }
  std::uint64_t Size() const { return m_size; }
  const std::uint8_t* Data() const;  // nullptr when the file is empty
  std::uint8_t* MutableData();       // nullptr unless open read-write and not empty

  // Copies n bytes from offset into out; false (nothing copied) when the
  // range does not lie within the file.
  bool Read(std::uint64_t offset, std::size_t n, void* out) const;

  const std::string& Error() const { return m_error; }

 private:
  bool Fail(const std::string& what);
  void Release();

  std::string m_path;
  std::string m_error;
  int m_fd = -1;
  Access m_access = ReadOnly;
  std::uint64_t m_size = 0;
  void* m_map = nullptr;
  std::unique_ptr<std::uint8_t[]> m_copy;  // the bytes when not mapped
  bool m_copyChanged = false;              // the copy was handed out for changes
};

}  // namespace platform
