// CQV_CmdDriver: the driver's command "ScannerDriver" for machines whose axes
// a machine-driver program on the control unit moves. It installs that
// program and its parameter files from the machine's driver folder onto the
// unit (restarting the unit so that it runs them), hands the unit the
// machine's axis parameters, sets the axis speeds and presets the axis
// positions, showing its progress in the machine-initialisation window; then
// it sets the motor mode and speeds, moves the axes, reads their positions
// and references them for the CN_ functions.
//
// The command uses the driver's unit connection once an installation has
// taken it (every reconnection of the installation replaces it); before that
// it has none. Everything runs on the host's user-interface thread.
#pragma once

#include "CQV_Cmd.h"
#include "CQV_DialogInitMachine.h"
#include "CounterMachineRecord.h"
#include "ScannerDriver.h"

#include <QPointer>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

class CQVTDVApp;
class CQV_Ecu;

class CQV_CmdDriver : public CQV_Cmd {
 public:
  static constexpr const wchar_t* kName = L"ScannerDriver";
  // Steps of the machine-initialisation window.
  static constexpr int kInstallationSteps = 14;
  // Pauses of the installation, clock milliseconds.
  static constexpr std::uint32_t kRestartWaitMs = 5000;
  static constexpr std::uint32_t kAfterUploadMs = 1000;

  explicit CQV_CmdDriver(CQVTDVApp& app);

  // Installs the machine driver on the unit and sets it up (see the source).
  // False when the driver has no unit connection, the folder lacks the
  // program or its parameter files, the user cancels a reconnection or
  // closes the window, or the unit does not run a supported driver after it.
  bool InstallDriver(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset);
  // InstallDriver, then the record to the unit again; true when the
  // parameters went out on a connected link.
  bool Initialise(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset);
  // Without a connection these answer true; else whether it was up.
  bool SetMode(std::int32_t motorMode);
  bool SetSpeed(std::int32_t axis, double speed);
  // A move flag of 0 answers true without sending anything.
  bool Move(const double* targets, std::int32_t moveFlag);
  // The unit's eight current axis positions in a process-wide array; null
  // without a connection.
  const double* GetCurrentPosition();
  // False without a connection.
  bool Reference();

  // The window while an installation runs.
  CQV_DialogInitMachine* GetInitWindow() const { return m_pDialog.data(); }

 private:
  CQV_Ecu* Connection() const;
  // Steps of the installation.
  bool UploadDriver(const CounterMachineRecord& record);
  bool SetUpDriver(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset, bool installedNow);
  void SetSpeeds(const CounterMachineRecord& record);
  bool PresetPositions(QV_PRESET_FUNCTION preset, bool installedNow);
  bool UploadProgram(const std::filesystem::path& program);
  bool UploadStartFile(const std::string& programName, bool installForm);
  // Closes the connection and opens a new one, until connected or the user
  // cancels message 720 (the window then closes and so does the video
  // window).
  bool Reconnect();
  void Progress();
  void CloseWindow();
  // The driver was uninstalled since the installation began (the core ended,
  // and may have begun again): the installation stops and tells nobody.
  bool CutShort() const;
  // Closes the window, shows the message (when not 0 and the installation
  // was not cut short), restarts the video stream; answers false.
  bool Fail(unsigned messageId, const std::wstring& argument1 = {}, const std::wstring& argument2 = {});

  CQVTDVApp& m_app;
  QPointer<CQV_DialogInitMachine> m_pDialog;  // deletes itself once closed
  bool m_bConnectionTaken = false;
  std::uint32_t m_nInstallation = 0;  // the driver's installation the installation began under
  int m_nProgress = 0;
  std::filesystem::path m_driverFolder;
  std::wstring m_driverPath;  // as the record names it
};
