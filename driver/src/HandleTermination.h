// The driver's termination handler: when the host process is ending on a
// signal (SIGABRT, SIGFPE, SIGILL, SIGSEGV, SIGTERM) while a unit connection
// is open, it closes that connection the orderly way (C_CLOSE_SOCKET, a
// 500 ms pause, close) so that the control unit switches the laser off, then
// hands the signal on to the handler that was installed before it.
//
// The handler does only async-signal-safe work: it sends two bytes on the
// recorded socket (after checking that the socket still leads to the peer
// recorded with it), sleeps, shuts the connection down (the descriptor stays
// the link's), writes its trace line with write(2), and chains. A previous
// handler that ignores the signal keeps the connection open, since the
// process goes on.
#pragma once

#include <csignal>

namespace QVTDV {

// Installs the handler for the five signals, keeping the handlers found.
void InstallTerminationHandler();
// Puts the kept handlers back where the driver's is still in place (before
// the library is unloaded).
void RemoveTerminationHandler();

// The socket of the open unit connection (with the peer it is connected to
// now), or -1 when none is open. Called on the loop thread.
void SetUnitSocket(int socket);
int UnitSocket();

void HandleTermination(int signal, siginfo_t* info, void* context);

}  // namespace QVTDV
