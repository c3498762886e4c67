/*
 * Drives one automatic positioning over the server link in three stages, which Run chains with &&.
 * OpenWindow opens the hidden window with one index built from the request's estimate. Scan begins
 * the acquisition, starts the stream, waits until renderedLines has advanced by request.lines and
 * then sends Stop. Finish polls until the window has closed and then reads back the index matrix
 * and its residual. Any failing stage leaves its text in result.error and stops the chain.
 * Progress texts go to m_progress.
 */
#include "ClientPositioning.h"

#include "Clock.h"
#include "XeltoCore.h"

#include <cstring>

namespace {

// Lines between two progress lines.
constexpr int kProgressEvery = 50;

}  // namespace

ClientPositioning::ClientPositioning(ServerLink& link, Progress progress)
    : m_link(link), m_progress(std::move(progress)) {}

// CallServer treats a missing reply, a short reply or a status byte other than 1 as failure, and
// puts the server's error text into result.error.
bool ClientPositioning::Call(const char* name, const FrameWriter& request, std::vector<std::uint8_t>& reply,
                             PositioningResult& result) {
  return CallServer(m_link, name, request, reply, result.error);
}

bool ClientPositioning::OpenWindow(const PositioningRequest& request, PositioningResult& result) {
  CQVToolkitIndex index{};
  // Copying at most size-1 characters keeps the last byte of the zero-initialised name as its
  // terminator.
  std::strncpy(index.index.szName, "Head", sizeof index.index.szName - 1);
  // The copy length is the matrix field's size, so that field must not be larger than the
  // estimate's 16 doubles.
  std::memcpy(index.index.matrix, request.estimate.data(), sizeof index.index.matrix);
  // The positioning's residual replaces this: a -1 left means no mounting was found.
  index.result[0] = -1.0;
  FrameWriter open(QV_SOCKET_OPENPOSITIONINGWINDOWEXT);
  open.U8(0).U8(1).Bytes(&index, sizeof index);
  // Hidden, the frequency, the diameter, no index editing, no on/off
  // buttons, no parent, automatic, the support's direction.
  open.U8(0).U8(request.frequency).F64(request.sphereDiameter).U8(0).U8(0).U32(0).U8(1).U8(request.supportDirection);
  std::vector<std::uint8_t> reply;
  if (!Call("QV_OpenPositioningWindowExt", open, reply, result)) return false;
  // The diameter is cut to whole millimetres for the text: 25.0 shows as "25".
  m_progress("position automatic positioning of index Head on the " +
             std::to_string(static_cast<int>(request.sphereDiameter)) + " mm sphere");
  return true;
}

bool ClientPositioning::Scan(const PositioningRequest& request, PositioningResult& result) {
  std::vector<std::uint8_t> reply;
  // The window's scan begins; request 52 starts the scanner's stream for
  // it, as a host answers the core's message 12 (where the core answers it
  // itself, the stream starts again).
  const long before = request.renderedLines();
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  FrameWriter stream(QV_SOCKET_STARTSCANNERACQPOSITIONING);
  if (!Call("QV_BeginAcquisition", begin, reply, result) ||
      !Call("QV_StartScannerAcquisitionInPositioning", stream, reply, result))
    return false;
  m_progress("position streaming at " + std::to_string(request.frequency) + " Hz, the head turning");
  const platform::Deadline deadline(request.timeoutMs);
  long seen = 0;
  // seen is recomputed after each pass as renderedLines() minus before. shown counts the progress
  // lines already printed.
  for (long shown = 0; seen < request.lines; seen = request.renderedLines() - before) {
    if (deadline.Expired()) {
      result.error = "the positioning scan timed out after " + std::to_string(seen) + " lines";
      return false;
    }
    // A false answer from Wait is taken as a lost link.
    if (!m_link.Wait(kPollMs)) {
      result.error = "the server went away";
      return false;
    }
    // At most one progress line per pass: if seen jumps from 0 to 120, this pass prints "position
    // 50 lines" and the next prints "position 100 lines".
    if (seen / kProgressEvery > shown) m_progress("position " + std::to_string(++shown * kProgressEvery) + " lines");
  }
  FrameWriter stop(QV_SOCKET_STOPSCAN);
  // Stop goes through Request directly, so only a missing reply fails here; the status byte is not
  // checked.
  if (!m_link.Request(PayloadOf(stop), reply, kReplyTimeoutMs)) {
    result.error = "QV_StopScan: no reply from the server";
    return false;
  }
  m_progress("position stopped after " + std::to_string(seen) + " lines: the mounting is computed");
  return true;
}

bool ClientPositioning::Finish(const PositioningRequest& request, PositioningResult& result) {
  std::vector<std::uint8_t> reply;
  const platform::Deadline deadline(request.timeoutMs);
  FrameWriter opened(QV_SOCKET_ISPOSITIONINGWINDOWOPENED);
  while (true) {
    // A reply must have the standard size, so that reply[1] (zero once the window has closed) is
    // inside it.
    if (!m_link.Request(PayloadOf(opened), reply, kReplyTimeoutMs) || reply.size() != QV_REPLY_STANDARD_SIZE) {
      result.error = "QV_IsPositioningWindowOpened: no reply from the server";
      return false;
    }
    if (reply[1] == 0) break;
    // Finish has its own deadline, so Scan and Finish can each use up the full timeoutMs.
    if (deadline.Expired() || !m_link.Wait(kPollMs)) {
      result.error = "the positioning window did not close";
      return false;
    }
  }
  FrameWriter matrix(QV_SOCKET_GETCALIBRATIONMATRIX);
  matrix.U8(0);
  if (!Call("QV_GetCalibrationMatrix", matrix, reply, result)) return false;
  if (reply.size() != QV_REPLY_CALIBRATIONMATRIX_SIZE) {
    result.error = "QV_GetCalibrationMatrix: a reply of " + std::to_string(reply.size()) + " bytes";
    return false;
  }
  const WireReader values(reply.data(), reply.size());
  // The reply holds the standard header, then the pose bytes copied into mounting, then the
  // residual as a double.
  values.Copy(QV_REPLY_STANDARD_SIZE, result.mounting.data(), QV_WIRE_POSE_SIZE);
  result.sigma = values.F64(QV_REPLY_STANDARD_SIZE + QV_WIRE_POSE_SIZE);
  // A negative residual, like the -1 that OpenWindow sets in the index, means no mounting was
  // found.
  if (result.sigma < 0.0) {
    result.error = "the positioning found no mounting";
    return false;
  }
  return true;
}

PositioningResult ClientPositioning::Run(const PositioningRequest& request) {
  PositioningResult result;
  // The && chain runs each stage only when the one before it succeeded.
  result.ok = OpenWindow(request, result) && Scan(request, result) && Finish(request, result);
  return result;
}
