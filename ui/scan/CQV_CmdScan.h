// CQV_CmdScan ("ScanCmd"): the command of the scanning window. It opens the
// window, starts and stops the scanner's digitization and acquisition for it,
// takes each laser line from the driver with the carrier's pose, shows the
// lines whose pose moved more than the pitch in the window's view, and tells
// the host when a scan starts (12, 33), when the acquisition ends (13) and
// when the digitization ends (14). The host reads the lines of the finished
// scan back from the window's view. Everything runs on the host's GUI thread.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "CQVAcquisitionEngine.h"
#include "CQV_CmdDlg.h"
#include "CQV_Matrix.h"

class CQV_ArmPlugin;
class CQV_DialogScanning;
class CQV_GenericSensor;
class CQV_HOVFile;
struct ScannerDriverFunctions;
class CQVToolkitIndexTable;

// What the command uses of the core around it. Each part may be missing: no
// driver fails the scan's start, a missing function does nothing.
struct ScanEnvironment {
  const CQV_GenericSensor* sensor = nullptr;      // the bound scanner driver
  const CQV_ArmPlugin* arm = nullptr;             // the arm plug-in, when one is bound
  const CQVToolkitIndexTable* indexes = nullptr;  // the index table the window scans
  void* parentWindow = nullptr;                   // the host's window (a widget of this process or not)
  // The scanner's preparation step, with or without the presence check.
  std::function<bool(bool checkPresence)> prepareSensor;
  // Asks the user for the counters' presets (counter machines).
  std::function<void()> askCounterPresets;
  // Locks and unlocks the driver's video-settings window while it is shown.
  std::function<void()> lockVideo;
  std::function<void()> unlockVideo;
};

// Holds the driver's video-settings window locked from its construction to
// its end, through its own copy of the environment's unlock: the window or
// the command that took it may be gone by then.
class ScanVideoLock {
 public:
  explicit ScanVideoLock(const ScanEnvironment& environment) : m_unlock(environment.unlockVideo) {
    if (environment.lockVideo) environment.lockVideo();
  }
  ~ScanVideoLock() {
    if (m_unlock) m_unlock();
  }
  ScanVideoLock(const ScanVideoLock&) = delete;
  ScanVideoLock& operator=(const ScanVideoLock&) = delete;

 private:
  std::function<void()> m_unlock;
};

class CQV_CmdScan : public CQV_CmdDlg, public CQVAcquisitionWindow {
 public:
  // Menu commands posted to the window by Play and Pause.
  static constexpr int kRecordCommand = 1044;
  static constexpr int kPauseCommand = 1050;

  CQV_CmdScan();
  // Destroys the window and forgets the command as the process's scan.
  ~CQV_CmdScan() override;

  void SetEnvironment(ScanEnvironment environment) { m_env = std::move(environment); }
  const ScanEnvironment& GetEnvironment() const { return m_env; }

  // Opens the scanning window (a window left from an earlier run is
  // destroyed first); 1 when the scan object was made, 0 otherwise and at
  // once while the machine type is unset (-1).
  int Execute(std::span<const CQV_CmdArgument> arguments) override;
  // Forgets the window handle and deletes the scan object.
  void End() override;

  // The host's play and pause: Record or Pause posted to the window.
  void Play();
  void Pause();
  // The driver's error callback while the window scans: Pause posted.
  static void PauseOnSensorError(std::int32_t code);

  bool BeginDigitization();
  bool EndDigitization();
  // The window went (whoever destroyed it): a scan it did not stop ends
  // once the event loop runs again, not inside the window's destruction.
  void OnWindowGone();
  // Ends the driver's acquisition once per scan (message 13).
  bool EndAcquisition();
  void SetScanParameters(std::int32_t frequencyIndex, std::int32_t decimation, double pitch, std::int32_t scanIndex);
  // Starts a scan (messages 12 and 33); false when the driver refuses.
  bool StartAcquisition();

  // The driver's line callback while a scan streams.
  static void ScanSensorCallback(std::int32_t wordCount, const std::uint16_t* words, const double* counters);
  // The body of the callback: pacing, rate, queueing, drawing.
  void OnSensorLine(std::span<const std::uint16_t> words, const double* counters);
  // Draws a line with its pose when it moved more than the pitch since the
  // line drawn last (the first line of a scan always).
  void DrawScanLine(std::span<const std::uint16_t> words, const CQV_Matrix& pose);

  // The window is shown: it takes the host's poses.
  bool IsAcquisitionWindowOpen() const override { return IsDialogVisible(); }
  // A pose the host pushed outside the line's callback: the oldest paired
  // line is drawn while the window records.
  void OnMachinePosition() override;

  // The window, while it exists.
  CQV_DialogScanning* GetScanningWindow() const;
  // Clock time (ms) at which the line rate limit last let a line through;
  // 0 before the first.
  std::uint64_t GetPacingMark() const { return m_nPacingMark; }
  // The process's scan command (the one created last), or null.
  static CQV_CmdScan* Current();

  std::uint8_t m_bVisible = 1;  // the next window is shown

 private:
  // The window exists and records.
  bool IsRecording() const;
  // Pops a line with its pose and draws the pair; true when one was drawn.
  bool DrawQueuedPair();
  // Holds the line back until the rate limit's interval since the last one.
  void PaceLine();
  void ShowLineRate();
  // Counter machines: asks for presets when the counters were not preset.
  void AskPresetsWhenNeeded();
  // Destroys the window left from an earlier run and opens a new one.
  void OpenWindow();
  // Ends the acquisition and the digitization number `digitization` when it
  // still runs (its window went without Stop).
  void EndScanOfGoneWindow(std::uint32_t digitization);
  const ScannerDriverFunctions* Driver() const;

  ScanEnvironment m_env;
  QPointer<CQV_DialogScanning> m_pWindow;
  std::unique_ptr<CQV_HOVFile> m_pScan;  // "PositFr"
  bool m_bFirstLine = true;
  CQV_Matrix m_LastDrawnPose;
  double m_dPitch = 0.2;
  std::int32_t m_nDecimation = 1;
  std::int32_t m_nScanIndex = 0;
  std::int32_t m_nFrequencyIndex = 0;  // 0 to 7; the driver gets it plus 1
  bool m_bAcquisitionEnded = false;
  bool m_bDigitizing = false;            // the driver's digitization runs
  std::uint32_t m_nDigitization = 0;     // counts the digitizations begun
  bool m_bBusy = false;
  std::uint32_t m_nRateLimit = 0;      // MaxFreqOneShoot
  std::uint64_t m_nPacingMark = 0;     // clock ms of the last paced line, 0 none yet
  std::uint64_t m_nRateStart = 0;
  std::uint32_t m_nRateCount = 0;
};
