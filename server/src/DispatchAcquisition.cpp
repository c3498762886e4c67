// Requests of the acquisition: 23, 26 to 33, 35, 57.
#include "CCommandDispatcher.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

// Returns the 16 doubles of a pose read at the offset. In InitAcquisition the pose starts at 7 and
// the next field at 135, so a pose takes 128 bytes on the wire.
std::array<double, 16> Pose(const WireReader& request, std::size_t offset) {
  std::array<double, 16> pose;
  request.Copy(offset, pose.data(), QV_WIRE_POSE_SIZE);
  return pose;
}

// A point count the core gave for a buffer of QV_MAX_LINE_POINTS points;
// anything else would make a reply read past the buffer.
bool FitsLineBuffer(std::int32_t count) { return count >= 0 && count <= QV_MAX_LINE_POINTS; }

}  // namespace

void CCommandDispatcher::SetSphereCenter(const WireReader& request) {
  // The three coordinates are 8-byte doubles at 1, 9 and 17, after the id byte. The reply always
  // reports success because the core call returns nothing to check.
  QV_SetSphereCenter(request.F64(1), request.F64(9), request.F64(17));
  ReplyStandard(QV_SOCKET_SETSPHERECENTER, true);
}

void CCommandDispatcher::GetCalibrationMatrix(const WireReader& request) {
  const std::uint8_t position = request.U8(1);
  // The error is read before the call; a position without a record leaves
  // the zeros.
  FrameWriter reply = BeginReply(QV_SOCKET_GETCALIBRATIONMATRIX, true, QV_REPLY_CALIBRATIONMATRIX_SIZE);
  double matrix[16] = {};
  double values[3] = {};
  QV_GetCalibrationMatrix(position, matrix, &values[0], &values[1], &values[2]);
  // Reply layout: the 16 matrix doubles, the three values, then the requested position echoed back
  // as one byte.
  reply.Doubles(matrix, 16).Doubles(values, 3).U8(position);
  Send(reply);
}

void CCommandDispatcher::StartScan(const WireReader& request) {
  std::printf("Warning: QV_SOCKET_STARTSCAN command is obsolete, please use QV_SOCKET_BEGINACQUISITION\n");
  // BeginAcquisition replies under request.U8(0), so the client gets the answer with StartScan's
  // own id rather than BeginAcquisition's.
  BeginAcquisition(request);
}

void CCommandDispatcher::PauseScan(const WireReader& request) {
  std::printf("Warning: QV_SOCKET_PAUSESCAN command is obsolete, please use QV_SOCKET_ENDACQUISITION\n");
  EndAcquisition(request);
}

void CCommandDispatcher::SetMachinePosition(const WireReader& request) {
  const std::array<double, 16> pose = Pose(request, 1);
  ReplyStandard(QV_SOCKET_SETMACHINEPOSITION, QV_SetMachinePosition(pose.data(), nullptr) != 0);
}

void CCommandDispatcher::InitAcquisition(const WireReader& request) {
  const std::array<double, 16> matrix = Pose(request, 7);
  // Layout: a byte at 1, a byte at 2, a 4-byte float at 3, the 128-byte matrix at 7, then a 32-bit
  // value at 135, which makes 139 bytes in all.
  const bool result = QV_InitAcquisition(request.U8(1), request.U8(2), request.F32(3), matrix.data(),
                                         request.U32(135)) != 0;
  ReplyStandard(QV_SOCKET_INITACQUISITION, result);
}

void CCommandDispatcher::BeginAcquisition(const WireReader& request) {
  // The reply id comes from the request, so the same method answers both its own id and the
  // obsolete StartScan.
  ReplyStandard(request.U8(0), QV_BeginAcquisition() != 0);
}

void CCommandDispatcher::EndAcquisition(const WireReader& request) {
  ReplyStandard(request.U8(0), QV_EndAcquisition() != 0);
}

void CCommandDispatcher::GetXYZLaserLine(const WireReader&) {
  std::int32_t count = 0;
  // Sized for the largest line the core may report, with three doubles per point; FitsLineBuffer
  // later rejects any count beyond it.
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double pose[16] = {};
  const std::int32_t queued = QV_GetXYZLaserLine(&count, points.data(), pose, nullptr);
  // A queue value of -1 or a count outside the buffer gets only a plain failure reply, with no
  // points and no pose.
  if (queued == -1 || !FitsLineBuffer(count)) {
    ReplyStandard(QV_SOCKET_GETXYZLASERLINE, false);
    return;
  }
  FrameWriter reply = BeginReply(QV_SOCKET_GETXYZLASERLINE, true,
                                 QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count + QV_WIRE_POSE_SIZE);
  reply.U32(static_cast<std::uint32_t>(queued)).U32(static_cast<std::uint32_t>(count));
  reply.Doubles(points.data(), 3 * static_cast<std::size_t>(count)).Doubles(pose, 16);
  Send(reply);
}

void CCommandDispatcher::GetLaserLine(const WireReader& request) {
  std::int32_t count = 0;
  std::vector<double> points(3 * QV_MAX_LINE_POINTS);
  double matrix[16] = {};
  // Unlike GetXYZLaserLine, a bad count still gets the full reply layout, with the result forced
  // to false, zero points and the matrix as it stands.
  bool result = QV_GetLaserLine(static_cast<std::int32_t>(request.U32(1)), &count, points.data(), matrix) != 0;
  if (!FitsLineBuffer(count)) {
    result = false;
    count = 0;
  }
  FrameWriter reply = BeginReply(QV_SOCKET_GETLASERLINE, result,
                                 QV_REPLY_LASERLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count + QV_WIRE_POSE_SIZE);
  reply.U32(static_cast<std::uint32_t>(count)).Doubles(points.data(), 3 * static_cast<std::size_t>(count));
  reply.Doubles(matrix, 16);
  Send(reply);
}

void CCommandDispatcher::SetNoMachinePositionAvailable(const WireReader&) {
  ReplyStandard(QV_SOCKET_SETNOMACHINEPOSITIONAVAILABLE, QV_SetNoMachinePositionAvailable() != 0);
}
