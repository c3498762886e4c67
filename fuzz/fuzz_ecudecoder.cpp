// The decoder of the control-unit link fed arbitrary bytes as the whole
// stream of a connection, with no event loop: whatever the bytes, decoding
// ends, and every line block it hands on is a well-formed compact point list
// of at most 480 points.
//
// The first byte: an odd byte has the host fetch a file from the unit first
// (the link connected to a unit played here on 127.0.0.1, which takes the
// request and says nothing), so that a reply 201 in the bytes writes that
// file; the file keeps what it held unless the transfer went through whole.
#include <QCoreApplication>
#include <QEvent>

#include "CQV_Ecu.h"
#include "EcuMessages.h"
#include "FuzzScratch.h"
#include "LoopbackPeer.h"
#include "RegistrySettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Word 0 is 1, each point is one word with bit 15 set or a column word and a
// row of 1 to 480, rows go down the image, and two zero words close the list.
void CheckLine(const EcuAcquisitionBlock& block) {
  Check(block.pointCount <= CQV_SensorState::kRowCount);
  Check(block.wordCount >= 0 && std::size_t(block.wordCount) <= EcuAcquisitionBlock::kMaxWords);
  Check((block.wordCount == 0) == (block.pointCount == 0));
  if (block.wordCount == 0) return;
  const auto& w = block.points;
  const std::size_t end = std::size_t(block.wordCount) - 2;
  Check(w[0] == 1 && w[end] == 0 && w[end + 1] == 0);
  int points = 0;
  int row = 0;
  for (std::size_t i = 1; i < end; ++i, ++points) {
    if (w[i] & 0x8000) {
      Check(points > 0);
      ++row;
    } else {
      Check(i + 1 < end && w[i + 1] > row && w[i + 1] <= CQV_SensorState::kRowCount);
      row = w[++i];
    }
  }
  Check(points == block.pointCount && row <= CQV_SensorState::kRowCount);
}

// One unit connection for the run (creating one reads and traces the look-up
// table). What a stream leaves that steers the decoding of the next one is
// brought back before each input: the link (DecodeBytes starts it clear), the
// unit's release (whether reply 5 carries a status byte) and the blocks
// pending (the cap of 10), which are reported handled.
struct Harness {
  Harness() {
    // The settings and "VIDEO.BMP" stay in a folder of the target's own.
    ::setenv("XELTO_REGISTRY_DIR", scratch.Path("").c_str(), 1);
    // The link's traces are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    ecu = std::make_unique<CQV_Ecu>(nullptr, false, 0);
    ecu->SetMessageReceiver([this](const platform::Message& message) { Receive(message); });
    Check(SetConfigString(L"EcuAddress", L"127.0.0.1") && SetConfigDword(L"EcuPort", unit.Port()));
  }

  // The link connected to the unit played here (again, when a stream ended
  // the connection).
  void Connect() {
    if (ecu->IsConnected()) return;
    Check(ecu->Connect() && unit.Accept());
  }

  // A fetch of a unit file into "fetched.txt" waiting for its reply, or no
  // transfer waiting (a fetch into a folder that does not exist drops the
  // one prepared before and prepares none).
  void PrepareTransfer(bool fetch) {
    static constexpr std::uint8_t kBefore[] = {'b', 'e', 'f', 'o', 'r', 'e'};
    fetched = scratch.Write("fetched.txt", kBefore, sizeof kBefore);
    Connect();
    Check(ecu->FetchFile(fetch ? fetched : scratch.Path("no/such/folder/fetched.txt"), L"C:\\LAVOX.TXT") == fetch);
    unit.ReadFor(std::chrono::milliseconds(0));
  }

  // The local file changes only with a transfer that went through whole.
  void CheckFetched() {
    std::ifstream in(fetched, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ecu->IsFileTransferIdle() || !ecu->LastFileTransferSucceeded()) Check(text == "before");
    // Whatever the decoding sent the unit is dropped.
    unit.ReadFor(std::chrono::milliseconds(0));
  }

  void Restart() {
    static constexpr std::uint8_t kReleaseZero[] = {CQV_Ecu::kReplyMark, 1, 0, 0};
    ecu->DecodeBytes(kReleaseZero);
    while (ecu->GetPendingAcquisitions() > 0) ecu->AcquisitionHandled();
    Check(ecu->GetRelease() == 0);
  }

  // Checks the lines and frees what the decoder hands on.
  void Receive(const platform::Message& message) {
    if (message.id != kEcuDataMessage) return;
    if (message.wParam == kEcuBlockVideoSettings) {
      TakeVideoSettingsBlock(message);
      return;
    }
    const std::unique_ptr<EcuAcquisitionBlock> block = TakeAcquisitionBlock(message);
    Check(block != nullptr);
    if (message.wParam == kEcuBlockLine) CheckLine(*block);
  }

  FuzzScratch scratch{"ecudecoder"};
  LoopbackPeer unit;
  std::unique_ptr<CQV_Ecu> ecu;
  std::string fetched;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const FuzzScratch::Inside inside(harness.scratch);
  if (size == 0) return 0;
  harness.Restart();
  harness.PrepareTransfer((data[0] & 1) != 0);
  harness.ecu->DecodeBytes(std::span(data + 1, size - 1));
  harness.CheckFetched();
  // A stop reply may have opened the error window; it goes with the input
  // (what an input allocates and keeps has libFuzzer look for a leak), its
  // widgets deleted as the event loop would delete them. A window the bytes
  // opened and closed again left such deletions too, so they run every time.
  harness.ecu->CloseErrorWindow();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
