// A low-level scan through the server program: the core with the real
// scanner driver against the control-unit simulator, machine type 10 (the
// host gives each line's pose). The test is the host: it answers every
// [37][31] with [29][pose] and fetches every announced line with [33]. The
// scanner stands still in front of a sphere on a wall, so the unit sends the
// same spots for every line; each point is checked against the demo camera's
// image of its spot moved by the pose the host gave, computed without the kit.
// With the same unit: a client that leaves while the video-settings window
// streams.
#include "ServerTestSupport.h"
#include "SimulatedUnitWorld.h"

#include "LineRenderer.h"
#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>

using namespace servertest;

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::size_t kLines = 8;
constexpr int kWaitMs = 60000;

// The pose the host gives the k-th line: a turn about Z and a translation.
std::array<double, 16> HostPose(std::size_t k) {
  const double a = 0.05 * double(k);
  return {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0,
          10.0 * double(k), -3.0, 0.5 * double(k), 1};
}

struct FetchedLine {
  std::vector<std::array<double, 3>> points;
  std::array<double, 16> pose;
};

FetchedLine Decode(const Bytes& reply) {
  FetchedLine line;
  std::uint32_t count;
  std::memcpy(&count, reply.data() + 7, 4);
  line.points.resize(count);
  std::memcpy(line.points.data(), reply.data() + 11, 24 * std::size_t{count});
  std::memcpy(line.pose.data(), reply.data() + 11 + 24 * std::size_t{count}, 128);
  return line;
}

class LowLevelScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scene.scene.spheres.push_back(CQV_Sphere(CQV_Point(0.0, 117.5, 0.0), 12.5));
    m_scene.scene.planes.push_back(CQV_Plane(CQV_Point(0.0, 130.0, 0.0), CQV_Vector(0.0, -1.0, 0.0)));
    std::string error;
    ASSERT_TRUE(m_world.Start(m_scene, error)) << error;  // no sweep: the counters stay at 0
    ASSERT_TRUE(m_server.Start({"Port0"})) << m_server.Error() << "\n" << m_server.Output();
    ASSERT_TRUE(m_client.Connect(m_server.Port()));
  }

  // The spots the unit sends for the scanner standing at the identity: row
  // -> column in pixels (the rows the kit decodes: all but the last row,
  // columns of at least one pixel).
  std::map<int, double> Spots() const {
    const ecusim::SpotColumns columns = ecusim::LineRenderer(&DemoCameraPoint).Render(m_scene.scene, CQV_Matrix());
    std::map<int, double> spots;
    for (int row = 1; row < ecusim::kImageRows; ++row) {
      const int column = columns[static_cast<std::size_t>(row - 1)];
      if (column != ecusim::kNoSpot && column >= 32) spots[row] = column / 32.0;
    }
    return spots;
  }

  // [4]: the core initialised on machine type 10 with the unit's calibration.
  void InitCore() {
    FrameWriter init(QV_SOCKET_INITXELTO);
    init.U8(10).U32(0).Text(SimulatedUnitWorld::kCalibration).Text("US");
    const std::optional<Bytes> reply = m_client.Request(init, kWaitMs);
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ((*reply)[1], 1) << "error " << int((*reply)[2]);
  }
  // Waits (bounded) until the unit's acquisition mode is or is not `mode`.
  bool WaitForUnitMode(ecusim::Acquisition mode, bool is) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while ((m_world.Unit().State().acquisition.mode == mode) != is) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  ecusim::SceneDescription m_scene;
  SimulatedUnitWorld m_world;
  ServerProcess m_server;
  FrameClient m_client;
};

TEST_F(LowLevelScanTest, PointsAreTheCameraImagesOfTheSpotsMovedByTheHostsPoses) {
  ASSERT_NO_FATAL_FAILURE(InitCore());
  std::optional<Bytes> reply;
  FrameWriter setup(QV_SOCKET_INITACQUISITION);
  setup.U8(0).U8(60).F32(0.0f).Doubles(kIdentity, 16).U32(1);
  reply = m_client.Request(setup, kWaitMs);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(*reply, (Bytes{QV_SOCKET_INITACQUISITION, 1, 0})) << m_server.Output();
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  reply = m_client.Request(begin, kWaitMs);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(*reply, (Bytes{QV_SOCKET_BEGINACQUISITION, 1, 0}));

  // The host's round: a pose for each line asked about, a fetch for each line announced.
  std::size_t posesGiven = 0;
  std::vector<FetchedLine> lines;
  std::vector<Bytes> frames = std::move(m_client.pushed);
  while (lines.size() < kLines) {
    if (frames.empty()) {
      std::optional<Bytes> next = m_client.Next(kWaitMs);
      ASSERT_TRUE(next.has_value()) << "after " << lines.size() << " lines";
      frames.push_back(std::move(*next));
    }
    const Bytes frame = std::move(frames.front());
    frames.erase(frames.begin());
    if (frame == Bytes{QV_SOCKET_CALLBACK, QV_MSG_POSE_NEEDED}) {
      FrameWriter position(QV_SOCKET_SETMACHINEPOSITION);
      position.Doubles(HostPose(posesGiven++).data(), 16);
      ASSERT_TRUE(m_client.Send(position));
    } else if (frame == Bytes{QV_SOCKET_CALLBACK, QV_MSG_LINE_READY}) {
      FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
      ASSERT_TRUE(m_client.Send(fetch));
    } else if (frame.at(0) == QV_SOCKET_GETXYZLASERLINE) {
      ASSERT_EQ(frame.at(1), 1) << "every announced line is there";
      lines.push_back(Decode(frame));
    } else {
      ASSERT_EQ(frame, (Bytes{QV_SOCKET_SETMACHINEPOSITION, 1, 0})) << "no other frame";
    }
  }
  FrameWriter end(QV_SOCKET_ENDACQUISITION);
  ASSERT_TRUE(m_client.Send(end));
  while (std::optional<Bytes> frame = m_client.Next(kWaitMs)) {
    if (frame->at(0) == QV_SOCKET_ENDACQUISITION) {
      EXPECT_EQ(*frame, (Bytes{QV_SOCKET_ENDACQUISITION, 1, 0}));
      break;
    }
  }

  const std::map<int, double> spots = Spots();
  ASSERT_GT(spots.size(), 100u) << "the sphere and the wall are in view";
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k));
    const std::array<double, 16> pose = HostPose(k);
    EXPECT_EQ(lines[k].pose, pose) << "the pose given for the k-th line comes back with it";
    ASSERT_EQ(lines[k].points.size(), spots.size());
    std::size_t i = 0;
    for (const auto& [row, column] : spots) {
      const CQV_Point p = DemoCameraPoint(row, column);
      const std::array<double, 3> truth = {pose[0] * p.x + pose[4] * p.y + pose[8] * p.z + pose[12],
                                           pose[1] * p.x + pose[5] * p.y + pose[9] * p.z + pose[13],
                                           pose[2] * p.x + pose[6] * p.y + pose[10] * p.z + pose[14]};
      for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(lines[k].points[i][axis], truth[axis], 1e-9) << "row " << row;
      ++i;
    }
  }
}

// Nobody is left to close the core's video-settings window when the client
// goes: the server closes it, which stops the unit's stream, and ends (the
// core too: nothing of it is left at the exit).
using ClientLeavesTest = LowLevelScanTest;

TEST_F(ClientLeavesTest, AClientLeavingWhileTheVideoSettingsWindowStreamsClosesItAndEndsTheServer) {
  ASSERT_NO_FATAL_FAILURE(InitCore());
  std::optional<Bytes> reply;
  FrameWriter open(QV_SOCKET_OPENVIDEOSETTINGWINDOW);
  reply = m_client.Request(open, kWaitMs);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ((*reply)[1], 1) << m_server.Output();
  ASSERT_TRUE(WaitForUnitMode(ecusim::Acquisition::Idle, false)) << "the window streams from the unit";
  FrameWriter opened(QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED);
  reply = m_client.Request(opened, kWaitMs);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(*reply, (Bytes{QV_SOCKET_ISVIDEOSETTINGWINDOWOPENED, 1, 0}));

  m_client.Close();
  EXPECT_EQ(m_server.WaitForExit(kWaitMs), 0) << "the server ended, nothing leaked\n" << m_server.Output();
  EXPECT_EQ(m_world.Unit().State().acquisition.mode, ecusim::Acquisition::Idle);
  // The stream was stopped by a request of the closing window.
  std::size_t stopsAfterTheStart = 0;
  for (const ecusim::LoggedRequest& request : m_world.Unit().Requests().Snapshot()) {
    if (request.Code() == ecusim::START_CONTINUOUS_MODE) stopsAfterTheStart = 0;
    if (request.Code() == ecusim::STOP_CONTINUOUS_MODE) ++stopsAfterTheStart;
  }
  EXPECT_EQ(stopsAfterTheStart, 1u) << "the window's stream stopped before the server ended";
}

}  // namespace
