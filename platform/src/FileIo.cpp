/*
 * Retries positioned reads and writes until a whole range is transferred or a real error occurs.
 */
#include "FileIo.h"

#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// Advances pointer, remaining size and offset together after each partial transfer; a transfer of
// zero bytes, such as a read at end of file, ends with errno set to EIO.
template <typename Transfer, typename Pointer>
bool Fully(Transfer transfer, int fd, Pointer data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = transfer(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace

bool ReadFullyAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  return Fully(::pread, fd, static_cast<std::uint8_t*>(data), size, offset);
}

bool WriteFullyAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return Fully(::pwrite, fd, static_cast<const std::uint8_t*>(data), size, offset);
}

}  // namespace platform
