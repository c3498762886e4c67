// The kernel's socket table as the client library reads it to find which
// process holds the other end of its connection (/proc/net/tcp): whatever
// the lines, the search ends, and an inode is found only in a table that
// names both addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "PeerProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream table(text);
  const std::string local = "0100007F:1F40", remote = "0100007F:9C41";
  const std::optional<std::uint64_t> inode = clientapi::FindSocketInode(table, local, remote);
  if (inode && (text.find(local) == std::string::npos || text.find(remote) == std::string::npos)) std::abort();
  return 0;
}
