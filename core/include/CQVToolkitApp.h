// CQVToolkitApp: the one application object of the core library. It is
// created when the library loads, starts the library (settings record, debug
// console) and ends it at unload; every export works on it.
#pragma once

#include "CQV_CmdManager.h"
#include "CQV_CmdSetup.h"
#include "CQV_Point.h"
#include "XeltoCore.h"

#include <cstdint>

class CQVToolkitApp {
 public:
  CQVToolkitApp();
  ~CQVToolkitApp();
  CQVToolkitApp(const CQVToolkitApp&) = delete;
  CQVToolkitApp& operator=(const CQVToolkitApp&) = delete;

  // Library start: loads the settings record, opens the debug console when
  // the Console setting asks for it, resets the state. True on success.
  bool InitInstance();
  // Library unload: waits for a key when the host left the core initialised
  // and standard input is a terminal, then ends what the library started.
  int ExitInstance();

  // The host's message filter: true when the message was consumed.
  bool PreTranslateMessage(const QV_MSG* message);

  // Fields in declaration order.
  std::uint8_t m_nProbeCalibrationMode = 0;   // 0 none, 1 or 2 while a probe calibration runs
  std::int32_t m_nFrequencyPosition = 0;      // position of the last accepted frequency
  QV_HWND m_hHighLevelWnd = nullptr;          // window of the high-level calls' windows
  QV_HWND m_hApplicationWnd = nullptr;        // the host's application window
  QV_HWND m_hHostWnd = nullptr;               // the window given to the initialisation
  CQV_CmdManager m_CmdManager;
  CQV_CmdSetup m_CmdSetup;                    // loads and saves the settings record
  std::uint8_t m_bInitialised = 0;            // between a successful initialisation and its end
  std::uint8_t m_bSensorInstalled = 0;
  std::uint8_t m_bVideoSettingLocked = 0;
  CQV_Point m_SphereCenter;                   // added to every converted point
  std::uint8_t m_bMachineInitialised = 0;
  std::uint8_t m_bAcquisitionInitialised = 0;
  std::uint8_t m_bHighLevelInitialised = 0;
};

// The application object.
CQVToolkitApp& TheApp();
