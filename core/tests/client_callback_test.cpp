// The client callback: nothing is sent while none is set; a message reaches
// the host with its code, data and size.
#include "ClientCallback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One callback call as Record saw it. The payload is copied into data so it can be checked after
// the callback has returned. size keeps the length that was reported, even when no bytes came.
struct Received {
  std::uint32_t code;
  std::vector<std::uint8_t> data;
  std::uint32_t size;
};
// Shared by every test in this file, so a test clears it before it sends anything.
std::vector<Received> g_received;

// Has the signature SetClientCallback takes. A null data pointer is recorded as an empty payload,
// but the size passed in is still kept.
void Record(std::uint32_t code, void* data, std::uint32_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  g_received.push_back({code, bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>{},
                        size});
}

TEST(ClientCallbackTest, SendsOnlyWhileACallbackIsSet) {
  g_received.clear();
  SetClientCallback(nullptr);
  SendClientMessage(QV_MSG_LINE_READY);
  EXPECT_TRUE(g_received.empty());

  SetClientCallback(&Record);
  SendClientMessage(QV_MSG_LINE_READY);
  SendClientMessageInt(QV_MSG_ERROR, 131);
  SetClientCallback(nullptr);
  SendClientMessage(QV_MSG_POSE_NEEDED);

  // Only the two messages sent while Record was set arrive. The message sent before it was set and
  // the one sent after it was cleared never reach the host.
  ASSERT_EQ(g_received.size(), 2u);
  EXPECT_EQ(g_received[0].code, 30u);
  EXPECT_EQ(g_received[0].size, 0u);
  EXPECT_EQ(g_received[1].code, 255u);
  ASSERT_EQ(g_received[1].size, 4u);
  std::int32_t value = 0;
  // The integer message carries four bytes. memcpy reads them without relying on the vector's
  // alignment, and 131 must come back.
  std::memcpy(&value, g_received[1].data.data(), 4);
  EXPECT_EQ(value, 131);
}

}  // namespace
