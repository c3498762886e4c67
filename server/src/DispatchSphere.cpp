// Requests of the scanner's positioning from sphere scans: 50 (the
// toolpath), 54 to 56 (the sphere calibration of lines the client sends,
// kept here between the requests).
#include "CCommandDispatcher.h"

#include "Text.h"

#include <algorithm>
#include <cstdio>

void CCommandDispatcher::GetPositioningToolpath(const WireReader& request) {
  const double diameter = request.F64(1);
  std::printf("--- QV_SOCKET_GETPOSITIONINGTOOLPATH ---\n");
  std::printf("Diametre sphere : %s\n", platform::FormatDouble(diameter, 6, 'f').c_str());
  std::printf("--- Fin de QV_SOCKET_GETPOSITIONINGTOOLPATH ---\n");
  std::int32_t count = 0;
  // The rows a reply can hold; more are answered as a failure.
  constexpr std::int32_t kMaxRows = (QV_FRAME_MAX_PAYLOAD - 7) / 32;
  // The first call, with no buffer, only gives the row count. A failure, a count of zero or less,
  // or more rows than a frame holds gets a plain failure reply.
  if (!QV_GetPositioningToolpath(diameter, &count, nullptr) || count <= 0 || count > kMaxRows) {
    ReplyStandard(QV_SOCKET_GETPOSITIONINGTOOLPATH, false);
    return;
  }
  std::vector<double> rows(4 * static_cast<std::size_t>(count));
  const bool result = QV_GetPositioningToolpath(diameter, &count, rows.data()) != 0;
  // The second call may report a different count. Clamping keeps the reply within the rows
  // actually allocated.
  count = std::clamp(count, 0, static_cast<std::int32_t>(rows.size() / 4));
  FrameWriter reply = BeginReply(QV_SOCKET_GETPOSITIONINGTOOLPATH, result, 7 + 32 * static_cast<std::size_t>(count));
  reply.U32(static_cast<std::uint32_t>(count)).Doubles(rows.data(), 4 * static_cast<std::size_t>(count));
  Send(reply);
}

void CCommandDispatcher::SphereCalibrationBegin(const WireReader& request) {
  // Starting a calibration drops the lines of any earlier, unfinished one.
  m_sphereLines.clear();
  // Layout: the 128-byte mounting pose at 1, the orientation byte at 129, the 32-bit cap side at
  // 130, and the diameter double at 134.
  request.Copy(1, m_sphere.mounting, QV_WIRE_POSE_SIZE);
  m_sphere.orientation = request.U8(129);
  m_sphere.capSide = static_cast<std::int32_t>(request.U32(130));
  m_sphere.diameter = request.F64(134);
  FrameWriter reply(QV_SOCKET_SPHERECALIBRATIONBEGIN);
  // The reply is always success with error 0, since nothing is checked here.
  reply.U8(1).U8(0);
  Send(reply);
}

void CCommandDispatcher::SphereCalibrationAddLaserLine(const WireReader& request) {
  SphereLine line;
  // Layout: the point count at 1, the pose at 5 to 132, the tag at 133, then three doubles per
  // point from the header size onward.
  const std::uint32_t count = request.U32(1);
  request.Copy(5, line.pose, QV_WIRE_POSE_SIZE);
  line.tag = request.U8(133);
  line.points.resize(3 * std::size_t{count});
  request.Copy(QV_REQUEST_SPHERELINE_HEADER_SIZE, line.points.data(), QV_WIRE_POINT_SIZE * std::size_t{count});
  m_sphereLines.push_back(std::move(line));
  FrameWriter reply(QV_SOCKET_SPHERECALIBRATIONADDLASERLINE);
  reply.U8(1).U8(0);
  Send(reply);
}

void CCommandDispatcher::SphereCalibration(const WireReader&) {
  // The core takes the lines newest first.
  std::vector<QV_LINE_NODE> nodes(m_sphereLines.size());
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const SphereLine& line = m_sphereLines[nodes.size() - 1 - k];
    QV_LINE_NODE& node = nodes[k];
    node.pointCount = static_cast<std::uint32_t>(line.points.size() / 3);
    node.points = line.points.data();
    std::copy(std::begin(line.pose), std::end(line.pose), node.pose);
    node.tag = line.tag;
    node.next = k + 1 < nodes.size() ? &nodes[k + 1] : nullptr;
  }
  double centre[3] = {};
  double residual = 0.0;
  double mounting[16];
  // A copy of the stored mounting, so the value the core writes back goes into the reply while
  // m_sphere keeps the client's value.
  std::copy(std::begin(m_sphere.mounting), std::end(m_sphere.mounting), mounting);
  const bool result = QV_SphereCalibration(nodes.empty() ? nullptr : nodes.data(), centre, &residual, mounting,
                                           m_sphere.orientation, m_sphere.capSide, m_sphere.diameter) != 0;
  // Cleared whatever the result, so lines added afterwards start a new set. The mounting,
  // orientation, cap side and diameter stay.
  m_sphereLines.clear();
  FrameWriter reply = BeginReply(QV_SOCKET_SPHERECALIBRATION, result, QV_REPLY_SPHERECALIBRATION_SIZE);
  reply.Doubles(centre, 3).F64(residual).Doubles(mounting, 16);
  Send(reply);
}
