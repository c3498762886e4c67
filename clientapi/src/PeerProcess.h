// Which process holds the other end of a loopback TCP connection. Linux
// tells the peer's process only for local (Unix) sockets, so the socket of
// the other end is found in /proc/net/tcp (its local address is our peer
// address and its remote address ours) and looked for among the open files
// of the process named.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <sys/types.h>

namespace clientapi {

// The inode of the socket at the other end of the connected IPv4 socket
// `fd`, once the peer has accepted it (0 or nothing before).
std::optional<std::uint64_t> PeerSocketInode(int fd);

// The inode of the socket whose local and remote addresses ("0100007F:1F40")
// are those given, in a table laid out as /proc/net/tcp (a line of column
// titles, then a line per socket); nothing when no line names them.
std::optional<std::uint64_t> FindSocketInode(std::istream& table, const std::string& local,
                                             const std::string& remote);

// True when the process holds the socket of that inode among its open files.
bool ProcessHoldsSocket(pid_t pid, std::uint64_t inode);

// The inode of the socket whose local and remote addresses ("0100007F:1F40")
// are those given, in a table laid out as /proc/net/tcp (a line of column
// titles, then a line per socket); nothing when no line names them.
std::optional<std::uint64_t> FindSocketInode(std::istream& table, const std::string& local,
                                             const std::string& remote);

// True when the process holds the other end of the connection `fd`; the
// peer's acceptance is waited for up to `timeoutMs` clock milliseconds.
bool IsPeerProcess(int fd, pid_t pid, std::uint32_t timeoutMs);

}  // namespace clientapi
