// The demo's positioning of the scanner through the server's protocol,
// headless and with no click, on the core of a CoreSession (a counter
// machine whose head turns the scanner around the sphere): the positioning
// window opened hidden in automatic mode with one index (request 58, bAuto
// 1), its scan begun (31) and the scanner's stream started for it (52);
// once the unit has rendered the lines asked for, Stop (41) makes the
// window compute the mounting, save it into the index and close; the
// index's matrix is then read (26).
#pragma once

#include "ServerCalls.h"
#include "ServerLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PositioningRequest {
  // The mounting the index starts from (column-major).
  std::array<double, 16> estimate = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::uint8_t frequency = 60;  // Hz, one of the core's frequencies
  double sphereDiameter = 25.0;
  std::uint8_t supportDirection = 0;  // 0 unknown, 1 X+ ... 6 Z-
  // Lines the unit renders before the stop, counted by renderedLines.
  int lines = 200;
  std::function<long()> renderedLines;
  std::uint32_t timeoutMs = 60000;
};

struct PositioningResult {
  bool ok = false;
  std::string error;
  std::array<double, 16> mounting{};  // the index's matrix after the positioning
  double sigma = -1.0;                // residual of the identification, mm
};

class ClientPositioning {
 public:
  ClientPositioning(ServerLink& link, Progress progress);

  PositioningResult Run(const PositioningRequest& request);

 private:
  bool OpenWindow(const PositioningRequest& request, PositioningResult& result);
  bool Scan(const PositioningRequest& request, PositioningResult& result);
  // Waits until the window closed itself, then reads the index's matrix.
  bool Finish(const PositioningRequest& request, PositioningResult& result);
  bool Call(const char* name, const FrameWriter& request, std::vector<std::uint8_t>& reply,
            PositioningResult& result);

  ServerLink& m_link;
  Progress m_progress;
};
