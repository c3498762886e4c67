#include "ClientTestSupport.h"

#include "DynamicLibrary.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace clientapitest {

PrivateServer::PrivateServer(const std::string& program) {
  const std::filesystem::path bin = platform::ExecutableFolder();
  std::string pattern = (bin / "private-server-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place. On failure m_folder stays empty, and the destructor then
  // does nothing.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder in " << bin;
    return;
  }
  m_folder = pattern;
  m_program = m_folder / program;
  for (const auto& entry : std::filesystem::directory_iterator(bin)) {
    const std::string name = entry.path().filename().string();
    if (name == program) {
      std::error_code linked;
      std::filesystem::create_hard_link(entry.path(), m_program, linked);
      // When a hard link cannot be made, for example across file systems, the program is copied
      // instead.
      if (linked) std::filesystem::copy_file(entry.path(), m_program);
    } else if (name.rfind("private-server-", 0) != 0) {
      std::filesystem::create_symlink(entry.path(), m_folder / name);
    }
  }
}

PrivateServer::~PrivateServer() {
  if (m_folder.empty()) return;
  // Only processes started from this private path are ended, which leaves other tests' servers
  // alone.
  for (const pid_t pid : platform::FindProcessesByPath(m_program)) {
    platform::TerminateProcess(pid, m_program);
    platform::WaitForProcess(pid, 5000);
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

LoopbackListener::LoopbackListener() {
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(m_fd, 4), 0);
  ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
  m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(m_fd); }

// poll returns 0 on timeout and -1 on error, and both count as no connection waiting.
bool LoopbackListener::ConnectionWaits(int timeoutMs) const {
  pollfd entry{m_fd, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) > 0;
}

int LoopbackListener::Accept() { return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC); }

// Returns 0 when bind or getsockname fails. The port is released on close, so another socket may
// take it before the caller uses it.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  std::uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

std::string LddListing(const std::filesystem::path& file) {
  FILE* ldd = ::popen(("ldd '" + file.string() + "'").c_str(), "r");
  if (ldd == nullptr) {
    ADD_FAILURE() << "cannot run ldd";
    return {};
  }
  std::string listing;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, ldd) != nullptr) listing += buffer;
  EXPECT_EQ(::pclose(ldd), 0) << listing;
  EXPECT_NE(listing.find("libc.so"), std::string::npos) << listing;
  return listing;
}

// The last argument 1 replaces any value set earlier.
void UseServerPort(std::uint16_t port) { ::setenv("XELTO_SERVER_PORT", std::to_string(port).c_str(), 1); }

}  // namespace clientapitest
