// Requests of the positioning window: 24 and 58 (open it, with the client's
// index records and the optional tail), 25, 41 and 52.
#include "CCommandDispatcher.h"

#include <vector>

namespace {

// The tail after the records of ids 24 and 58 (its length was accepted by
// the command's rule); absent fields keep their defaults.
struct PositioningTail {
  bool visible = true;
  std::uint8_t frequency = 15;
  double sphereDiameter = 0.0;
  bool allowAddDelIndex = false;
  bool displayOnOffButtons = false;
  std::uint32_t parent = 0;
  bool automatic = false;
  std::uint8_t supportDirection = 255;
};

PositioningTail ReadTail(const WireReader& request, std::size_t t) {
  PositioningTail tail;
  const std::size_t n = request.Size() - t;
  if (n >= 1) tail.visible = request.Bool(t);
  if (n >= 2) tail.frequency = request.U8(t + 1);
  if (n >= 10) tail.sphereDiameter = request.F64(t + 2);
  if (n >= 11) tail.allowAddDelIndex = request.Bool(t + 10);
  if (n >= 12) tail.displayOnOffButtons = request.Bool(t + 11);
  if (n >= 16) tail.parent = request.U32(t + 12);
  if (n >= 17) tail.automatic = request.Bool(t + 16);
  if (n >= 18) tail.supportDirection = request.U8(t + 17);
  // Automatic mode takes exactly one index and no index editing.
  if (request.U8(2) != 1 || tail.allowAddDelIndex) tail.automatic = false;
  return tail;
}

}  // namespace

template <typename Record, typename Open>
void CCommandDispatcher::OpenPositioning(const WireReader& request, Open open) {
  const std::uint8_t count = request.U8(2);
  const std::vector<Record> records = ReadRecords<Record>(request, 3, count);
  const PositioningTail tail = ReadTail(request, 3 + sizeof(Record) * count);
  QV_HWND window = nullptr;
  const bool result =
      open(WindowOfHandle(tail.parent), request.U8(1), records.empty() ? nullptr : records.data(), count,
           tail.visible ? 1 : 0, &window, tail.frequency, tail.sphereDiameter, tail.allowAddDelIndex ? 1 : 0,
           tail.displayOnOffButtons ? 1 : 0, tail.automatic ? 1 : 0, tail.supportDirection) != 0;
  FrameWriter reply = BeginReply(request.U8(0), result, QV_REPLY_WINDOW_SIZE);
  reply.U32(HandleOfWindow(window));
  Send(reply);
}

void CCommandDispatcher::OpenPositioningWindow(const WireReader& request) {
  OpenPositioning<QV_INDEX>(request, &QV_OpenPositioningWindow);
}

void CCommandDispatcher::OpenPositioningWindowExt(const WireReader& request) {
  OpenPositioning<CQVToolkitIndex>(request, &QV_OpenPositioningWindowExt);
}

void CCommandDispatcher::IsPositioningWindowOpened(const WireReader&) {
  ReplyStandard(QV_SOCKET_ISPOSITIONINGWINDOWOPENED, QV_IsPositioningWindowOpened() != 0);
}

void CCommandDispatcher::StartScannerAcqPositioning(const WireReader&) {
  ReplyStandard(QV_SOCKET_STARTSCANNERACQPOSITIONING, QV_StartScannerAcquisitionInPositioning() != 0);
}

void CCommandDispatcher::StopScan(const WireReader&) {
  // The error is read before the call.
  FrameWriter reply = BeginReply(QV_SOCKET_STOPSCAN, true);
  QV_StopScan();
  Send(reply);
}
