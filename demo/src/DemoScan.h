// A host of the core's C API that scans: it starts the core with the real
// scanner driver on a counter machine (type 1, axes X, Y and Z on counters
// 1 to 3), streams lines in continuous mode, fetches every line the core
// announces (client message 30) with QV_GetXYZLaserLine and ends the core.
#pragma once

#include "CoreApi.h"
#include "ScanTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// One scan: Start initialises the core and starts the stream, Collect pumps
// the host's loop and fetches the lines, the destructor stops the stream and
// ends the core. One session at a time, on the thread of the event loop.
class ScanSession {
 public:
  ScanSession(const CoreApi& core, QWidget* host);
  ~ScanSession();
  ScanSession(const ScanSession&) = delete;
  ScanSession& operator=(const ScanSession&) = delete;

  // Called inside the core's client message 30, before the line is fetched.
  void OnLineReady(std::function<void()> observer) { m_onLineReady = std::move(observer); }

  bool Start(const ScanRequest& request, ScanResult& result);
  // Fetches announced lines into the result until it holds `lines` lines or
  // the clock time has passed; false on time-out.
  bool Collect(std::size_t lines, std::uint32_t timeoutMs, ScanResult& result);

 private:
  static void OnClientMessage(std::uint32_t code, void* data, std::uint32_t size);
  std::string Failure(const char* call) const;
  void FetchLine(ScanResult& result);

  const CoreApi& m_core;
  QWidget* m_host;
  std::vector<double> m_xyz;  // the points of the line being fetched
  bool m_keepPoints = true;
  bool m_initialised = false;
  bool m_streaming = false;
  int m_announced = 0;
  std::function<void()> m_onLineReady;
};

// The whole scan of a request.
ScanResult RunScan(const CoreApi& core, QWidget* host, const ScanRequest& request);
