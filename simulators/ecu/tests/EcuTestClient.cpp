/*
 * Blocking TCP client to the simulator on the loopback address, plus little-endian readers and a
 * writer for frame fields. Connect opens a fresh socket after closing any previous one, and every
 * other call works on that one descriptor, which is -1 while closed. Read is the building block:
 * Ask, Quiet, ReadLine and ReadUntil take exactly as many bytes as a frame needs, so a frame that
 * follows stays queued for the next call. ReadLine and ReadUntil parse the unit's 0xFE-headed
 * frames with U16 and F64.
 */
#include "EcuTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ecusim::test {

EcuTestClient::~EcuTestClient() { Close(); }

bool EcuTestClient::Connect(std::uint16_t port) {
  // Closing first drops a previous socket on reconnect; if socket() fails, m_fd is negative,
  // connect is skipped and false is answered.
  Close();
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
  Close();
  return false;
}

void EcuTestClient::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool EcuTestClient::Send(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE; partial
    // sends loop until every byte has gone.
    const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += std::size_t(n);
  }
  return true;
}

Bytes EcuTestClient::Read(std::size_t n, std::chrono::milliseconds timeout) {
  Bytes out;
  // One deadline covers every poll, so the whole call waits about timeout in all, not timeout per
  // chunk.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (out.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{m_fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) break;
    std::uint8_t buffer[65536];
    // Asks for no more than is still missing, so bytes of the next frame stay in the socket.
    const ssize_t got = ::recv(m_fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
    if (got <= 0) break;
    out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

Bytes EcuTestClient::Ask(const Bytes& request, std::size_t n, std::chrono::milliseconds timeout) {
  if (!Send(request)) return {};
  return Read(n, timeout);
}

bool EcuTestClient::Quiet(std::chrono::milliseconds time) { return Read(1, time).empty(); }

bool EcuTestClient::PeerClosed(std::chrono::milliseconds timeout) {
  pollfd p{m_fd, POLLIN, 0};
  // A timeout or poll error counts as not closed.
  if (::poll(&p, 1, int(timeout.count())) <= 0) return false;
  std::uint8_t byte;
  // MSG_PEEK leaves data unread; only a zero-byte recv, an orderly close, answers true, so pending
  // data answers false.
  return ::recv(m_fd, &byte, 1, MSG_PEEK) == 0;
}

std::optional<LineFrame> EcuTestClient::ReadLine(std::chrono::milliseconds timeout) {
  // Each of the three Reads gets the full timeout again.
  const Bytes head = Read(2, timeout);
  if (head != Bytes{0xFE, 0x87}) return std::nullopt;
  // Six doubles fill bytes 0 to 47, the status is byte 48 and the word count is a U16 at 49.
  const Bytes fixed = Read(51, timeout);
  if (fixed.size() != 51) return std::nullopt;
  LineFrame line;
  for (int i = 0; i < 6; ++i) line.counters[i] = F64(fixed, 8 * i);
  line.status = fixed[48];
  const std::size_t count = U16(fixed, 49);
  const Bytes words = Read(2 * count, timeout);
  if (words.size() != 2 * count) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) line.words.push_back(U16(words, 2 * i));
  return line;
}

std::optional<Bytes> EcuTestClient::ReadUntil(std::uint8_t code, std::size_t payloadSize,
                                              std::chrono::milliseconds timeout) {
  for (;;) {
    const Bytes head = Read(2, timeout);
    if (head.size() != 2 || head[0] != 0xFE) return std::nullopt;
    // The payload is answered even when fewer than payloadSize bytes arrived.
    if (head[1] == code) return Read(payloadSize, timeout);
    std::size_t rest = 0;
    if (head[1] == 0x89) rest = 308278;    // camera image
    else if (head[1] == 0x8B) rest = 49;   // counter values and status
    else if (head[1] != 0x87) return std::nullopt;
    if (rest != 0) {
      if (Read(rest, timeout).size() != rest) return std::nullopt;
      continue;
    }
    // A line frame's length depends on its word count, so the count is read to skip its words.
    const Bytes fixed = Read(51, timeout);  // a line: counters, status, word count
    if (fixed.size() != 51) return std::nullopt;
    const std::size_t words = 2 * std::size_t(U16(fixed, 49));
    if (Read(words, timeout).size() != words) return std::nullopt;
  }
}

// Bytes 2C 01 give 0x012C = 300; at() throws std::out_of_range past the end.
std::uint16_t U16(const Bytes& b, std::size_t at) { return std::uint16_t(b.at(at) | b.at(at + 1) << 8); }

std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | std::uint32_t(U16(b, at + 2)) << 16; }

double F64(const Bytes& b, std::size_t at) {
  std::uint64_t bits = 0;
  // Byte at+7 enters first and ends most significant, so byte at is the lowest.
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b.at(at + i);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void PutF64(Bytes& b, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof v);
  // Low byte first, the inverse of F64.
  for (int i = 0; i < 8; ++i) b.push_back(std::uint8_t(bits >> (8 * i)));
}

}  // namespace ecusim::test
