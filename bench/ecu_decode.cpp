// Decoding of 480-row laser lines: the row words alone (DecodeLine), and
// whole line frames read from a loopback socket by the unit connection's
// decoder, posted to a frame and freed. Reported as lines per second.
#include <benchmark/benchmark.h>

#include "AppHost.h"
#include "CQV_Ecu.h"
#include "CQV_SensorState.h"
#include "EcuMessages.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "RegistrySettings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// 480 row words with a spot on every `every`-th row (0: none), then the
// trailer; the columns drift like a stripe across a surface.
std::vector<std::uint16_t> LineWords(int every) {
  std::vector<std::uint16_t> words;
  for (int row = 1; row <= 480; ++row) {
    const bool spot = every > 0 && row % every == 0;
    words.push_back(spot ? static_cast<std::uint16_t>(0x8000 | (200 * 32 + row * 13 % 4000)) : 0xFFE0);
  }
  words.insert(words.end(), {0x6800, 0x6C00 | 960, 0x7000 | 240});
  return words;
}

void DecodeLine(benchmark::State& state) {
  const std::vector<std::uint16_t> words = LineWords(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CQV_SensorState::DecodeLine(words.data(), words.size()));
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("lines");
}
BENCHMARK(DecodeLine)->Arg(0)->Arg(2)->Arg(1);

// A reply 135 as the unit sends it.
std::vector<std::uint8_t> LineFrame(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> frame = {0xFE, 135};
  const double counters[6] = {1, 2, 3, 4, 5, 6};
  const auto* c = reinterpret_cast<const std::uint8_t*>(counters);
  frame.insert(frame.end(), c, c + sizeof counters);
  frame.push_back(0);
  frame.push_back(static_cast<std::uint8_t>(words.size()));
  frame.push_back(static_cast<std::uint8_t>(words.size() >> 8));
  for (std::uint16_t w : words) {
    frame.push_back(static_cast<std::uint8_t>(w));
    frame.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return frame;
}

// The unit connection on one end of a loopback connection; the benchmark
// writes batches of line frames into the other end.
class DecoderBench {
 public:
  DecoderBench() {
    m_folder = (std::filesystem::temp_directory_path() / "xelto_bench_ecu_XXXXXX").string();
    if (!::mkdtemp(m_folder.data())) std::abort();
    ::setenv("XELTO_REGISTRY_DIR", m_folder.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::EnsureApplication();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    SetConfigDword(L"EcuPort", ntohs(address.sin_port));
    m_frame = std::make_unique<platform::MessageTarget>(nullptr, [this](const platform::Message& m) {
      if (m.id == kEcuDataMessage) {
        TakeAcquisitionBlock(m);
        m_ecu->AcquisitionHandled();
        ++m_lines;
      }
      return platform::LParam{0};
    });
    // The unit connection's start-up traces would break into the report.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    m_ecu = std::make_unique<CQV_Ecu>(m_frame.get(), false, 0);
    const bool connected = m_ecu->Connect();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(null);
    if (!connected) std::abort();
    m_unit = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~DecoderBench() {
    ::close(m_unit);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  // Sends the batch, decodes it and delivers the blocks.
  void Run(const std::vector<std::uint8_t>& batch, std::size_t lines) {
    m_lines = 0;
    for (std::size_t sent = 0; sent < batch.size();) {
      const ssize_t n = ::send(m_unit, batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) std::abort();
      sent += static_cast<std::size_t>(n);
    }
    platform::MessagePump& pump = platform::MessagePump::Instance();
    while (m_lines < lines) {
      m_ecu->Decode();
      pump.Run(1000, [&] { return pump.Pending() == 0; });
    }
  }

 private:
  std::string m_folder;  // the settings store
  std::unique_ptr<platform::MessageTarget> m_frame;
  std::unique_ptr<CQV_Ecu> m_ecu;
  int m_unit = -1;
  std::size_t m_lines = 0;
};

void DecodeLineFrames(benchmark::State& state) {
  static DecoderBench bench;
  constexpr std::size_t kBatch = 8;  // within the unit connection's pending limit
  const std::vector<std::uint8_t> frame = LineFrame(LineWords(1));
  std::vector<std::uint8_t> batch;
  for (std::size_t i = 0; i < kBatch; ++i) batch.insert(batch.end(), frame.begin(), frame.end());
  for (auto _ : state) bench.Run(batch, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetLabel("lines");
}
BENCHMARK(DecodeLineFrames);

}  // namespace
