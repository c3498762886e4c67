// What a scan of the demo asks for and what it gives: its laser lines,
// each with its pose and its points in the machine's frame.
#pragma once

#include "CQV_Point.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ScannedLine {
  std::array<double, 16> pose{};  // column-major, translation in 12..14
  std::vector<CQV_Point> points;  // in the machine's frame
};

struct ScanRequest {
  std::string calibrationName;
  int lines = 61;               // lines to fetch
  std::uint8_t frequency = 60;  // Hz, one of the core's frequencies
  std::uint32_t timeoutMs = 60000;
  // Where the scanner sits on the machine (column-major).
  std::array<double, 16> positioning = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Without it the lines are fetched and counted with their poses, their
  // points left out (a host that only measures the kit's own cost).
  bool keepPoints = true;
};

struct ScanResult {
  bool ok = false;
  std::string error;  // the failing call and the core's error text
  std::string version;
  std::vector<ScannedLine> lines;
};
