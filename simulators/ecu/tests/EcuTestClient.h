// A plain blocking client of the simulated unit, as a host would talk to it,
// with readers for the unit's frames.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace ecusim::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// How long a test waits for what the unit must send or do (an answer, a
// line, its close, a request logged): only a guard against a hang, generous
// for a loaded machine under the sanitizers. Waits for silence are short
// and given where they are asked.
constexpr std::chrono::milliseconds kUnitWait = 30s;

// A laser-line reply after its FE 87 head.
struct LineFrame {
  std::array<double, 6> counters{};
  std::uint8_t status = 0;
  std::vector<std::uint16_t> words;
};

class EcuTestClient {
 public:
  EcuTestClient() = default;
  ~EcuTestClient();
  EcuTestClient(const EcuTestClient&) = delete;
  EcuTestClient& operator=(const EcuTestClient&) = delete;

  bool Connect(std::uint16_t port);
  void Close();
  bool Send(const Bytes& bytes);
  // Up to n bytes: fewer when the time-out passes or the peer closes first.
  Bytes Read(std::size_t n, std::chrono::milliseconds timeout = kUnitWait);
  // Sends a request and reads n bytes of answer.
  Bytes Ask(const Bytes& request, std::size_t n, std::chrono::milliseconds timeout = kUnitWait);
  // True when no byte arrives within the time.
  bool Quiet(std::chrono::milliseconds time);
  // True when the peer closes the connection within the time-out.
  bool PeerClosed(std::chrono::milliseconds timeout = kUnitWait);
  // Reads a line reply; none when the next frame is another one.
  std::optional<LineFrame> ReadLine(std::chrono::milliseconds timeout = kUnitWait);
  // Reads streamed frames (lines, images, counter values) until a reply of
  // the code comes; answers its next payloadSize bytes, none when anything
  // else comes.
  std::optional<Bytes> ReadUntil(std::uint8_t code, std::size_t payloadSize,
                                 std::chrono::milliseconds timeout = kUnitWait);
  // The reason and error of the stop reply that ends a stream.
  std::optional<Bytes> ReadUntilStop() { return ReadUntil(0x83, 2); }

 private:
  int m_fd = -1;
};

// Little-endian readers of received bytes.
std::uint16_t U16(const Bytes& b, std::size_t at);
std::uint32_t U32(const Bytes& b, std::size_t at);
double F64(const Bytes& b, std::size_t at);
void PutF64(Bytes& b, double v);

}  // namespace ecusim::test
