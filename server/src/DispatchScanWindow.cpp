// Requests of the scanning window: 34 and 59 (open it, shown, with the
// client's index records; the window stays in the server).
#include "CCommandDispatcher.h"

#include <vector>

template <typename Record, typename Open>
void CCommandDispatcher::OpenScanWindow(const WireReader& request, Open open) {
  const std::uint8_t count = request.U8(1);
  const std::vector<Record> records = ReadRecords<Record>(request, 2, count);
  ReplyStandard(request.U8(0), open(records.empty() ? nullptr : records.data(), count, 1, nullptr) != 0);
}

void CCommandDispatcher::OpenScanWindowShort(const WireReader& request) {
  OpenScanWindow<QV_INDEX>(request, &QV_OpenScanWindow);
}

void CCommandDispatcher::OpenScanWindowExt(const WireReader& request) {
  OpenScanWindow<CQVToolkitIndex>(request, &QV_OpenScanWindowExt);
}
