// The demo's scan through the server's protocol, on the core of a
// CoreSession: the scanner's positioning matrix the request's, lines
// streamed in continuous mode and fetched with request 33 (asked again
// while none is queued), then the stream stopped.
#pragma once

#include "ScanTypes.h"
#include "ServerCalls.h"
#include "ServerLink.h"

#include <cstdint>
#include <string>
#include <vector>

class ClientScan {
 public:
  // Progress: one text per stage, and the count of lines fetched.
  ClientScan(ServerLink& link, Progress progress);
  // Stops the stream when it runs.
  ~ClientScan();
  ClientScan(const ClientScan&) = delete;
  ClientScan& operator=(const ClientScan&) = delete;

  ScanResult Run(const ScanRequest& request);

 private:
  bool Start(const ScanRequest& request, ScanResult& result);
  bool Collect(const ScanRequest& request, ScanResult& result);
  // Request 33: false when no line came.
  bool FetchLine(ScanResult& result);
  void Finish();

  ServerLink& m_link;
  Progress m_progress;
  bool m_keepPoints = true;
  bool m_streaming = false;
};
