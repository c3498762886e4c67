#include "HandleTermination.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace QVTDV {
namespace {

constexpr std::array<int, 5> kSignals = {SIGABRT, SIGFPE, SIGILL, SIGSEGV, SIGTERM};
// C_CLOSE_SOCKET: the command mark and the code.
constexpr unsigned char kCloseSocketFrame[2] = {0xFD, 140};
constexpr long kClosePauseNs = 500L * 1000L * 1000L;
constexpr char kTraceLine[] = "QVTDV::HandleTermination\n";

struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};

// The recorded socket and its peer; the peer is written before the socket is
// published, and the socket is withdrawn before the peer changes.
std::atomic<int> g_socket{-1};
sockaddr_storage g_peer{};
socklen_t g_peerLength = 0;

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the socket without a lock");

bool LeadsToRecordedPeer(int socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  return length == g_peerLength && std::memcmp(&peer, &g_peer, length) == 0;
}

void PauseBeforeClose() {
  timespec pause{0, kClosePauseNs};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Taking the socket out of the record makes sure only one signal closes it.
// The connection is shut down rather than the descriptor closed: the unit
// sees the same end, and when an earlier handler lets the process go on, the
// descriptor still belongs to the link that owns it (a close here would let
// the link close a number the process may have given to another file).
void CloseUnitSocket() {
  const int socket = g_socket.exchange(-1);
  if (socket < 0 || !LeadsToRecordedPeer(socket)) return;
  [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, kTraceLine, sizeof kTraceLine - 1);
  written = send(socket, kCloseSocketFrame, sizeof kCloseSocketFrame, MSG_NOSIGNAL | MSG_DONTWAIT);
  PauseBeforeClose();
  shutdown(socket, SHUT_RDWR);
}

void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[signal];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    // The default action once this handler returns: the signal is blocked
    // while the handler runs, so it is delivered again on return.
    sigaction(signal, &previous, nullptr);
    raise(signal);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
}

bool PreviousIgnores(int signal) {
  const struct sigaction& previous = g_previous[signal];
  return !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN;
}

}  // namespace

void HandleTermination(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (!PreviousIgnores(signal)) CloseUnitSocket();
  PassOn(signal, info, context);
  errno = savedErrno;
}

void InstallTerminationHandler() {
  struct sigaction action {};
  action.sa_sigaction = &HandleTermination;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) {
    if (g_installed[signal]) continue;
    if (sigaction(signal, &action, &g_previous[signal]) == 0) g_installed[signal] = true;
  }
}

void RemoveTerminationHandler() {
  for (int signal : kSignals) {
    if (!g_installed[signal]) continue;
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
        current.sa_sigaction == &HandleTermination) {
      sigaction(signal, &g_previous[signal], nullptr);
    }
    g_installed[signal] = false;
  }
}

void SetUnitSocket(int socket) {
  g_socket.store(-1);
  if (socket < 0) return;
  g_peerLength = sizeof g_peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&g_peer), &g_peerLength) != 0) return;
  g_socket.store(socket);
}

int UnitSocket() { return g_socket.load(); }

}  // namespace QVTDV
