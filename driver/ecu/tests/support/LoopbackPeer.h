// The unit's end of a loopback connection, played by a test: it listens on
// 127.0.0.1, takes the link's connection, writes scripted bytes and reads
// what the link sent.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class LoopbackPeer {
 public:
  LoopbackPeer();  // listens on an ephemeral port
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  std::uint16_t Port() const { return m_port; }
  // Takes the waiting connection (closing the one taken before).
  bool Accept(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  bool Write(const Bytes& bytes);
  // Exactly n bytes, or fewer when the time runs out or the link closes.
  Bytes Read(std::size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Whatever arrives within the time.
  Bytes ReadFor(std::chrono::milliseconds time);
  // True when the link closed its end within the time.
  bool SeesClose(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  void CloseConnection();
  // Stops listening: later connections are refused.
  void CloseListener();

 private:
  int m_listener = -1;
  int m_connection = -1;
  std::uint16_t m_port = 0;
};
