#include "PeerProcess.h"

#include "Clock.h"

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>

namespace clientapi {
namespace {

// How long an accepted socket may take to show among its acceptor's files.
constexpr std::uint32_t kHoldWaitMs = 100;

bool AddressOf(int fd, bool peer, sockaddr_in& address) {
  socklen_t size = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  const int rc = peer ? ::getpeername(fd, raw, &size) : ::getsockname(fd, raw, &size);
  return rc == 0 && size == sizeof address && address.sin_family == AF_INET;
}

// "0100007F:1F40": the address as the kernel prints its 32-bit value, a
// colon, the port in hexadecimal.
std::string ProcAddress(const sockaddr_in& address) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(address.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(address.sin_port)));
  return text;
}

}  // namespace

std::optional<std::uint64_t> FindSocketInode(std::istream& table, const std::string& local,
                                             const std::string& remote) {
  std::string line;
  std::getline(table, line);  // the column titles
  while (std::getline(table, line)) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    std::istringstream fields(line);
    std::string slot, localField, remoteField, skip;
    std::uint64_t inode = 0;
    fields >> slot >> localField >> remoteField;
    for (int i = 0; i < 6; ++i) fields >> skip;
    fields >> inode;
    if (fields && localField == local && remoteField == remote) return inode;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> PeerSocketInode(int fd) {
  sockaddr_in ours{}, theirs{};
  if (!AddressOf(fd, false, ours) || !AddressOf(fd, true, theirs)) return std::nullopt;
  std::ifstream table("/proc/net/tcp");
  return FindSocketInode(table, ProcAddress(theirs), ProcAddress(ours));
}

bool ProcessHoldsSocket(pid_t pid, std::uint64_t inode) {
  if (pid <= 0 || inode == 0) return false;
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError).string() == wanted && !linkError) return true;
  }
  return false;
}

bool IsPeerProcess(int fd, pid_t pid, std::uint32_t timeoutMs) {
  const platform::Deadline deadline(timeoutMs);
  std::optional<platform::Deadline> accepted;
  for (;;) {
    // The other end has no inode until the peer accepts the connection; the
    // acceptor then holds it at once (a moment is left for that).
    const std::optional<std::uint64_t> inode = PeerSocketInode(fd);
    if (!inode) return false;
    if (*inode != 0) {
      if (ProcessHoldsSocket(pid, *inode)) return true;
      if (!accepted) accepted.emplace(kHoldWaitMs);
      if (accepted->Expired()) return false;
    }
    if (deadline.Expired()) return false;
    platform::SleepMilliseconds(5);
  }
}

}  // namespace clientapi
