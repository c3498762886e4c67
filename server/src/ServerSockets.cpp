/*
 * Forwards each socket notification to the application and ignores its error code.
 */
#include "ServerSockets.h"

#include "CXeltoServerApp.h"

void CAsynlstn::OnAccept(int) { m_app.OnAccept(); }

void CAsynSvSk::OnReceive(int) { m_app.ReceiveFromClient(); }

void CAsynSvSk::OnClose(int) { m_app.OnClientDisconnected(); }
