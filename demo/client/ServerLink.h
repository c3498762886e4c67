// The demo host's link to XeltoServer through libXeltoApi.so: start the
// server, send requests, receive the core's client messages (pushed frames
// 37). The one file of the host that includes XeltoApi.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class ServerLink {
 public:
  // A client message of the core: its code and data bytes.
  using EventHandler = std::function<void(std::uint32_t code, std::span<const std::uint8_t> data)>;

  ServerLink() = default;
  // Closes the connection; the server then ends.
  ~ServerLink();
  ServerLink(const ServerLink&) = delete;
  ServerLink& operator=(const ServerLink&) = delete;

  // Starts the server program and connects; false with a text.
  bool Start(const std::string& serverPath, std::string& error);
  void OnEvent(EventHandler handler) { m_onEvent = std::move(handler); }

  // One request (its payload, starting with the id) and its reply's payload
  // ([id][result][error]...); false when no reply came within the time.
  bool Request(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply, std::uint32_t timeoutMs);
  // Receives client messages for up to timeoutMs; false when the
  // connection ended.
  bool WaitEvents(std::uint32_t timeoutMs);
  // Ends the server (the connection closed).
  void Stop();

 private:
  static void Deliver(std::uint32_t code, const void* data, std::uint32_t size, void* context);

  EventHandler m_onEvent;
  bool m_started = false;
};
