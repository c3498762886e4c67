// CDebugConsole: a terminal window for the traces of a host that has none.
//
// A windowed host usually has no terminal, so its traces on standard output
// go nowhere. When the Console setting is on at library start, Open gives the
// process a terminal window of its own: a pseudo-terminal shown by an xterm
// (started without a shell, in slave mode on the pseudo-terminal, at the
// top-left corner of the screen, with a scroll-back of 9999 lines), and
// Redirect attaches standard input, output and error to it. Close ends the
// window and gives the streams back.
//
// Open fails, and the traces stay where they were, when the process already
// has a terminal (EEXIST), when there is no display (ENXIO), when no terminal
// program is found (ENOENT), or when the terminal does not start (ETIMEDOUT
// or the error of the pseudo-terminal); GetLastError then holds that code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class CDebugConsole {
 public:
  // What Get reports and Apply sets.
  static constexpr unsigned kBufferHeight = 1;
  static constexpr unsigned kBufferWidth = 2;
  static constexpr unsigned kAttributes = 4;
  static constexpr unsigned kWindowHeight = 8;
  static constexpr unsigned kAll = 15;

  static constexpr std::uint16_t kScrollBackLines = 9999;

  // The one instance of the process.
  static CDebugConsole& Instance();

  CDebugConsole() = default;
  ~CDebugConsole();
  CDebugConsole(const CDebugConsole&) = delete;
  CDebugConsole& operator=(const CDebugConsole&) = delete;

  bool Open();
  bool Close();
  // Applies the stored sizes (flags 1 or 2), attributes (4) and window
  // rectangle (8); false when not open.
  bool Apply(unsigned flags);
  // 1 buffer height, 2 buffer width, 4 attributes, 8 window height; 0 for
  // anything else or when not open.
  std::uint16_t Get(unsigned what) const;
  // Opens when needed, applies everything and attaches the standard streams.
  void Redirect();

  bool IsOpen() const { return m_bOpen; }
  bool IsRedirected() const { return m_bRedirected; }
  std::uint32_t GetLastError() const { return m_nLastError; }

  // Attaches standard input, output and error to a terminal device, unbuffered
  // (the originals are kept for Close). False when the device is no terminal.
  bool AttachStandardStreams(int terminalFd);
  // Gives the original streams back.
  void DetachStandardStreams();

  // True when the process already has a terminal (a standard stream that is
  // one, or a controlling terminal).
  static bool ProcessHasTerminal();

 private:
  bool Fail(int error);
  bool StartTerminal(const std::string& program);

  bool m_bRedirected = false;
  std::uint16_t m_nBufferWidth = 0;
  std::uint16_t m_nBufferHeight = 0;
  std::uint16_t m_nAttributes = 0;
  std::uint16_t m_nWindowHeight = 0;
  std::uint32_t m_nLastError = 0;
  bool m_bOpen = false;

  int m_terminalFd = -1;        // the pseudo-terminal's slave side
  pid_t m_terminalPid = -1;     // the terminal program
  int m_savedStreams[3] = {-1, -1, -1};
};
