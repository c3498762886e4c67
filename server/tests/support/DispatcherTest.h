// The fixture of the tests that run the server's dispatcher in the test
// process against the core and its scripted scanner driver: every frame the
// dispatcher sends is kept, and a request's frames are answered in order.
#pragma once

#include "CCommandDispatcher.h"
#include "ScriptedCoreTest.h"

#include "AppHost.h"
#include "CounterMachine.h"

#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

namespace servertest {

using Bytes = std::vector<std::uint8_t>;

class DispatcherTest : public ScriptedCoreTest {
 protected:
  void SetUp() override {
    ScriptedCoreTest::SetUp();
    platform::EnsureApplication();
    m_window = std::make_unique<QWidget>();
    m_dispatcher = std::make_unique<CCommandDispatcher>(m_window.get(), [this](FrameWriter& frame) {
      m_sent.emplace_back(frame.Payload(), frame.Payload() + frame.PayloadSize());
    });
  }
  void TearDown() override {
    m_dispatcher.reset();
    ScriptedCoreTest::TearDown();
  }

  // Executes the request and answers every frame it sent, in order.
  std::vector<Bytes> Execute(FrameWriter& request) {
    m_sent.clear();
    m_dispatcher->ExecuteCommand(request.Payload(), request.PayloadSize());
    return m_sent;
  }
  // The one reply of a request that pushes nothing.
  Bytes ReplyOf(FrameWriter& request) {
    const std::vector<Bytes> sent = Execute(request);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? Bytes{} : sent.back();
  }
  Bytes InitXelto(std::uint8_t machineType, const char* calibration = "test.cal") {
    FrameWriter request(QV_SOCKET_INITXELTO);
    request.U8(machineType).U32(0).Text(calibration);
    return ReplyOf(request);
  }
  // [46] for the probe; the reply echoes the position after [id][result][error].
  Bytes ProbeCalibrationOf(std::uint8_t position) {
    FrameWriter request(QV_SOCKET_PROBEGETCALIBRATION);
    request.U8(position);
    const Bytes reply = ReplyOf(request);
    EXPECT_EQ(reply.size() > 3 ? reply[3] : 0xFF, position);
    return reply;
  }
  // Request 24 or 58 with `count` records of that name, then the tail bytes.
  template <typename Record>
  static FrameWriter OpenPositioning(std::uint8_t id, std::uint8_t method, std::uint8_t count,
                                     const Bytes& tail) {
    Record record{};
    std::memcpy(&record, "Index", 6);
    FrameWriter request(id);
    request.U8(method).U8(count);
    for (std::uint8_t i = 0; i < count; ++i) request.Bytes(&record, sizeof record);
    request.Bytes(tail.data(), tail.size());
    return request;
  }
  // A counter machine file with axes X, Y, Z on counters 1, 2, 3, made the
  // current machine.
  void UseCounterMachine(const wchar_t* name = L"machine.par") {
    ASSERT_TRUE(SaveXyzCounterMachine(name));
    m_registry.User().WriteString(kUserConfig, L"CurrentMachine", name);
  }
  static double DoubleAt(const Bytes& payload, std::size_t offset) {
    double value;
    std::memcpy(&value, payload.data() + offset, 8);
    return value;
  }
  static std::uint32_t U32At(const Bytes& payload, std::size_t offset) {
    std::uint32_t value;
    std::memcpy(&value, payload.data() + offset, 4);
    return value;
  }

  std::unique_ptr<QWidget> m_window;
  std::unique_ptr<CCommandDispatcher> m_dispatcher;
  std::vector<Bytes> m_sent;
};

}  // namespace servertest
