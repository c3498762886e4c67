// The server's sockets: the listener (CAsynlstn) and the connected client's
// socket (CAsynSvSk). Both hand their notifications to the application.
#pragma once

#include "AsyncSocket.h"

class CXeltoServerApp;

class CAsynlstn : public platform::AsyncSocket {
 public:
  explicit CAsynlstn(CXeltoServerApp& app) : m_app(app) {}

 protected:
  void OnAccept(int error) override;

 private:
  CXeltoServerApp& m_app;
};

class CAsynSvSk : public platform::AsyncSocket {
 public:
  explicit CAsynSvSk(CXeltoServerApp& app) : m_app(app) {}

 protected:
  void OnReceive(int error) override;
  void OnClose(int error) override;

 private:
  CXeltoServerApp& m_app;
};
