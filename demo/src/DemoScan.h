// A host of the core's C API that scans: it starts the core with the real
// scanner driver on a counter machine (type 1, axes X, Y and Z on counters
// 1 to 3), streams lines in continuous mode, fetches every line the core
// announces (client message 30) with QV_GetXYZLaserLine and ends the core.
#pragma once

#include "CQV_Point.h"
#include "CoreApi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QWidget;

struct ScannedLine {
  std::array<double, 16> pose{};  // column-major, translation in 12..14
  std::vector<CQV_Point> points;  // in the machine's frame
};

struct ScanRequest {
  std::string calibrationName;
  int lines = 61;               // lines to fetch
  std::uint8_t frequency = 60;  // Hz, one of the core's frequencies
  std::uint32_t timeoutMs = 60000;
};

struct ScanResult {
  bool ok = false;
  std::string error;  // the failing call and the core's error text
  std::string version;
  std::vector<ScannedLine> lines;
};

// Runs on the thread of the event loop; `host` is the host's window.
ScanResult RunScan(const CoreApi& core, QWidget* host, const ScanRequest& request);
