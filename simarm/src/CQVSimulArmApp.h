// CQVSimulArmApp: the simulated arm. It answers the arm interface with a
// synthetic pose that moves a little at each request, counts the triggers
// the core reports, reports three buttons never pressed, and keeps its two
// settings (trigger duration, delay between lines) in an ini file.
//
// Every operation works whether the arm is "connected" or not. The pose
// values run on from request to request for the life of the object.
#pragma once

#include <cstdint>
#include <string>

#include "CQV_ArmBase.h"

class CQVSimulArmApp : public CQV_ArmBase {
 public:
  // The settings live in the ini file of that path.
  explicit CQVSimulArmApp(std::string iniFilePath);
  ~CQVSimulArmApp() override;
  CQVSimulArmApp(const CQVSimulArmApp&) = delete;
  CQVSimulArmApp& operator=(const CQVSimulArmApp&) = delete;

  // Start and end of the plug-in (trace lines only).
  bool InitInstance();
  int ExitInstance();

  // The flag only.
  bool IsConnected() override;
  // Connects and loads the settings; 1.
  int BeginArm() override;
  int EndArm() override;
  // Clears the trigger count; modes 1 to 5 are kept (1), others answer -10
  // and keep the previous mode.
  int BeginAcquisition(int mode) override;
  int GetAcquisitionMode() override;
  int EndAcquisition() override;
  // As GetTriggeredPosition.
  int GetCurrentPosition(double pose[16], std::uint8_t* buttons) override;
  // After the line delay: X, Y, Z grow by 1, 2, 1 and the angles A, B, C by
  // 1, 2, 1 before they are taken as degrees and kept in radians; the pose is
  // Rz(A) Rx(B) Rz(C) with translation (X, Y, Z). The first pose is (1, 2, 1)
  // with angles of 1, 2 and 1 degrees. Three button bytes (may be null). 1;
  // 0 without a pose buffer.
  int GetTriggeredPosition(double pose[16], std::uint8_t* buttons) override;
  // -1: the simulated arm has no button state.
  int GetButtonState(std::uint8_t* buttons) override;
  // "EdgeType" int 1, "NbButtons" int 3, "TriggerDuration" unsigned 16-bit,
  // "NbTriggers" int, the five "...ModeSupported" names one byte 1. Exact
  // names; any other answers false and writes nothing.
  bool GetParameter(const char* name, void* value) override;
  // "AddTrigger" counts a trigger, "ClearTriggers" clears the count; always false.
  bool SetParameter(const char* name, const void* value) override;
  bool HasPropertiesWindow() override;
  // Loads the settings and shows the parameters window under the parent (a
  // QWidget*, may be null); OK stores both values (the trigger duration's low
  // 16 bits) and saves them: 1. Cancel changes nothing: 2.
  int PropertiesWindow(void* parentWindow) override;

  void LoadSettings();
  bool SaveSettings() const;
  int GetLineDelay() const { return m_nLineDelay; }

  // "QVSimu.ini" in the folder of the module that carries this code.
  static std::string GetIniFilePath();

 private:
  std::string m_strIniFilePath;
  int m_nAcquisitionMode = 0;
  bool m_bConnected = false;
  int m_nTriggerCount = 0;
  std::uint16_t m_nTriggerDuration = 120;  // µs
  int m_nLineDelay = 0;                    // ms before each pose
  // The simulated pose: translation and angles (radians once a pose was made).
  double m_X = 0.0, m_Y = 0.0, m_Z = 0.0, m_A = 0.0, m_B = 0.0, m_C = 0.0;
  // Three simulated buttons, never pressed.
  int m_buttonFlags[3] = {0, 0, 0};
};
