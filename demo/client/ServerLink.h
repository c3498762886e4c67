// The demo host's link to XeltoServer through libXeltoApi.so: start the
// server, send requests and wait for their replies. The one file of the
// host that includes XeltoApi.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ServerLink {
 public:
  ServerLink() = default;
  // Closes the connection; the server then ends.
  ~ServerLink();
  ServerLink(const ServerLink&) = delete;
  ServerLink& operator=(const ServerLink&) = delete;

  // Starts the server program and connects; false with a text.
  bool Start(const std::string& serverPath, std::string& error);

  // One request (its payload, starting with the id) and its reply's payload
  // ([id][result][error]...); false when no reply came within the time.
  bool Request(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply, std::uint32_t timeoutMs);
  // Lets the time pass while the connection is watched; false when it
  // ended.
  bool Wait(std::uint32_t timeoutMs);
  // Ends the server (the connection closed).
  void Stop();

 private:
  bool m_started = false;
};
