// What the tests of the control-unit link share: a stand-in for the driver's
// hidden frame, a fixture with its own settings store, working folder,
// message-box responder and clock scale, and builders of the unit's bytes.
#pragma once

#include <gtest/gtest.h>

#include "CQV_Ecu.h"
#include "EcuMessages.h"
#include "LoopbackPeer.h"
#include "MessageBox.h"
#include "MessageTarget.h"
#include "TempFolder.h"
#include "TempRegistry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The driver's hidden frame as the tests need it: it hands socket
// notifications to the unit connection, keeps every block it receives
// (telling the unit connection that lines and counter blocks were handled)
// and records the unit events with the clock time they arrived.
class TestFrame : public platform::MessageTarget {
 public:
  struct Event {
    std::uint32_t code = 0;
    std::intptr_t value = 0;
    std::uint64_t clockMs = 0;
  };
  struct Block {
    std::uint32_t type = 0;
    std::unique_ptr<EcuAcquisitionBlock> data;
  };

  CQV_Ecu* ecu = nullptr;
  // While false, lines and counter blocks are kept but not reported handled.
  bool reportHandled = true;
  // Runs on each data block after it is stored.
  std::function<void()> onData;
  std::vector<Block> blocks;
  std::vector<EcuVideoSettingsBlock> videoSettings;
  std::vector<Event> events;

  ~TestFrame() override { FreePostedBlocks(*this); }

  std::size_t CountBlocks(std::uint32_t type) const;
  bool HasEvent(std::uint32_t code, std::intptr_t value) const;

 protected:
  platform::LParam OnMessage(const platform::Message& message) override;
};

class EcuTest : public ::testing::Test {
 protected:
  // timeScale: real time per clock millisecond while the test runs. Tests
  // that wait for a unit's answer keep real time; those that wait for a
  // time-out shorten it.
  explicit EcuTest(double timeScale = 1.0);
  ~EcuTest() override;

  // A unit connection owned by the frame, not connected yet.
  CQV_Ecu& MakeEcu(bool debugMode = false, int speedMode = 0);
  // Deletes the unit connection; the frame keeps what it received.
  void DropEcu();
  // Points the settings at the unit's port on loopback.
  static void SetUnitPort(std::uint16_t port);
  // Pumps every message until the condition holds or the clock time passes.
  static bool PumpUntil(const std::function<bool()>& condition, std::uint32_t limitMs = 20000);
  // Pumps for the clock time.
  static void PumpFor(std::uint32_t clockMs);
  // Captures standard output while the action runs.
  static std::string StdoutOf(const std::function<void()>& action);

  TempRegistry m_registry;
  TempFolder m_folder;  // the working folder while the test runs
  platform::ScriptedMessageBoxResponder m_boxes;
  std::unique_ptr<TestFrame> m_frame;
  std::unique_ptr<CQV_Ecu> m_ecu;

 private:
  std::string m_previousFolder;
};

// A unit connection connected to a LoopbackPeer that plays the unit.
class PeerTest : public EcuTest {
 protected:
  explicit PeerTest(double timeScale = 1.0) : EcuTest(timeScale) {}
  void SetUp() override;
  // Writes the bytes and pumps until the condition holds.
  bool Feed(const Bytes& bytes, const std::function<bool()>& condition);
  // Writes the bytes, then decodes once what arrived.
  void FeedAndDecode(const Bytes& bytes);

  LoopbackPeer m_peer;
};

// Little-endian builders of the unit's frames.
class Wire {
 public:
  Wire& U8(std::uint8_t v);
  Wire& U16(std::uint16_t v);
  Wire& U32(std::uint32_t v);
  Wire& F64(double v);
  Wire& Raw(const Bytes& bytes);
  Wire& Reply(std::uint8_t code) { return U8(0xFE).U8(code); }
  operator const Bytes&() const { return m_bytes; }
  const Bytes& bytes() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

// The row words of a 480-row line: an empty row (0xFFE0) everywhere but the
// given rows (1 to 480), whose value is the column in 1/32 pixel; then the
// trailer with the sum and divisor given.
std::vector<std::uint16_t> LineWords(const std::map<int, std::uint16_t>& spots, int rows = 480,
                                     std::uint32_t sum = 0, std::uint16_t divisor = 0);
// A reply 135 carrying the words, six counter values and a status byte.
Bytes LineReply(const std::vector<std::uint16_t>& words, const std::array<double, 6>& counters = {},
                std::uint8_t status = 0);
