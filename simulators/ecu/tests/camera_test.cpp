// The camera image: bitmap header, rows top first, the laser stripe and the
// camera's defective pixels with the uploaded dead-pixel table.
#include "EcuTestFixture.h"

#include <map>

namespace ecusim::test {
namespace {

constexpr std::size_t kHeader = 1078;

class Camera : public UnitTest {
 protected:
  // The image bytes of one C_GET_BITMAP (header and rows, top row first),
  // checking that the image reply comes first and the stop reply last.
  Bytes Image() {
    const Bytes frame = client.Ask({0xFD, 0x31}, 2 + 308278 + 4);
    if (frame.size() != 2u + 308278u + 4u) {
      ADD_FAILURE() << "image of " << frame.size() << " bytes";
      return Bytes(308278);
    }
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 2), (Bytes{0xFE, 0x89}));
    EXPECT_EQ(Bytes(frame.end() - 4, frame.end()), (Bytes{0xFE, 0x83, 1, 0}));
    return Bytes(frame.begin() + 2, frame.end() - 4);
  }
  static std::uint8_t Pixel(const Bytes& image, int column, int row) {
    return image.at(kHeader + std::size_t(row) * 640 + std::size_t(column));
  }
};

TEST_F(Camera, HeaderDescribesABottomUpGreyBitmap) {
  const Bytes image = Image();
  ASSERT_EQ(image.size(), 308278u);
  EXPECT_EQ(image[0], 'B');
  EXPECT_EQ(image[1], 'M');
  EXPECT_EQ(U32(image, 2), 308278u);
  EXPECT_EQ(U32(image, 10), 1078u);
  EXPECT_EQ(U32(image, 14), 40u);
  EXPECT_EQ(U32(image, 18), 640u);
  EXPECT_EQ(U32(image, 22), 480u);
  EXPECT_EQ(U16(image, 28), 8);
  for (int i : {0, 17, 255}) {  // grey palette
    EXPECT_EQ(image[54 + 4 * i], i);
    EXPECT_EQ(image[54 + 4 * i + 1], i);
    EXPECT_EQ(image[54 + 4 * i + 2], i);
  }
}

TEST_F(Camera, DefectivePixelsShowUntilTheDeadPixelTableListsThem) {
  sim.ModifyState([](UnitState& s) { s.defectivePixels = {{100, 200}}; });
  Bytes image = Image();
  const std::uint8_t background = Pixel(image, 0, 0);
  EXPECT_EQ(Pixel(image, 100, 200), 255);
  EXPECT_EQ(Pixel(image, 101, 200), background);
  // The laser is off outside acquisitions: nothing else stands out.
  int bright = 0;
  for (std::size_t i = kHeader; i < image.size(); ++i) bright += image[i] != background;
  EXPECT_EQ(bright, 1);

  ASSERT_EQ(client.Ask({0xFD, 0x07, 1, 0, 0, 0, 100, 0, 200, 0}, 2), (Bytes{0xFE, 0x07}));
  image = Image();
  EXPECT_EQ(Pixel(image, 100, 200), background);
}

TEST_F(Camera, PermanentLaserDrawsTheStripeAtTheSpotColumns) {
  sim.ModifyState([](UnitState& s) { s.defectivePixels.clear(); });
  ASSERT_EQ(client.Ask({0xFD, 0x2F, 1}, 2), (Bytes{0xFE, 0x2F}));
  const Bytes image = Image();
  // The demo wall lies at column 400 on every row.
  for (int row : {0, 239, 479}) {
    EXPECT_GT(Pixel(image, 400, row), 200) << row;
    EXPECT_EQ(Pixel(image, 390, row), Pixel(image, 0, row)) << row;
  }
}

TEST_F(Camera, BitmapDuringAStreamShowsTheLaserAndEndsTheStream) {
  ASSERT_EQ(client.Ask({0xFD, 0x82, 0x01, 0x02, 0x01, 0x01}, 4), (Bytes{0xFE, 0x82, 1, 1}));
  ASSERT_TRUE(client.Send({0xFD, 0x31}));
  const auto image = client.ReadUntil(0x89, 308278);  // lines streamed before it are skipped
  ASSERT_TRUE(image);
  EXPECT_GT(Pixel(*image, 400, 240), 200);
  EXPECT_EQ(client.Read(4), (Bytes{0xFE, 0x83, 1, 0}));
  EXPECT_TRUE(client.Quiet(300ms));
  EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
}

// A host that reads nothing: the unit's frames wait, counted by size and kind.
class UnreadOutput : public UnitOutput {
 public:
  void Send(std::span<const std::uint8_t> frame) override {
    backlog += frame.size();
    ++counts[frame[1]];
  }
  void CloseAfterSending() override {}
  std::size_t Backlog() const override { return backlog; }

  std::size_t backlog = 0;
  std::map<std::uint8_t, int> counts;
};

TEST(CameraBacklog, AnImageIsTakenOnlyOnceTheLastOneWasRead) {
  RequestLog log{64};
  ControlUnit unit(log, 1.0, {});
  UnreadOutput out;
  unit.OnConnect(Clock::now());
  std::vector<std::uint8_t> forty;
  for (int i = 0; i < 40; ++i) forty.insert(forty.end(), {0xFD, 0x31});
  std::vector<std::uint8_t> requests = forty;
  unit.Receive(requests, Clock::now(), out);
  // One image (0x89) waits; every request still gets its stop reply.
  EXPECT_EQ(out.counts[0x89], 1);
  EXPECT_EQ(out.counts[0x83], 40);
  out.backlog = 0;  // the host read everything
  requests = forty;
  unit.Receive(requests, Clock::now(), out);
  EXPECT_EQ(out.counts[0x89], 2);
}

TEST_F(Camera, LongerIntegrationTimesGiveABrighterBackground) {
  ASSERT_EQ(client.Ask({0xFD, 0x2A, 0}, 3), (Bytes{0xFE, 0x2A, 1}));
  const std::uint8_t longest = Pixel(Image(), 0, 0);
  ASSERT_EQ(client.Ask({0xFD, 0x2A, 7}, 3), (Bytes{0xFE, 0x2A, 1}));
  EXPECT_GT(longest, Pixel(Image(), 0, 0));
}

}  // namespace
}  // namespace ecusim::test
