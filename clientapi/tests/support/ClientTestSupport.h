// Test helpers for hosts of the client library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace clientapitest {

// A program of bin/ under a path of its own: a private folder inside bin/
// holds it (a hard link, or a copy) beside links to everything else of bin/,
// so that it finds its libraries and plug-ins, while ending "every process
// of that file" touches no other test's. The destructor ends its processes
// and removes the folder.
class PrivateServer {
 public:
  explicit PrivateServer(const std::string& program = "XeltoServer");
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  const std::filesystem::path& Path() const { return m_program; }

 private:
  std::filesystem::path m_folder;
  std::filesystem::path m_program;
};

// A listener of the test process on an ephemeral loopback port.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  std::uint16_t Port() const { return m_port; }
  // Whether a connection waits to be accepted within the real time.
  bool ConnectionWaits(int timeoutMs) const;
  int Accept();

 private:
  int m_fd = -1;
  std::uint16_t m_port = 0;
};

// A loopback port that was free a moment ago.
std::uint16_t FreeLoopbackPort();

// What `ldd` lists for a program or library (its exit status checked).
std::string LddListing(const std::filesystem::path& file);

// Points the client library at the port (XELTO_SERVER_PORT).
void UseServerPort(std::uint16_t port);

}  // namespace clientapitest
