#include "DemoScan.h"

#include "MessagePump.h"

#include <QWidget>

namespace {

// Lines the core announced with client message 30 and not fetched yet.
int g_announced = 0;

void OnClientMessage(std::uint32_t code, void*, std::uint32_t) {
  if (code == QV_MSG_LINE_READY) ++g_announced;
}

std::string Failure(const CoreApi& core, const char* call) {
  const std::int32_t code = core.GetLastErrorCode();
  return std::string(call) + " failed: error " + std::to_string(code) + " (" + core.GetLastErrorString(code) + ")";
}

// Takes one announced line from the core.
void FetchLine(const CoreApi& core, ScanResult& result) {
  std::int32_t count = 0;
  std::vector<double> xyz(3 * QV_MAX_LINE_POINTS);
  ScannedLine line;
  if (core.GetXYZLaserLine(&count, xyz.data(), line.pose.data(), nullptr) < 0) return;
  for (std::int32_t i = 0; i < count; ++i) line.points.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
  result.lines.push_back(std::move(line));
}

bool Stream(const CoreApi& core, const ScanRequest& request, ScanResult& result) {
  static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) {
    counters.plug[i] = static_cast<std::uint8_t>(i + 1);
    counters.value[i] = 1.0;
  }
  if (!core.InitMachine(&counters)) {
    result.error = Failure(core, "QV_InitMachine");
    return false;
  }
  if (!core.InitAcquisition(0, request.frequency, 0.0f, kIdentity, 1)) {
    result.error = Failure(core, "QV_InitAcquisition");
    return false;
  }
  g_announced = 0;
  if (!core.BeginAcquisition()) {
    result.error = Failure(core, "QV_BeginAcquisition");
    return false;
  }
  const auto wanted = static_cast<std::size_t>(request.lines);
  platform::MessagePump::Instance().Run(request.timeoutMs, [&] {
    for (; g_announced > 0 && result.lines.size() < wanted; --g_announced) FetchLine(core, result);
    return result.lines.size() >= wanted;
  });
  core.EndAcquisition();
  if (result.lines.size() < wanted) {
    result.error = "the scan timed out after " + std::to_string(result.lines.size()) + " lines";
    return false;
  }
  return true;
}

}  // namespace

ScanResult RunScan(const CoreApi& core, QWidget* host, const ScanRequest& request) {
  ScanResult result;
  char version[20] = {};
  if (!core.InitXELTO(host, 1, request.calibrationName.c_str(), version, &OnClientMessage, 0, "US")) {
    result.error = Failure(core, "QV_InitXELTO");
    return result;
  }
  result.version = version;
  result.ok = Stream(core, request, result);
  core.EndXELTO(1);
  return result;
}
