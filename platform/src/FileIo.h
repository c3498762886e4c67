// Whole-range reads and writes on a file descriptor at an offset, retried
// after interruptions and short transfers. Private to the platform sources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// False with errno set when the range could not be transferred whole (a read
// that meets the end of the file sets EIO).
bool ReadFullyAt(int fd, void* data, std::size_t size, std::uint64_t offset);
bool WriteFullyAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

}  // namespace platform
