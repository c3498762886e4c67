// Requests of the touch-probe calibration: 43 to 46, 61, 62.
#include "CCommandDispatcher.h"

#include <vector>

void CCommandDispatcher::ProbeOpenCalibrationWindow(const WireReader& request) {
  const std::uint8_t count = request.U8(1);
  // The count at byte 1 gives the number of probe records, read from byte 2 onward. The visible
  // flag follows the records. The diameter is used only when the payload is longer than that, and
  // defaults to -1. Example: with two probes, visibleAt = 2 + 2 × QV_WIRE_PROBE_SIZE.
  std::vector<QV_PROBE> probes(count);
  request.Copy(2, probes.data(), QV_WIRE_PROBE_SIZE * std::size_t{count});
  const std::size_t visibleAt = 2 + QV_WIRE_PROBE_SIZE * std::size_t{count};
  const double diameter = request.Size() > visibleAt + 1 ? request.F64(visibleAt + 1) : -1.0;
  QV_HWND window = nullptr;
  const bool result =
      QV_ProbeOpenCalibrationWindow(probes.data(), count, request.Bool(visibleAt) ? 1 : 0, diameter, &window) != 0;
  FrameWriter reply = BeginReply(QV_SOCKET_PROBEOPENCALIBRATIONWINDOW, result, QV_REPLY_WINDOW_SIZE);
  reply.U32(HandleOfWindow(window));
  Send(reply);
}

void CCommandDispatcher::ProbeAddPosition(const WireReader& request) {
  double pose[16];
  // The 128-byte pose is at 1 and the flag at 129.
  request.Copy(1, pose, QV_WIRE_POSE_SIZE);
  ReplyStandard(QV_SOCKET_PROBEADDPOSITION, QV_ProbeAddPosition(pose, request.Bool(129) ? 1 : 0) != 0);
}

void CCommandDispatcher::ProbeDelLastPosition(const WireReader& request) {
  ReplyStandard(QV_SOCKET_PROBEDELLASTPOSITION, QV_ProbeDelLastPosition(request.Bool(1) ? 1 : 0) != 0);
}

void CCommandDispatcher::ProbeGetCalibration(const WireReader& request) {
  const std::uint8_t position = request.U8(1);
  // Zeroed so that a failed call sends zeros. The reply echoes the position, then the probe's raw
  // bytes.
  QV_PROBE probe{};
  const bool result = QV_ProbeGetCalibration(position, &probe) != 0;
  FrameWriter reply = BeginReply(QV_SOCKET_PROBEGETCALIBRATION, result, QV_REPLY_PROBECALIBRATION_SIZE);
  reply.U8(position).Bytes(&probe, sizeof probe);
  Send(reply);
}

void CCommandDispatcher::BeginProbeCalibration(const WireReader& request) {
  ReplyStandard(QV_SOCKET_BEGINPROBECALIBRATION, QV_ProbeCalibrationBegin(request.U8(1)) != 0);
}

void CCommandDispatcher::ProbeCalibrationEnd(const WireReader&) {
  ReplyStandard(QV_SOCKET_PROBECALIBRATIONEND, QV_ProbeCalibrationEnd() != 0);
}
