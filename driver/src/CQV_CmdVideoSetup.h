// CQV_CmdVideoSetup ("ScannerVideoSetup"): the command that owns the
// video-settings window (CQV_DialogVideoSetup). It opens the window (starting
// the sensor when needed), feeds it the laser lines the driver relays while
// it is visible, and passes on the sensor switch and the unit's new video
// values.
#pragma once

#include "CQV_CmdDlg.h"
#include "CQV_DialogVideoSetup.h"

#include <QPointer>

#include <cstdint>

class CQVTDVApp;

class CQV_CmdVideoSetup : public CQV_CmdDlg {
 public:
  explicit CQV_CmdVideoSetup(CQVTDVApp& app);
  ~CQV_CmdVideoSetup() override;

  // Forgets the window and ends the command.
  void End() override;
  int Execute(std::span<const CQV_CmdArgument> arguments) override;
  // Opens the window: string 6 (and 1) while the user switched the sensor
  // off; 0 when the sensor cannot start; else the window is made (shown when
  // the show-on-create flag is set) and the answer is 1.
  int Execute(int mode);
  // 1 when the close permission is set, otherwise sets it and answers 0.
  bool CanClose() override;
  // Lines (blocks 135 and 268) go to the visible window; true when used.
  bool OnAcquisition(void* data, int type) override;
  bool OnSensorEvent(int code, int value) override;

  QWidget* GetDialogHwnd() const;
  CQV_DialogVideoSetup* GetVideoDialog() const { return m_pVideoDialog.data(); }
  void EnableDialog(bool enable);
  void SettingsChanged(std::uint8_t lut, std::uint8_t laserPower, std::uint8_t integrationTime);

  void SetShowOnCreate(bool show) { m_bShowOnCreate = show ? 1 : 0; }
  void SetDialogShown(bool shown) { m_bDialogShown = shown ? 1 : 0; }
  bool IsDialogShown() const { return m_bDialogShown != 0; }
  void SetIntegrationTime(std::uint8_t index) { m_nIntegrationTime = index; }
  std::uint8_t GetIntegrationTime() const { return m_nIntegrationTime; }
  CQVTDVApp& App() const { return m_app; }
  // The command is being destroyed (with the driver's application object).
  bool IsEnding() const { return m_bEnding != 0; }

 private:
  CQVTDVApp& m_app;
  int m_nMode = 0;
  std::uint8_t m_bDialogShown = 0;
  QPointer<CQV_DialogVideoSetup> m_pVideoDialog;
  std::uint8_t m_bCanClose = 1;
  std::uint8_t m_nIntegrationTime = 254;  // none chosen yet
  std::uint8_t m_bShowOnCreate = 1;
  std::uint8_t m_bEnding = 0;
};
