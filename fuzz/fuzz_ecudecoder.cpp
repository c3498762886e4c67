// The decoder of the control-unit link fed arbitrary bytes: a loopback socket
// plays the unit and sends the input, then ends the stream; the unit
// connection decodes what came and the posted blocks are freed.
#include "AppHost.h"
#include "CQV_Ecu.h"
#include "Clock.h"
#include "EcuMessages.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "RegistrySettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The owner frame: takes every data block and frees it.
platform::LParam FreeBlocks(const platform::Message& message) {
  if (message.id != kEcuDataMessage) return 0;
  if (message.wParam == kEcuBlockVideoSettings)
    TakeVideoSettingsBlock(message);
  else
    TakeAcquisitionBlock(message);
  return 0;
}

struct Harness {
  Harness() {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    folder = (std::filesystem::temp_directory_path() / "xelto_fuzz_ecu_XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    // The settings and "VIDEO.BMP" stay in a folder of our own.
    ::setenv("XELTO_REGISTRY_DIR", folder.c_str(), 1);
    std::filesystem::current_path(folder);
    platform::EnsureApplication();
    // The link's waits of seconds pass in microseconds.
    platform::SetTimeScale(1e-5);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      std::abort();
    SetConfigDword(L"EcuPort", ntohs(address.sin_port));
    frame = std::make_unique<platform::MessageTarget>(nullptr, FreeBlocks);
    // The link's traces are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }

  ~Harness() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::string folder;
  int listener = -1;
  std::unique_ptr<platform::MessageTarget> frame;
};

void SendAll(int socket, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
}

}  // namespace

// The error window loads the system's fonts, which keep what they load.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  {
    CQV_Ecu ecu(harness.frame.get(), false, 0);
    if (!ecu.Connect()) return 0;
    const int unit = ::accept4(harness.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (unit < 0) return 0;
    SendAll(unit, data, size);
    ::shutdown(unit, SHUT_WR);
    for (int pass = 0; pass < 4 && ecu.IsConnected() && !ecu.Link().HasError(); ++pass) ecu.Decode();
    ::close(unit);
  }
  // Every posted block reaches the frame, which frees it.
  platform::MessagePump& pump = platform::MessagePump::Instance();
  pump.Run(platform::kInfiniteWait, [&] { return pump.Pending() == 0; });
  return 0;
}
