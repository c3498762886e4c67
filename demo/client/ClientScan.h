// The demo's scan through the server's protocol: the core started on a
// counter machine (type 1, axes X, Y and Z on counters 1 to 3) with its
// counters preset to what they read, lines streamed in continuous mode and
// fetched with request 33 as the core announces them (client message 30),
// then the stream stopped and the core ended.
#pragma once

#include "ScanTypes.h"
#include "ServerLink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ClientScan {
 public:
  // Progress: one text per stage, and the count of lines fetched.
  using Progress = std::function<void(const std::string& stage)>;

  ClientScan(ServerLink& link, Progress progress);
  // Stops the stream and ends the core when they run.
  ~ClientScan();
  ClientScan(const ClientScan&) = delete;
  ClientScan& operator=(const ClientScan&) = delete;

  ScanResult Run(const ScanRequest& request);

 private:
  // One request; false (with the result's error) when it fails or its reply
  // says false.
  bool Call(const char* name, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply,
            ScanResult& result);
  bool Start(const ScanRequest& request, ScanResult& result);
  bool Collect(const ScanRequest& request, ScanResult& result);
  // Request 33: false when no line came.
  bool FetchLine(ScanResult& result);
  void Finish();

  ServerLink& m_link;
  Progress m_progress;
  int m_announced = 0;
  bool m_keepPoints = true;
  bool m_initialised = false;
  bool m_streaming = false;
};
