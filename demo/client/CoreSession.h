// The core in the server for the demo's session: started from the current
// machine file and calibration (request 100: the counter machine with its
// rotary head), its counters preset to what they read, and ended (request
// 5) when the session ends. The core answers its own client messages in
// this mode: the host asks for what it waits for.
#pragma once

#include "ServerCalls.h"
#include "ServerLink.h"

#include <string>

class CoreSession {
 public:
  CoreSession(ServerLink& link, Progress progress);
  // Ends the core when it runs.
  ~CoreSession();
  CoreSession(const CoreSession&) = delete;
  CoreSession& operator=(const CoreSession&) = delete;

  bool Start(std::string& error);
  // Ends the core and switches the sensor off.
  void End();

 private:
  ServerLink& m_link;
  Progress m_progress;
  bool m_started = false;
};
