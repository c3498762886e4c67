// A scripted server for the client library's tests, started by the library
// in place of XeltoServer ("Port<n>"). It serves one client on 127.0.0.1 and
// ends when the client goes.
//
//   [35][stripe u32]  a line: n = stripe & 0xFFFF points (i, 2i, 3i), the
//                     matrix 100..115; bit 16 sends one point less than it
//                     announces, bit 17 holds the reply back until the
//                     next request came (a reply later than its call's
//                     wait, whatever the machine's speed), bit 18
//                     answers false
//   [103]             pushes [105][7] before its standard reply
//   any other [id]..  pushes [37][id][the request's bytes] and replies
//                     [id][1][0][the request's bytes]
//
// Environment:
//   CLIENTAPI_FAKE_SERVER_LOG     a file that receives each request's bytes,
//                                 one line of decimal bytes, before its reply
//   CLIENTAPI_FAKE_SCAN_END_MS    [103] is answered first; that many
//                                 milliseconds later come [37][103] and
//                                 [105][7], as a scan the user stops
//   CLIENTAPI_FAKE_SERVER_DEAF_MS runs that long without listening, then
//                                 ends with 1
//   CLIENTAPI_FAKE_SERVER_HOLD_MB holds that many megabytes, each page
//                                 present, for its whole run
#include "CFrameAssembler.h"
#include "WireBytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void SendBytes(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void SendFrame(int fd, FrameWriter& frame) { SendBytes(fd, frame.Frame()); }

// A reply held back until the next request came.
std::vector<std::uint8_t> g_heldReply;

// The number in the environment variable, 0 when it is not set.
int EnvironmentNumber(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : 0;
}

void LogRequest(const std::vector<std::uint8_t>& request) {
  const char* path = std::getenv("CLIENTAPI_FAKE_SERVER_LOG");
  if (path == nullptr) return;
  std::ofstream log(path, std::ios::app);
  for (std::size_t i = 0; i < request.size(); ++i) log << (i > 0 ? " " : "") << int(request[i]);
  log << "\n";
}

void PushEvent(int fd, const std::vector<std::uint8_t>& request) {
  FrameWriter event(QV_SOCKET_CALLBACK);
  event.U8(request[0]).Bytes(request.data() + 1, request.size() - 1);
  SendFrame(fd, event);
}

void ReplyLine(int fd, std::uint32_t stripe) {
  const std::uint32_t announced = stripe & 0xFFFF;
  const std::uint32_t sent = (stripe & 0x10000) != 0 && announced > 0 ? announced - 1 : announced;
  FrameWriter reply(QV_SOCKET_GETLASERLINE);
  reply.U8((stripe & 0x40000) != 0 ? 0 : 1).U8(0).U32(announced);
  for (std::uint32_t i = 0; i < sent; ++i) reply.F64(i).F64(2.0 * i).F64(3.0 * i);
  for (int k = 0; k < 16; ++k) reply.F64(100 + k);
  if ((stripe & 0x20000) != 0)
    g_heldReply = reply.Frame();
  else
    SendFrame(fd, reply);
}

void Serve(int fd, const std::vector<std::uint8_t>& request) {
  LogRequest(request);
  SendBytes(fd, std::exchange(g_heldReply, {}));
  const std::uint8_t id = request[0];
  if (id == QV_SOCKET_GETLASERLINE && request.size() == 5) {
    ReplyLine(fd, WireReader(request.data(), request.size()).U32(1));
    return;
  }
  const int scanEndMs = EnvironmentNumber("CLIENTAPI_FAKE_SCAN_END_MS");
  FrameWriter finished(QV_SOCKET_HL_SCAN_FINISHED);
  finished.U32(7);
  if (id != QV_SOCKET_HL_SCAN)
    PushEvent(fd, request);
  else if (scanEndMs == 0)
    SendFrame(fd, finished);
  FrameWriter reply(id);
  reply.U8(1).U8(0).Bytes(request.data() + 1, request.size() - 1);
  SendFrame(fd, reply);
  if (id == QV_SOCKET_HL_SCAN && scanEndMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(scanEndMs));
    PushEvent(fd, request);
    SendFrame(fd, finished);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string argument = argc > 1 ? argv[1] : "";
  if (argument.rfind("Port", 0) != 0) return 2;
  if (const int deafMs = EnvironmentNumber("CLIENTAPI_FAKE_SERVER_DEAF_MS"); deafMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(deafMs));
    return 1;
  }
  // A large process takes its kernel a while to end. The pages are made
  // present in one call rather than by a fault each (written one by one
  // where the kernel cannot).
  if (const std::size_t held = std::size_t(EnvironmentNumber("CLIENTAPI_FAKE_SERVER_HOLD_MB")) << 20; held > 0) {
    void* pages = ::mmap(nullptr, held, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return 3;
    if (::madvise(pages, held, MADV_POPULATE_WRITE) != 0) {
      const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      for (std::size_t at = 0; at < held; at += page) static_cast<volatile char*>(pages)[at] = 1;
    }
  }
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(argument.substr(4))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
    return 1;
  const int client = ::accept(listener, nullptr, nullptr);
  if (client < 0) return 1;
  CFrameAssembler frames;
  std::vector<std::uint8_t> received(4096), payload;
  for (;;) {
    const ssize_t n = ::recv(client, received.data(), std::min(received.size(), frames.Room()), 0);
    if (n <= 0) return 0;
    frames.Store(received.data(), static_cast<std::size_t>(n));
    std::uint32_t length = 0;
    CFrameAssembler::Next next;
    while ((next = frames.TakeFrame(payload, length)) == CFrameAssembler::Next::Frame) Serve(client, payload);
    if (next == CFrameAssembler::Next::BadLength) return 1;
  }
}
