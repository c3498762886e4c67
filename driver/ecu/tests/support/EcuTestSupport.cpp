/*
 * Routes the ECU's window messages into a test frame: socket events go back to the ECU, data
 * blocks are stored and optionally acknowledged, and events are logged with the time they arrived.
 * EcuTest scales the clock, moves into a temporary folder, builds and drops the ECU, and pumps
 * messages; PeerTest connects that ECU to a loopback peer. Wire, LineWords and LineReply build the
 * unit's little-endian byte streams.
 */
#include "EcuTestSupport.h"

#include "AppHost.h"
#include "Clock.h"
#include "MessagePump.h"
#include "RegistrySettings.h"
#include "SocketApi.h"

#include <unistd.h>

#include <filesystem>

std::size_t TestFrame::CountBlocks(std::uint32_t type) const {
  std::size_t n = 0;
  for (const Block& b : blocks) n += b.type == type;
  return n;
}

bool TestFrame::HasEvent(std::uint32_t code, std::intptr_t value) const {
  for (const Event& e : events)
    if (e.code == code && e.value == value) return true;
  return false;
}

platform::LParam TestFrame::OnMessage(const platform::Message& message) {
  switch (message.id) {
    case kEcuSocketMessage:
      // Socket events reach the ECU only while one is attached; DropEcu clears the pointer first,
      // so events still queued afterwards are ignored.
      if (ecu) ecu->OnSocketEvent(platform::SelectEvent(message.lParam), platform::SelectError(message.lParam));
      break;
    case kEcuDataMessage:
      if (message.wParam == kEcuBlockVideoSettings) {
        // Video-settings blocks get their own list, and every other data block is kept with its
        // type; the Take calls hand the block over to the frame.
        videoSettings.push_back(*TakeVideoSettingsBlock(message));
      } else {
        blocks.push_back({static_cast<std::uint32_t>(message.wParam), TakeAcquisitionBlock(message)});
        const bool counted = message.wParam == kEcuBlockLine || message.wParam == kEcuBlockCounters;
        // Line and counter blocks are acknowledged only when reportHandled is set, so a test can
        // leave acquisitions pending on purpose.
        if (counted && reportHandled && ecu) ecu->AcquisitionHandled();
      }
      if (onData) onData();
      break;
    case kEcuEventMessage:
      // Each event is stored with the clock time of its arrival, so tests can check when it came.
      events.push_back({static_cast<std::uint32_t>(message.wParam), message.lParam, platform::ClockMilliseconds()});
      break;
    default: break;
  }
  return 0;
}

// The working directory becomes the temporary folder, so files the ECU opens by relative name,
// such as ECU.LOG, land there; the destructor restores the old path.
EcuTest::EcuTest(double timeScale) {
  platform::EnsureApplication();
  platform::SetTimeScale(timeScale);
  m_previousFolder = std::filesystem::current_path().string();
  std::filesystem::current_path(m_folder.Path());
  m_frame = std::make_unique<TestFrame>();
}

EcuTest::~EcuTest() {
  DropEcu();
  // The frame takes (and frees) every block still on its way.
  platform::SetTimeScale(1.0);
  // The pump runs for up to 5000 ms until no message is pending, and the frame is freed only
  // afterwards, so queued messages still find it.
  platform::MessagePump& pump = platform::MessagePump::Instance();
  pump.Run(5000, [&] { return pump.Pending() == 0; });
  m_frame.reset();
  std::filesystem::current_path(m_previousFolder);
}

CQV_Ecu& EcuTest::MakeEcu(bool debugMode, int speedMode) {
  m_ecu = std::make_unique<CQV_Ecu>(m_frame.get(), debugMode, speedMode);
  m_frame->ecu = m_ecu.get();
  return *m_ecu;
}

void EcuTest::DropEcu() {
  // The frame's pointer is cleared before the ECU is destroyed, so no message handled meanwhile is
  // forwarded to it.
  if (m_frame) m_frame->ecu = nullptr;
  m_ecu.reset();
}

void EcuTest::SetUnitPort(std::uint16_t port) { ASSERT_TRUE(SetConfigDword(L"EcuPort", port)); }

bool EcuTest::PumpUntil(const std::function<bool()>& condition, std::uint32_t limitMs) {
  // True only when the condition ended the pump, not the time limit.
  return platform::MessagePump::Instance().Run(limitMs, condition) == platform::PumpEnd::Condition;
}

void EcuTest::PumpFor(std::uint32_t clockMs) {
  // A condition that never holds makes the pump run for the whole clockMs.
  platform::MessagePump::Instance().Run(clockMs, [] { return false; });
}

std::string EcuTest::StdoutOf(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

void PeerTest::SetUp() {
  ASSERT_NE(m_peer.Port(), 0);
  SetUnitPort(m_peer.Port());
  ASSERT_TRUE(MakeEcu().Connect());
  ASSERT_TRUE(m_peer.Accept());
}

bool PeerTest::Feed(const Bytes& bytes, const std::function<bool()>& condition) {
  // If the write fails, the pump never runs and the result is false.
  return m_peer.Write(bytes) && PumpUntil(condition);
}

void PeerTest::FeedAndDecode(const Bytes& bytes) {
  ASSERT_TRUE(m_peer.Write(bytes));
  m_ecu->Decode();
}

Wire& Wire::U8(std::uint8_t v) {
  m_bytes.push_back(v);
  return *this;
}

// Little-endian: U16(0x1234) appends 34 12, and U32 is two U16s with the low half first.
Wire& Wire::U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }

Wire& Wire::U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }

Wire& Wire::F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // The double's 8 bytes go out as a 64-bit little-endian integer, low 32 bits first.
  return U32(static_cast<std::uint32_t>(bits)).U32(static_cast<std::uint32_t>(bits >> 32));
}

Wire& Wire::Raw(const Bytes& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

// Each row from 1 to rows gets one word, 0x8000 with the column for a spot or 0xFFE0 for none;
// three trailer words follow.
std::vector<std::uint16_t> LineWords(const std::map<int, std::uint16_t>& spots, int rows, std::uint32_t sum,
                                     std::uint16_t divisor) {
  std::vector<std::uint16_t> words;
  for (int row = 1; row <= rows; ++row) {
    const auto spot = spots.find(row);
    words.push_back(spot == spots.end() ? 0xFFE0 : static_cast<std::uint16_t>(0x8000 | spot->second));
  }
  // The trailer carries bits 10 to 19 and bits 0 to 9 of sum and the low 9 bits of divisor under
  // the prefixes 0x6800, 0x6C00 and 0x7000; sum 2049 gives 0x6802 and 0x6C01.
  words.push_back(static_cast<std::uint16_t>(0x6800 | ((sum >> 10) & 0x3FF)));
  words.push_back(static_cast<std::uint16_t>(0x6C00 | (sum & 0x3FF)));
  words.push_back(static_cast<std::uint16_t>(0x7000 | (divisor & 0x1FF)));
  return words;
}

Bytes LineReply(const std::vector<std::uint16_t>& words, const std::array<double, 6>& counters, std::uint8_t status) {
  Wire w;
  // Reply 135 is followed by the six counters as doubles, the status, the word count and the
  // words, and w is returned through its conversion to Bytes.
  w.Reply(135);
  for (double c : counters) w.F64(c);
  w.U8(status).U16(static_cast<std::uint16_t>(words.size()));
  for (std::uint16_t word : words) w.U16(word);
  return w;
}
