/*
 * Checks a laser-line reply's length against the point count it carries before copying anything
 * out.
 */
#include "LaserLineReply.h"

#include "WireBytes.h"

bool CopyLaserLine(const std::uint8_t* reply, std::size_t size, std::size_t maxPoints, std::int32_t* pointCount,
                   double* points, double* matrix) {
  const WireReader line(reply, size);
  if (size < QV_REPLY_LASERLINE_HEADER_SIZE) return false;
  // The count follows the three bytes [35][result][error].
  const std::uint32_t count = line.U32(3);
  // For a count of 2, the size must equal the header, plus two points, plus the pose, so any extra
  // or missing byte rejects the reply.
  if (count > maxPoints ||
      size != QV_REPLY_LASERLINE_HEADER_SIZE + std::size_t{QV_WIRE_POINT_SIZE} * count + QV_WIRE_POSE_SIZE)
    return false;
  if (pointCount != nullptr) *pointCount = static_cast<std::int32_t>(count);
  if (points != nullptr) line.Copy(QV_REPLY_LASERLINE_HEADER_SIZE, points, QV_WIRE_POINT_SIZE * std::size_t{count});
  if (matrix != nullptr)
    line.Copy(QV_REPLY_LASERLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * std::size_t{count}, matrix, QV_WIRE_POSE_SIZE);
  return true;
}
