/*
 * Runs a continuous scan over the server link. Start sends the frequency and the positioning
 * matrix, then begins the acquisition. Collect fetches lines with request 33 until request.lines
 * have arrived, and waits on the link while none is queued. Finish ends the acquisition.
 * m_streaming records that Begin succeeded, so Finish sends End only once, even though both Run
 * and the destructor call it.
 */
#include "ClientScan.h"

#include "Clock.h"
#include "ServerCalls.h"
#include "XeltoCore.h"

#include <cstring>

namespace {

// Lines between two progress lines.
constexpr int kProgressEvery = 10;

}  // namespace

ClientScan::ClientScan(ServerLink& link, Progress progress) : m_link(link), m_progress(std::move(progress)) {}

// After Run, m_streaming is already false, so this call sends nothing.
ClientScan::~ClientScan() { Finish(); }

bool ClientScan::Start(const ScanRequest& request, ScanResult& result) {
  std::vector<std::uint8_t> reply;
  FrameWriter acquisition(QV_SOCKET_INITACQUISITION);
  acquisition.U8(0).U8(request.frequency).F32(0.0f).Doubles(request.positioning.data(), 16).U32(1);
  if (!CallServer(m_link, "QV_InitAcquisition", acquisition, reply, result.error)) return false;
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  // The stream counts as running only when Begin succeeded, so a failed Begin is never followed by
  // End.
  m_streaming = CallServer(m_link, "QV_BeginAcquisition", begin, reply, result.error);
  if (m_streaming) m_progress("scan     streaming at " + std::to_string(request.frequency) + " Hz");
  return m_streaming;
}

bool ClientScan::FetchLine(ScanResult& result) {
  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  std::vector<std::uint8_t> reply;
  // A reply whose status byte is not 1 means no line is queued yet; Collect then waits and asks
  // again.
  if (!m_link.Request(PayloadOf(fetch), reply, kReplyTimeoutMs) || reply.size() < QV_REPLY_XYZLINE_HEADER_SIZE ||
      reply[1] != 1)
    return false;
  // [33][1][error][queued][n][n points][pose]
  const WireReader line(reply.data(), reply.size());
  const std::uint32_t count = line.U32(7);
  // The count is limited before it is multiplied. The reply must then hold exactly the header,
  // count points and one pose, so every read below stays inside it.
  if (count > QV_MAX_LINE_POINTS ||
      line.Size() != QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count + QV_WIRE_POSE_SIZE)
    return false;
  ScannedLine scanned;
  // With m_keepPoints false the points are skipped, but the line and its pose still count towards
  // request.lines.
  for (std::uint32_t i = 0; i < count && m_keepPoints; ++i) {
    const std::size_t at = QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * i;
    scanned.points.emplace_back(line.F64(at), line.F64(at + 8), line.F64(at + 16));
  }
  line.Copy(QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count, scanned.pose.data(), QV_WIRE_POSE_SIZE);
  result.lines.push_back(std::move(scanned));
  const int fetched = static_cast<int>(result.lines.size());
  // One progress text for every tenth line: 10, 20, 30 and so on.
  if (fetched % kProgressEvery == 0) m_progress("scan     " + std::to_string(fetched) + " lines fetched");
  return true;
}

bool ClientScan::Collect(const ScanRequest& request, ScanResult& result) {
  const auto wanted = static_cast<std::size_t>(request.lines);
  const platform::Deadline deadline(request.timeoutMs);
  while (result.lines.size() < wanted) {
    // After a fetched line the loop asks again at once; the deadline and the wait apply only when
    // no line came.
    if (FetchLine(result)) continue;
    if (deadline.Expired()) {
      result.error = "the scan timed out after " + std::to_string(result.lines.size()) + " lines";
      return false;
    }
    if (!m_link.Wait(kPollMs)) {
      result.error = "the server went away";
      return false;
    }
  }
  m_progress("scan     all " + std::to_string(result.lines.size()) + " lines fetched");
  return true;
}

void ClientScan::Finish() {
  if (!m_streaming) return;
  // The flag is cleared before sending, so a failed End is never sent twice.
  m_streaming = false;
  std::vector<std::uint8_t> reply;
  FrameWriter end(QV_SOCKET_ENDACQUISITION);
  m_link.Request(PayloadOf(end), reply, kReplyTimeoutMs);
}

ScanResult ClientScan::Run(const ScanRequest& request) {
  ScanResult result;
  // Run stores the flag so FetchLine can read it without taking the request.
  m_keepPoints = request.keepPoints;
  result.ok = Start(request, result) && Collect(request, result);
  Finish();
  return result;
}
