// Decoding of 480-row laser lines: the row words alone (DecodeLine), and
// whole line frames read from a loopback socket by the unit connection's
// decoder, posted to a frame and freed. Reported as lines per second, each
// beside its bare form: the words copied once; the same bytes sent and read
// back through a loopback connection.
#include <benchmark/benchmark.h>

#include "AppHost.h"
#include "CQV_Ecu.h"
#include "CQV_SensorState.h"
#include "EcuMessages.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "Loopback.h"
#include "RegistrySettings.h"
#include "SideBySide.h"

#include <fcntl.h>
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

// Lines per timed sample, so that the clock's own cost stays small.
constexpr int kLinesPerSample = 16;

void DecodeLine(benchmark::State& state) {
  const std::vector<std::uint16_t> words = LineWords(static_cast<int>(state.range(0)));
  std::vector<std::uint16_t> copy(words.size());
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      for (int k = 0; k < kLinesPerSample; ++k)
        benchmark::DoNotOptimize(CQV_SensorState::DecodeLine(words.data(), words.size()));
    });
    figures.Bare([&] {
      for (int k = 0; k < kLinesPerSample; ++k) {
        std::memcpy(copy.data(), words.data(), words.size() * sizeof words[0]);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
      }
    });
  }
  figures.ReportThroughput(state, kLinesPerSample, "lines", bench::Goal{});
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

void SendAll(int socket, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    sent += static_cast<std::size_t>(n);
  }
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
    std::uint16_t port = 0;
    const int listener = bench::LoopbackListener(port);
    if (listener < 0) std::abort();
    SetConfigDword(L"EcuPort", port);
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
    SendAll(m_unit, batch);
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
  // The bare form: the same bytes through a loopback connection, read back
  // in pieces of the decoder's buffer size.
  static bench::LoopbackPair bare;
  std::vector<std::uint8_t> buffer(CQV_EcuLink::kBufferSize);
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] { bench.Run(batch, kBatch); });
    figures.Bare([&] {
      SendAll(bare.sender, batch);
      for (std::size_t received = 0; received < batch.size();) {
        const ssize_t n = ::recv(bare.receiver, buffer.data(), buffer.size(), 0);
        if (n <= 0) std::abort();
        received += static_cast<std::size_t>(n);
      }
    });
  }
  figures.ReportThroughput(state, kBatch, "lines", bench::Goal{});
}
BENCHMARK(DecodeLineFrames);

}  // namespace
