// Framing, dispatch and connection life of the control unit.
#include "ControlUnit.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "DemoModels.h"
#include "RequestTable.h"

namespace ecusim {

ControlUnit::ControlUnit(RequestLog& log, double timeScale, TracePrinter trace)
    : m_log(log),
      m_timeScale(timeScale > 0.0 ? timeScale : 1.0),
      m_trace(std::move(trace)),
      m_disk(VirtualDisk::Factory()),
      m_renderer(std::make_shared<LineRenderer>(DemoCamera())),
      m_kinematics(TranslationKinematics()) {
  // The lookup table starts as the identity, 0 to 255.
  std::iota(m_state.lut.begin(), m_state.lut.end(), 0);
  // Two pixels, given as (column, row), are the camera's own defects, which the camera image draws
  // as stuck bright unless the host lists them.
  m_state.defectivePixels = {{100, 200}, {420, 61}};
  SetScene(DemoScene());
}

ControlUnit::~ControlUnit() = default;

void ControlUnit::Trace(const std::string& text) const {
  if (m_trace) m_trace(text);
}

platform::Archive ControlUnit::Reply(std::uint8_t code) {
  platform::Archive a;
  a << kReplyMark << code;
  return a;
}

void ControlUnit::Emit(UnitOutput& out, const platform::Archive& frame) { Emit(out, frame.Bytes()); }

void ControlUnit::Emit(UnitOutput& out, std::span<const std::uint8_t> frame) {
  // While the silence fault is on, every frame is dropped here, so handlers need not check for it.
  if (!m_silent) out.Send(frame);
}

void ControlUnit::OnConnect(Clock::time_point now) {
  m_started = now;
  // Each new connection turns the sensor on and ends any stream left over from the last one.
  m_state.sensorOn = true;
  StopStreaming();
}

void ControlUnit::OnDisconnect() {
  StopStreaming();
  m_state.touchProbe = false;
  if (m_upload) Trace("upload of " + m_upload->name + " cut short; the file is left as it was");
  m_upload.reset();
  // A half-received upload is thrown away and the disk keeps the old file. The sensor goes off
  // unless keepSensorOnAtStop is set.
  if (!m_state.keepSensorOnAtStop) m_state.sensorOn = false;
}

std::size_t ControlUnit::TakeUploadBytes(const std::vector<std::uint8_t>& input, std::size_t from) {
  Upload& u = *m_upload;
  // Takes no more than the upload still lacks. For example, with 100 expected, 60 held and 70
  // bytes left in input, it takes 40 and stores the file, and Receive parses the other 30 bytes as
  // requests.
  const std::size_t n = std::min(u.expected - u.data.size(), input.size() - from);
  u.data.insert(u.data.end(), input.begin() + std::ptrdiff_t(from), input.begin() + std::ptrdiff_t(from + n));
  if (u.data.size() == u.expected) {
    Trace("received " + u.name + " (" + std::to_string(u.expected) + " bytes)");
    m_disk.Put(u.name, std::move(u.data));
    m_upload.reset();
  }
  return n;
}

void ControlUnit::Receive(std::vector<std::uint8_t>& input, Clock::time_point now, UnitOutput& out) {
  std::size_t pos = 0;
  while (pos < input.size()) {
    // While an upload is open, incoming bytes are file content, not frames.
    if (m_upload) {
      pos += TakeUploadBytes(input, pos);
      continue;
    }
    const std::span<const std::uint8_t> rest(input.data() + pos, input.size() - pos);
    const RequestSize size = rest[0] == kRequestMark ? MeasureRequest(rest)
                                                      : RequestSize{RequestSize::Unknown, 0};
    // An incomplete frame stays in input and is finished by the next call.
    if (size.kind == RequestSize::NeedMore) break;
    if (size.kind != RequestSize::Complete) {
      // The frame's end cannot be known: drop everything buffered.
      m_log.Append({now, std::vector<std::uint8_t>(rest.begin(), rest.end()), false});
      Trace("unknown or malformed request of " + std::to_string(rest.size()) + " bytes dropped");
      pos = input.size();
      break;
    }
    std::vector<std::uint8_t> frame(rest.begin(), rest.begin() + std::ptrdiff_t(size.length));
    pos += size.length;
    // A request goes unanswered when the unit is silent, when its code is ignored, or when it asks
    // for an image under the silent-camera fault; it is still logged, marked as held back.
    const bool answered = !m_silent && !m_ignored[frame[1]] && !(m_silentCamera && frame[1] == C_GET_BITMAP);
    m_log.Append({now, frame, true, m_failureReplies || !answered});
    // Under the failure-reply fault the handler never runs, so the unit's state does not change.
    if (m_failureReplies) {
      SendFailureByte(out);
    } else if (answered) {
      Dispatch(frame, now, out);
    }
  }
  // Only the bytes consumed are removed; a partial frame stays at the front.
  input.erase(input.begin(), input.begin() + std::ptrdiff_t(pos));
}

void ControlUnit::Dispatch(const std::vector<std::uint8_t>& frame, Clock::time_point now, UnitOutput& out) {
  const std::uint8_t code = frame[1];
  platform::Archive in(std::vector<std::uint8_t>(frame.begin() + 2, frame.end()));
  try {
    // The handlers are tried in this order, and the first one that returns true claims the code. A
    // payload too short for its handler throws and is traced here.
    if (HandleSettings(code, in, out) || HandleVideo(code, in, out) || HandleCountersAndProbe(code, in, out) ||
        HandleFiles(code, in, out) || HandleMachineDriver(code, in, out) ||
        HandleAcquisition(code, in, now, out))
      return;
    Trace("request " + std::to_string(code) + " has no handler");
  } catch (const platform::ArchiveException& e) {
    Trace("request " + std::to_string(code) + " is short: " + e.what());
  }
}

void ControlUnit::SendFailureByte(UnitOutput& out) {
  static constexpr std::uint8_t kFailure[] = {kFailureMark};
  if (!m_silent) out.Send(kFailure);
}

}  // namespace ecusim
