#include "ClientScan.h"

#include "Clock.h"
#include "WireBytes.h"
#include "XeltoCore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kReplyTimeoutMs = 30000;
// Lines between two progress lines.
constexpr int kProgressEvery = 10;

const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<std::uint8_t> Payload(FrameWriter& frame) {
  return std::vector<std::uint8_t>(frame.Payload(), frame.Payload() + frame.PayloadSize());
}

}  // namespace

ClientScan::ClientScan(ServerLink& link, Progress progress) : m_link(link), m_progress(std::move(progress)) {
  m_link.OnEvent([this](std::uint32_t code, std::span<const std::uint8_t>) {
    if (code == QV_MSG_LINE_READY) ++m_announced;
  });
}

ClientScan::~ClientScan() {
  Finish();
  m_link.OnEvent(nullptr);
}

bool ClientScan::Call(const char* name, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply,
                      ScanResult& result) {
  if (!m_link.Request(payload, reply, kReplyTimeoutMs)) {
    result.error = std::string(name) + ": no reply from the server";
    return false;
  }
  if (reply.size() >= 3 && reply[1] == 1) return true;
  const std::uint8_t code = reply.size() >= 3 ? reply[2] : 0;
  std::vector<std::uint8_t> text;
  FrameWriter ask(QV_SOCKET_GETLASTERRORSTRING);
  ask.U8(code);
  const bool named = m_link.Request(Payload(ask), text, kReplyTimeoutMs) && text.size() > 3;
  result.error = std::string(name) + " failed: error " + std::to_string(code) +
                 (named ? " (" + std::string(reinterpret_cast<const char*>(text.data() + 3)) + ")" : std::string());
  return false;
}

bool ClientScan::Start(const ScanRequest& request, ScanResult& result) {
  std::vector<std::uint8_t> reply;
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(1).U32(0).Text(request.calibrationName).Text("US");
  m_initialised = Call("QV_InitXELTO", Payload(init), reply, result);
  if (!m_initialised) return false;
  if (reply.size() >= QV_REPLY_INITXELTO_SIZE)
    result.version.assign(reinterpret_cast<const char*>(reply.data() + 3),
                          strnlen(reinterpret_cast<const char*>(reply.data() + 3), QV_WIRE_VERSION_SIZE));
  m_progress("core     " + result.version + " started in the server");

  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) {
    counters.plug[i] = static_cast<std::uint8_t>(i + 1);
    counters.value[i] = 1.0;
  }
  FrameWriter machine(QV_SOCKET_INITMACHINE);
  machine.Bytes(&counters, sizeof counters);
  if (!Call("QV_InitMachine", Payload(machine), reply, result)) return false;
  // The counters are preset to what they read: the acquisition then asks
  // for no presets, and the counters go on telling the machine's positions.
  FrameWriter getPresets(QV_SOCKET_GETPRESETAXIS);
  if (!Call("QV_GetPresetAxis", Payload(getPresets), reply, result)) return false;
  FrameWriter setPresets(QV_SOCKET_SETPRESETAXIS);
  setPresets.Bytes(reply.data() + 3, std::min<std::size_t>(reply.size() - 3, 48));
  if (reply.size() != 51 || !Call("QV_SetPresetAxis", Payload(setPresets), reply, result)) {
    if (result.error.empty()) result.error = "QV_GetPresetAxis: a reply of " + std::to_string(reply.size()) + " bytes";
    return false;
  }
  m_progress("machine  counter machine, axes X Y Z on counters 1 2 3");

  FrameWriter acquisition(QV_SOCKET_INITACQUISITION);
  acquisition.U8(0).U8(request.frequency).F32(0.0f).Doubles(kIdentity, 16).U32(1);
  if (!Call("QV_InitAcquisition", Payload(acquisition), reply, result)) return false;
  m_announced = 0;
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  m_streaming = Call("QV_BeginAcquisition", Payload(begin), reply, result);
  if (m_streaming) m_progress("scan     streaming at " + std::to_string(request.frequency) + " Hz");
  return m_streaming;
}

bool ClientScan::FetchLine(ScanResult& result) {
  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  std::vector<std::uint8_t> reply;
  if (!m_link.Request(Payload(fetch), reply, kReplyTimeoutMs) || reply.size() < QV_REPLY_XYZLINE_HEADER_SIZE ||
      reply[1] != 1)
    return false;
  // [33][1][error][queued][n][n points][pose]
  const WireReader line(reply.data(), reply.size());
  const std::uint32_t count = line.U32(7);
  if (count > QV_MAX_LINE_POINTS ||
      line.Size() != QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count + QV_WIRE_POSE_SIZE)
    return false;
  ScannedLine scanned;
  for (std::uint32_t i = 0; i < count && m_keepPoints; ++i) {
    const std::size_t at = QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * i;
    scanned.points.emplace_back(line.F64(at), line.F64(at + 8), line.F64(at + 16));
  }
  line.Copy(QV_REPLY_XYZLINE_HEADER_SIZE + QV_WIRE_POINT_SIZE * count, scanned.pose.data(), QV_WIRE_POSE_SIZE);
  result.lines.push_back(std::move(scanned));
  const int fetched = static_cast<int>(result.lines.size());
  if (fetched % kProgressEvery == 0) m_progress("scan     " + std::to_string(fetched) + " lines fetched");
  return true;
}

bool ClientScan::Collect(const ScanRequest& request, ScanResult& result) {
  const auto wanted = static_cast<std::size_t>(request.lines);
  const platform::Deadline deadline(request.timeoutMs);
  while (result.lines.size() < wanted && !deadline.Expired()) {
    if (!m_link.WaitEvents(20)) {
      result.error = "the server went away";
      return false;
    }
    for (; m_announced > 0 && result.lines.size() < wanted; --m_announced) FetchLine(result);
  }
  if (result.lines.size() >= wanted) {
    m_progress("scan     all " + std::to_string(result.lines.size()) + " lines fetched");
    return true;
  }
  result.error = "the scan timed out after " + std::to_string(result.lines.size()) + " lines";
  return false;
}

void ClientScan::Finish() {
  std::vector<std::uint8_t> reply;
  if (m_streaming) {
    FrameWriter end(QV_SOCKET_ENDACQUISITION);
    m_link.Request(Payload(end), reply, kReplyTimeoutMs);
    m_streaming = false;
  }
  if (m_initialised) {
    FrameWriter end(QV_SOCKET_ENDXELTO);
    end.U8(1);
    m_link.Request(Payload(end), reply, kReplyTimeoutMs);
    m_initialised = false;
  }
}

ScanResult ClientScan::Run(const ScanRequest& request) {
  ScanResult result;
  m_keepPoints = request.keepPoints;
  result.ok = Start(request, result) && Collect(request, result);
  Finish();
  if (result.ok) m_progress("core     ended");
  return result;
}
