// The client library's side of a connection, through its own calls: the
// exports (XeltoApi.h) over the library's application object, its socket,
// frame assembly, reply matching and pushed-frame handling. The server is
// played here: a connected socket pair, its client end adopted by the
// library as the connection.
//
// The input interleaves what the host calls with what the server sends.
// Between calls, a byte 0x00 to 0xBF is a call: b % 8 picks it (0
// QVHL_GetLaserLine, 1 XeltoApi_Request, 2 QVHL_Scan, 3 QVHL_VideoSetup,
// 4 XeltoApi_WaitEvents, 5 to 7 XeltoApi_Request timed out at once, so that
// its reply comes late), the next byte its argument (the request id, the
// stripe, the reply capacity / 64); any other byte sends the next
// (b - 0xBF) bytes at once. While a call waits, the host's pump sends the
// next bytes: a count byte and that many bytes (1 to 256). When the input
// ends the server closes its end: every wait then ends.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CXeltoApiApp.h"
#include "XeltoApi.h"
#include "XeltoProtocol.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Server {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  int fd = -1;

  bool More() const { return at < size; }
  std::uint8_t Next() {
    const std::uint8_t b = data[at++];
    CloseWhenUsedUp();
    return b;
  }
  // Sends up to n bytes of the input.
  void Send(std::size_t n) {
    n = std::min(n, size - at);
    if (n > 0) Check(::send(fd, data + at, n, MSG_NOSIGNAL) == static_cast<ssize_t>(n));
    at += n;
    CloseWhenUsedUp();
  }
  // The server's end closes once the input is used up: no wait outlasts it.
  void CloseWhenUsedUp() const {
    if (at == size) ::shutdown(fd, SHUT_WR);
  }
  // The requests the library sent are read and dropped, so that its sends
  // always find room.
  void Drain() const {
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
  }
};

Server* g_server = nullptr;

void Pump(void*) {
  g_server->Drain();
  if (!g_server->More()) return;
  g_server->Send(std::size_t{g_server->Next()} + 1);
}

void OnEvent(std::uint32_t code, const void* data, std::uint32_t size, void*) {
  Check(code <= 0xFF && (data == nullptr) == (size == 0) && size < QV_FRAME_MAX_PAYLOAD);
}

void OnScanFinished(std::int32_t) {}

// The line copied within the host's room (XELTOAPI_MAX_LINE_POINTS points).
void GetLaserLine(std::uint8_t stripe) {
  static std::vector<double> points(3 * XELTOAPI_MAX_LINE_POINTS + 1);
  points.back() = -3.5;
  double matrix[16];
  std::int32_t count = -1;
  if (QVHL_GetLaserLine(stripe, &count, points.data(), matrix))
    Check(count >= 0 && count <= XELTOAPI_MAX_LINE_POINTS);
  Check(points.back() == -3.5);
}

// A reply is that of the request, within the caller's capacity.
void Request(std::uint8_t id, std::uint32_t capacity, std::uint32_t timeoutMs) {
  static std::vector<std::uint8_t> reply(QV_FRAME_MAX_PAYLOAD + 1);
  reply.back() = 0xA5;
  const std::uint8_t payload[] = {id, 0, 0, 0, 0};
  std::uint32_t length = 0;
  if (XeltoApi_Request(payload, sizeof payload, reply.data(), capacity, &length, timeoutMs))
    Check(length <= capacity && (length == 0 || reply[0] == id));
  Check(reply.back() == 0xA5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool installed = [] {
    XeltoApi_SetMessagePump(&Pump, nullptr);
    XeltoApi_SetEventCallback(&OnEvent, nullptr);
    return true;
  }();
  (void)installed;
  int ends[2];
  Check(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  CXeltoApiApp::Instance().AdoptConnection(ends[0]);
  Server server{data, size};
  server.fd = ends[1];
  g_server = &server;
  server.CloseWhenUsedUp();

  while (server.More()) {
    const std::uint8_t op = server.Next();
    if (op >= 0xC0) {
      server.Send(op - 0xBF);
      continue;
    }
    if (!server.More()) break;
    const std::uint8_t argument = server.Next();
    switch (op % 8) {
      case 0: GetLaserLine(argument); break;
      case 1: Request(argument, 64u * (argument % 64), 60000); break;
      case 2: QVHL_Scan(&OnScanFinished); break;
      case 3: QVHL_VideoSetup(); break;
      case 4: XeltoApi_WaitEvents(60000); break;
      default: Request(argument, QV_FRAME_MAX_PAYLOAD, 0); break;
    }
    if (!XeltoApi_IsConnected()) break;
    server.Drain();
  }
  XeltoApi_Disconnect();
  ::close(server.fd);
  g_server = nullptr;
  return 0;
}
