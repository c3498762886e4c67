/*
 * Gives a file's bytes in memory, either through a shared mapping or through a heap copy read in
 * full at open time, and writes changes back on flush or close. Open chooses between the two modes
 * from the strategy and the file size, and falls back to a copy when mmap fails. Data and Read
 * serve both modes alike. MutableData marks a copy as changed, and Flush then writes it back with
 * fsync, while a mapping is synced with msync. Fail and Close both end in Release, which drops the
 * mapping, the descriptor and the copy.
 */
#include "MappedFile.h"

#include "FileIo.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace platform {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
    m_fd = std::exchange(other.m_fd, -1);
    m_access = other.m_access;
    m_size = std::exchange(other.m_size, 0);
    m_map = std::exchange(other.m_map, nullptr);
    m_copy = std::move(other.m_copy);
    m_copyChanged = std::exchange(other.m_copyChanged, false);
  }
  return *this;
}

// The message is built from errno before Release, because closing or unmapping may overwrite
// errno; returning false lets callers write return Fail(...).
bool MappedFile::Fail(const std::string& what) {
  m_error = what + " " + m_path + ": " + std::generic_category().message(errno);
  Release();
  return false;
}

bool MappedFile::Open(const std::string& path, Access access, Strategy strategy) {
  Close();
  m_path = path;
  m_error.clear();
  m_access = access;
  // Non-blocking, so that a FIFO cannot hang the open; it is refused below.
  const int flags = (access == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  m_fd = ::open(path.c_str(), flags);
  if (m_fd < 0) return Fail("cannot open");
  struct stat st;
  if (::fstat(m_fd, &st) != 0) return Fail("cannot inspect");
  if (!S_ISREG(st.st_mode)) {
    Release();
    m_error = path + " is not a regular file";
    return false;
  }
  // A size beyond size_t, as on a 32-bit build, can be neither mapped nor allocated; EFBIG is set
  // so the message from Fail names the cause.
  if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::size_t>::max()) {
    errno = EFBIG;
    return Fail("cannot map");
  }
  m_size = static_cast<std::uint64_t>(st.st_size);
  // With CopyWhenSmall, a file of exactly kSmallFileSize bytes is copied and one a byte larger is
  // mapped; any other strategy not named here always copies.
  const bool map = strategy == MapWhenPossible || strategy == MapPopulated ||
                   (strategy == CopyWhenSmall && m_size > kSmallFileSize);
  // An empty file is never mapped, since mmap rejects a zero length; if mmap fails, the code falls
  // through to the copy.
  if (m_size != 0 && map) {
    const int protection = PROT_READ | (access == ReadWrite ? PROT_WRITE : 0);
    const int flags = MAP_SHARED | (strategy == MapPopulated ? MAP_POPULATE : 0);
    void* map = ::mmap(nullptr, static_cast<std::size_t>(m_size), protection, flags, m_fd, 0);
    if (map != MAP_FAILED) {
      m_map = map;
      return true;
    }
  }
  // An empty file stays open with neither a mapping nor a copy, so Data returns null.
  if (m_size == 0) return true;
  // Not zeroed first: the read fills it.
  m_copy = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(m_size));
  if (!ReadFullyAt(m_fd, m_copy.get(), static_cast<std::size_t>(m_size), 0)) return Fail("cannot read");
  return true;
}

const std::uint8_t* MappedFile::Data() const {
  if (m_map != nullptr) return static_cast<const std::uint8_t*>(m_map);
  return m_copy.get();
}

// Read-only files give null; writes through a writable mapping reach the file through MAP_SHARED.
std::uint8_t* MappedFile::MutableData() {
  if (m_access != ReadWrite) return nullptr;
  // A copy handed out for changes is written back.
  if (m_copy) m_copyChanged = true;
  return const_cast<std::uint8_t*>(Data());
}

bool MappedFile::Read(std::uint64_t offset, std::size_t n, void* out) const {
  // Written as a subtraction so that offset + n cannot overflow: with size 10, offset 8 and n 3, 3
  // > 2 refuses the read; offset 10 with n 0 succeeds.
  if (offset > m_size || n > m_size - offset) return false;
  if (n != 0) std::memcpy(out, Data() + offset, n);
  return true;
}

bool MappedFile::Flush() {
  // A closed or read-only file has nothing to write, so this counts as success.
  if (!IsOpen() || m_access != ReadWrite) return true;
  if (m_map != nullptr) {
    if (::msync(m_map, static_cast<std::size_t>(m_size), MS_SYNC) == 0) return true;
  } else if (!m_copyChanged ||
             (WriteFullyAt(m_fd, m_copy.get(), static_cast<std::size_t>(m_size), 0) && ::fsync(m_fd) == 0)) {
    return true;
  }
  m_error = "cannot write " + m_path + ": " + std::generic_category().message(errno);
  return false;
}

bool MappedFile::Close() {
  const bool flushed = m_map == nullptr ? Flush() : true;  // a mapping writes itself back
  Release();
  return flushed;
}

// Unflushed changes in a copy are dropped here; the path, error and access mode stay as they were.
void MappedFile::Release() {
  if (m_map != nullptr) ::munmap(m_map, static_cast<std::size_t>(m_size));
  if (m_fd >= 0) ::close(m_fd);
  m_map = nullptr;
  m_fd = -1;
  m_size = 0;
  m_copy.reset();
  m_copyChanged = false;
}

}  // namespace platform
