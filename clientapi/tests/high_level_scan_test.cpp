// QVHL_Scan through libXeltoApi.so and a real XeltoServer: the core in the
// server starts in high-level mode from the demo's counter machine file with
// the real scanner driver against the control-unit simulator, and the
// request 103 is answered once the scanning window is shown there. The
// window's Stop is a button of the server's screen, which no client reaches;
// the pushed 105 reaching the scan-finished callback is shown with the
// scripted server (client_library_test).
#include "XeltoApi.h"

#include "ClientTestSupport.h"
#include "DemoWorld.h"
#include "PrivateTempFolder.h"
#include "Process.h"
#include "XeltoProtocol.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kTimeoutMs = 30000;
// The core's errors: no line queued, a scanning window shown.
constexpr std::uint8_t kNoLineQueued = 7;
constexpr std::uint8_t kScanWindowOpened = 38;

// The reply of one request of the whole protocol, empty when none came.
Bytes Request(const Bytes& payload) {
  Bytes reply(QV_FRAME_MAX_PAYLOAD);
  std::uint32_t length = 0;
  if (!XeltoApi_Request(payload.data(), static_cast<std::uint32_t>(payload.size()), reply.data(),
                        static_cast<std::uint32_t>(reply.size()), &length, kTimeoutMs))
    return {};
  reply.resize(length);
  return reply;
}

std::vector<std::int32_t> g_finished;  // what the scan-finished callback received

class HighLevelScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_settings.IsValid());
    ::setenv("XELTO_REGISTRY_DIR", m_settings.Path().c_str(), 1);  // the server inherits it
    std::string error;
    ASSERT_TRUE(m_world.Start(error)) << error;
    clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  }
  void TearDown() override {
    XeltoApi_Disconnect();
    ::unsetenv("XELTO_REGISTRY_DIR");
  }

  platform::PrivateTempFolder m_settings{"clientapi-hlscan"};
  DemoWorld m_world{DemoOptions{.lines = 61, .unitTimeScale = 1.0, .rotaryHead = true}};
  clientapitest::PrivateServer m_server;
};

TEST_F(HighLevelScanTest, TheServerAnswersOnceItsScanningWindowIsShown) {
  ASSERT_TRUE(QVHL_InitializeXeltoToolkit(m_server.Path().c_str(), 0, 0)) << int(XeltoApi_GetLastError());
  // The counters preset to what they read: the window asks for no presets.
  const Bytes readings = Request({QV_SOCKET_GETPRESETAXIS});
  ASSERT_EQ(readings.size(), QV_REPLY_STANDARD_SIZE + 48u);
  Bytes preset = {QV_SOCKET_SETPRESETAXIS};
  preset.insert(preset.end(), readings.begin() + QV_REPLY_STANDARD_SIZE, readings.end());
  ASSERT_EQ(Request(preset), (Bytes{QV_SOCKET_SETPRESETAXIS, 1, 0}));

  // A reply with an error first, so that the scan's own reply shows.
  ASSERT_EQ(Request({QV_SOCKET_GETXYZLASERLINE}), (Bytes{QV_SOCKET_GETXYZLASERLINE, 0, kNoLineQueued}));
  ASSERT_EQ(XeltoApi_GetLastError(), kNoLineQueued);
  g_finished.clear();
  QVHL_Scan([](std::int32_t stripes) { g_finished.push_back(stripes); });
  EXPECT_EQ(XeltoApi_GetLastError(), 0) << "the reply [103][1][0]";
  EXPECT_TRUE(XeltoApi_IsConnected());

  // The window is shown in the server: a second scanning window is refused.
  Bytes open = {QV_SOCKET_OPENSCANWINDOW, 1, 'I', 'n', 'd', 'e', 'x'};  // one record, named
  open.resize(2 + QV_WIRE_INDEX_SIZE, 0);
  EXPECT_EQ(Request(open), (Bytes{QV_SOCKET_OPENSCANWINDOW, 0, kScanWindowOpened}));
  EXPECT_TRUE(g_finished.empty()) << "nobody stopped the scan";
}

}  // namespace
