#include "KeyWait.h"

#include <cerrno>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace platform {

bool WaitForKeyOnTerminal(const char* prompt) {
  if (!::isatty(STDIN_FILENO)) return false;
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  // One key, without waiting for the end of a line and without echo.
  termios saved{};
  const bool haveModes = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (haveModes) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key = 0;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (haveModes) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  std::fputs("\n", stdout);
  return true;
}

}  // namespace platform
