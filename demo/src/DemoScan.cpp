/*
 * ScanSession drives one acquisition through the core's C API. Start initialises the core, the
 * counter machine, the presets and the acquisition, then begins streaming. The static callback
 * counts the lines the core announces, and Collect pumps messages and fetches that many. The
 * destructor ends only what succeeded.
 */
#include "DemoScan.h"

#include "MessagePump.h"

#include <QWidget>

#include <algorithm>

namespace {

// The session the core's client messages go to.
ScanSession* g_session = nullptr;

}  // namespace

ScanSession::ScanSession(const CoreApi& core, QWidget* host)
    : m_core(core), m_host(host), m_xyz(3 * QV_MAX_LINE_POINTS) {
  // The static callback reaches the session only through `g_session`; constructing another session
  // redirects it.
  g_session = this;
}

ScanSession::~ScanSession() {
  // Each flag is set only by a call that succeeded, so after a failed Start only what began is
  // ended.
  if (m_streaming) m_core.EndAcquisition();
  if (m_initialised) m_core.EndXELTO(1);
  g_session = nullptr;
}

void ScanSession::OnClientMessage(std::uint32_t code, void*, std::uint32_t) {
  if (code != QV_MSG_LINE_READY || g_session == nullptr) return;
  if (g_session->m_onLineReady) g_session->m_onLineReady();
  ++g_session->m_announced;
}

std::string ScanSession::Failure(const char* call) const {
  const std::int32_t code = m_core.GetLastErrorCode();
  return std::string(call) + " failed: error " + std::to_string(code) + " (" + m_core.GetLastErrorString(code) + ")";
}

bool ScanSession::Start(const ScanRequest& request, ScanResult& result) {
  m_keepPoints = request.keepPoints;
  char version[20] = {};
  m_initialised = m_core.InitXELTO(m_host, 1, request.calibrationName.c_str(), version, &OnClientMessage, 0, "US");
  if (!m_initialised) {
    result.error = Failure("QV_InitXELTO");
    return false;
  }
  result.version = version;
  if (!m_core.InitCounterMachine()) {
    result.error = Failure("QV_InitMachine");
    return false;
  }
  if (!m_core.PresetCountersAsRead()) {
    result.error = Failure("QV_GetPresetAxis/QV_SetPresetAxis");
    return false;
  }
  if (!m_core.InitAcquisition(0, request.frequency, 0.0f, request.positioning.data(), 1)) {
    result.error = Failure("QV_InitAcquisition");
    return false;
  }
  m_announced = 0;
  m_streaming = m_core.BeginAcquisition();
  if (!m_streaming) result.error = Failure("QV_BeginAcquisition");
  return m_streaming;
}

void ScanSession::FetchLine(ScanResult& result) {
  std::int32_t count = 0;
  ScannedLine line;
  // A negative return drops the line without a record, and the announcement it used is still
  // consumed, so Collect waits for more.
  if (m_core.GetXYZLaserLine(&count, m_xyz.data(), line.pose.data(), nullptr) < 0) return;
  if (m_keepPoints) {
    line.points.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i)
      line.points.emplace_back(m_xyz[3 * i], m_xyz[3 * i + 1], m_xyz[3 * i + 2]);
  }
  result.lines.push_back(std::move(line));
}

bool ScanSession::Collect(std::size_t lines, std::uint32_t timeoutMs, ScanResult& result) {
  platform::MessagePump::Instance().Run(timeoutMs, [&] {
    // Each pass fetches at most the lines still needed, and surplus announcements stay counted;
    // for example, 5 announced with 3 missing fetches 3 and leaves 2.
    for (; m_announced > 0 && result.lines.size() < lines; --m_announced) FetchLine(result);
    return result.lines.size() >= lines;
  });
  // The time-out is judged by the line count, not by what the pump returns.
  if (result.lines.size() >= lines) return true;
  result.error = "the scan timed out after " + std::to_string(result.lines.size()) + " lines";
  return false;
}

ScanResult RunScan(const CoreApi& core, QWidget* host, const ScanRequest& request) {
  ScanResult result;
  ScanSession session(core, host);
  // Collect runs only after Start succeeded; the session's destructor ends the stream and the core
  // before the result is returned.
  result.ok = session.Start(request, result) &&
              session.Collect(static_cast<std::size_t>(request.lines), request.timeoutMs, result);
  return result;
}
