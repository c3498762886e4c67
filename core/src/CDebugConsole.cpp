#include "CDebugConsole.h"

#include "Process.h"
#include "Text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kDefaultWidth = 80;
constexpr std::uint16_t kDefaultWindowHeight = 50;
constexpr std::uint16_t kDefaultAttributes = 0x07;  // light grey on black
// How long the terminal program may take to show its window.
constexpr int kTerminalStartMs = 10000;
constexpr std::uint32_t kTerminalEndMs = 2000;
constexpr const char* kTerminalProgram = "xterm";

// The program of that name in a folder of PATH, or empty.
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string folders = path;
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string candidate = folders.substr(start, end - start);
    if (!candidate.empty()) {
      candidate += "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// The terminal's colour number of a console colour (bit 0 blue, 1 green, 2 red).
int AnsiColour(unsigned consoleColour) {
  return ((consoleColour & 1) ? 4 : 0) | ((consoleColour & 2) ? 2 : 0) | ((consoleColour & 4) ? 1 : 0);
}

// Select Graphic Rendition for console attributes (low nibble foreground,
// high nibble background, bit 3 of each the bright variant).
std::string AttributeSequence(std::uint16_t attributes) {
  const unsigned foreground = attributes & 0x0F;
  const unsigned background = (attributes >> 4) & 0x0F;
  const int fg = ((foreground & 8) ? 90 : 30) + AnsiColour(foreground);
  const int bg = ((background & 8) ? 100 : 40) + AnsiColour(background);
  return "\033[" + platform::FormatInt(fg) + ";" + platform::FormatInt(bg) + "m";
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Reads the first line the terminal writes (an xterm in slave mode announces
// its window id) within the time limit.
bool AwaitTerminalLine(int fd, int timeoutMs) {
  char c = 0;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
  }
}

}  // namespace

CDebugConsole& CDebugConsole::Instance() {
  static CDebugConsole console;
  return console;
}

CDebugConsole::~CDebugConsole() { Close(); }

bool CDebugConsole::ProcessHasTerminal() {
  if (::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO)) return true;
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return false;
  ::close(tty);
  return true;
}

bool CDebugConsole::Fail(int error) {
  m_bOpen = false;
  m_nLastError = static_cast<std::uint32_t>(error);
  return false;
}

bool CDebugConsole::Open() {
  // A console that is open stays open and attached, so that Close can still
  // give the streams back and end its terminal.
  if (m_bOpen) {
    m_nLastError = EEXIST;
    return false;
  }
  if (ProcessHasTerminal()) return Fail(EEXIST);
  if (!HasDisplay()) return Fail(ENXIO);
  std::string program = FindOnPath(kTerminalProgram);
  if (program.empty()) return Fail(ENOENT);
  if (!StartTerminal(program)) return false;

  m_bOpen = true;
  m_nBufferHeight = kScrollBackLines;
  m_nBufferWidth = Get(kBufferWidth);
  m_nWindowHeight = kDefaultWindowHeight;
  m_nAttributes = kDefaultAttributes;
  m_nLastError = 0;
  Apply(kBufferHeight);
  return true;
}

// Opens a pseudo-terminal and shows it in an xterm started in slave mode on
// its master side, at the top-left corner of the screen with a long
// scroll-back. The terminal's first line (its window id) proves it started.
bool CDebugConsole::StartTerminal(const std::string& program) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return Fail(errno);
  const char* slaveName = (::grantpt(master) == 0 && ::unlockpt(master) == 0) ? ::ptsname(master) : nullptr;
  int slave = slaveName ? ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave < 0) {
    int error = errno;
    ::close(master);
    return Fail(error);
  }
  winsize size{kDefaultWindowHeight, kDefaultWidth, 0, 0};
  ::ioctl(slave, TIOCSWINSZ, &size);
  termios modes{};
  ::tcgetattr(slave, &modes);
  termios quiet = modes;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(slave, TCSANOW, &quiet);

  const std::string geometry = platform::FormatInt(kDefaultWidth) + "x" + platform::FormatInt(kDefaultWindowHeight) +
                               "+0+0";
  platform::ProcessStart started = platform::StartProcess(
      program, {"-T", "XeltoCore console", "-geometry", geometry, "-sl", platform::FormatInt(kScrollBackLines),
                "-S" + std::string(slaveName) + "/" + platform::FormatInt(master)});
  ::close(master);  // the terminal holds it now
  if (!started.Started()) {
    ::close(slave);
    return Fail(ENOEXEC);
  }
  m_terminalPid = started.pid;
  if (!AwaitTerminalLine(slave, kTerminalStartMs)) {
    ::kill(m_terminalPid, SIGTERM);
    platform::WaitForProcess(m_terminalPid, kTerminalEndMs);
    m_terminalPid = -1;
    ::close(slave);
    return Fail(ETIMEDOUT);
  }
  ::tcsetattr(slave, TCSANOW, &modes);
  m_terminalFd = slave;
  return true;
}

bool CDebugConsole::Close() {
  if (!m_bOpen) return true;
  DetachStandardStreams();
  if (m_terminalPid > 0) {
    if (::kill(m_terminalPid, SIGTERM) != 0 && errno != ESRCH) {
      m_nLastError = static_cast<std::uint32_t>(errno);
      return false;
    }
    platform::WaitForProcess(m_terminalPid, kTerminalEndMs);
    m_terminalPid = -1;
  }
  if (m_terminalFd >= 0) ::close(m_terminalFd);
  m_terminalFd = -1;
  m_bOpen = false;
  return true;
}

std::uint16_t CDebugConsole::Get(unsigned what) const {
  if (!m_bOpen) return 0;
  switch (what) {
    case kBufferHeight:
      return m_nBufferHeight;
    case kBufferWidth: {
      winsize size{};
      if (::ioctl(m_terminalFd, TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
      return kDefaultWidth;
    }
    case kAttributes:
      return m_nAttributes;
    case kWindowHeight:
      return m_nWindowHeight;
    default:
      return 0;
  }
}

bool CDebugConsole::Apply(unsigned flags) {
  if (!m_bOpen) return false;
  winsize size{};
  ::ioctl(m_terminalFd, TIOCGWINSZ, &size);
  if (flags & (kBufferHeight | kBufferWidth)) {
    if (m_nBufferWidth != 0) size.ws_col = m_nBufferWidth;
    ::ioctl(m_terminalFd, TIOCSWINSZ, &size);
  }
  if ((flags & kAttributes) && m_nAttributes != 0) WriteAll(m_terminalFd, AttributeSequence(m_nAttributes));
  if (flags & kWindowHeight) {
    if (m_nWindowHeight != 0) size.ws_row = m_nWindowHeight;
    ::ioctl(m_terminalFd, TIOCSWINSZ, &size);
    // Move the window to the top-left corner and give it that many rows and columns.
    WriteAll(m_terminalFd, "\033[3;0;0t\033[8;" + platform::FormatInt(size.ws_row) + ";" +
                               platform::FormatInt(size.ws_col) + "t");
  }
  return true;
}

void CDebugConsole::Redirect() {
  if (!m_bOpen && !Open()) return;
  Apply(kAll);
  AttachStandardStreams(m_terminalFd);
}

bool CDebugConsole::AttachStandardStreams(int terminalFd) {
  if (!::isatty(terminalFd)) return false;
  std::fflush(stdout);
  std::fflush(stderr);
  for (int stream = 0; stream < 3; ++stream) {
    if (m_savedStreams[stream] < 0) m_savedStreams[stream] = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    ::dup2(terminalFd, stream);
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::ios::sync_with_stdio(true);
  m_bRedirected = true;
  return true;
}

void CDebugConsole::DetachStandardStreams() {
  if (!m_bRedirected) return;
  std::fflush(stdout);
  std::fflush(stderr);
  for (int stream = 0; stream < 3; ++stream) {
    if (m_savedStreams[stream] < 0) continue;
    ::dup2(m_savedStreams[stream], stream);
    ::close(m_savedStreams[stream]);
    m_savedStreams[stream] = -1;
  }
  m_bRedirected = false;
}
