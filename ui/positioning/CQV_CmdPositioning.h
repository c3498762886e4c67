// CQV_CmdPositioning ("Positioning"): the command of the positioning window.
// It opens the window, receives the scanner's laser lines while a
// positioning scan records, pairs each with the carrier's pose, shows it in
// the window's view and, when the window closes, reports the index table to
// the host with client message 10.
//
// One instance serves the process; its positioning state (running flag,
// status, scan object, the last drawn pose ...) is shared with its window.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "CQVAcquisitionEngine.h"
#include "CQV_CmdDlg.h"
#include "CQV_DialogPositioning.h"
#include "CQV_Matrix.h"

class CQV_HOVFile;
class CQV_PositioningHost;

class CQV_CmdPositioning : public CQV_CmdDlg, public CQVAcquisitionWindow {
 public:
  // Positioning results of message 10's status byte.
  enum Status : std::uint8_t {
    kStatusPositioned = 0,
    kStatusNotSaved = 1,
    kStatusBadDiameterText = 2,
    kStatusIdentificationFailed = 3,
    kStatusDiameterDeviation = 4,
  };
  // A line is drawn when its pose moved further than this from the last drawn one.
  static constexpr double kDrawDistance = 0.2;
  // The window's buttons posted on the host's behalf.
  static constexpr int kScanButton = 1044;
  static constexpr int kPauseButton = 1050;
  static constexpr int kStopButton = 1035;

  explicit CQV_CmdPositioning(CQV_PositioningHost* host);
  // Destroys an open window (which ends the command).
  ~CQV_CmdPositioning() override;

  // Run: 1 when the window exists, 0 when the core is not initialised.
  int Execute(std::span<const CQV_CmdArgument> arguments) override;
  // Message 10 (when a window exists), then the scan object goes.
  void End() override;
  // Destroys the window when one is open (its closing ends the command).
  void CloseWindow();

  // The host's begin-acquisition, end-acquisition and stop-scan calls.
  void Play();
  void Pause();
  void Stop();
  // The driver's error callback while the sensor is started here.
  static void PauseOnSensorError(std::int32_t code);

  // The window went without its Close (the host destroyed it): once the
  // event loop runs again (not inside the window's destruction), or before
  // the next window opens, the acquisition and the digitization it left end
  // and the host gets the index table.
  void OnWindowGone(bool acquiring);

  // Window -> command.
  bool BeginDigitization();
  bool EndDigitization();
  bool EndAcquisition();
  void SetScanIndex(std::uint8_t index);
  bool StartAcquisition();
  // Asked by the host after message 12.
  bool StartSensorAcquisition();
  // A new index (the name cut to 20 bytes) appended to the core's table;
  // false, with message 11, for a name an index has already.
  bool AddIndex(const std::wstring& name, double a, double b, double c);

  // The driver's line callback while a positioning scan streams.
  static void PositioningSensorCallback(std::int32_t wordCount, const std::uint16_t* words, const double* counters);
  // A pose joined the queue while the window is open: the oldest paired line
  // is drawn, unless its pose is exactly the identity (both dropped).
  void OnMachinePosition() override;
  bool IsAcquisitionWindowOpen() const override { return IsWindowOpen(); }

  // The window exists and is visible, or runs in automatic mode.
  bool IsWindowOpen() const;
  CQV_DialogPositioning* GetPositioningWindow() const { return m_pWindow.data(); }
  CQV_PositioningHost* GetHost() const { return m_pHost; }
  // The parent of the next window: a widget of this process, or anything
  // else (the host's window then).
  void SetParentWindow(void* window) { m_pParentWindow = window; }

  // The positioning state shared with the window.
  void SetRunning(bool running) { m_bRunning = running ? 1 : 0; }
  void SetFirstLine() { m_bFirstLine = 1; }
  std::uint8_t GetStatus() const { return m_nStatus; }
  void SetStatus(std::uint8_t status) { m_nStatus = status; }
  std::uint8_t GetScanIndex() const { return m_nScanIndex; }

  // Set by the host's open call before Run, the deviation by the compute.
  double m_dSphereDiameter = 0.0;         // 0: the stored SphereDiameter
  std::uint8_t m_bAllowAddDelIndex = 0;
  std::uint8_t m_bDisplayOnOffButtons = 0;
  std::uint8_t m_bVisible = 1;
  std::uint8_t m_bExtendedIndex = 0;      // message 10 with 208-byte records
  std::uint8_t m_bAuto = 0;               // Stop computes, saves and closes
  double m_dDiameterDeviation = 1000.0;   // measured minus nominal diameter

 private:
  // Draws a line of words with its pose when the scan runs (see the .cpp).
  void DrawPositioningLine(std::span<const std::uint16_t> words, const CQV_Matrix& pose);
  // The body of the line callback.
  void OnLaserLine(std::span<const std::uint16_t> words, const double* counters);
  // Message 10 with the index table, the status and the deviation.
  void SendPositioningResult() const;
  // Ends what a window that went without its Close left (OnWindowGone).
  void EndGoneWindow();
  // Posts a button's click to the window.
  void PostToWindow(int button, const char* trace) const;

  // The command of the process, for the driver's callbacks (the latest made).
  static CQV_CmdPositioning* s_pInstance;

  CQV_PositioningHost* m_pHost;
  void* m_pParentWindow = nullptr;
  QPointer<CQV_DialogPositioning> m_pWindow;    // deletes itself with its window
  std::unique_ptr<CQV_HOVFile> m_pScanFile;     // "PositFr", from Run to End
  std::uint8_t m_nStatus = kStatusNotSaved;
  std::uint8_t m_bFirstLine = 0;
  CQV_Matrix m_LastDrawnPose;
  std::uint8_t m_bBusy = 0;
  std::uint8_t m_nScanIndex = 0;
  std::uint8_t m_bAcquisitionEnded = 0;
  bool m_bDigitizing = false;  // the driver's digitization runs
  // A window went without its Close, recording or not.
  std::optional<bool> m_goneWindowAcquiring;
};
