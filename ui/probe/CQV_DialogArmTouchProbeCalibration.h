// CQV_DialogArmTouchProbeCalibration: the touch-probe calibration window
// (template 903). The user, or the host through the core's probe API, picks a
// probe, starts a collection "By Sphere" or "By Hole", the arm's poses arrive
// as points, and Stop computes the probe's tip offset and its spread, which
// Save stores into the probe.
#pragma once

#include <cstdint>
#include <optional>

#include "CQV_GenericTouchProbeDialog.h"

class CQV_CmdArmTouchProbe;
class CQV_TouchProbe;
class CQV_TouchProbes;

class CQV_DialogArmTouchProbeCalibration : public CQV_GenericTouchProbeDialog {
 public:
  static constexpr unsigned kTemplateId = 903;
  enum ControlId : int {
    IDC_CLOSE = 1,
    IDC_SPHERE_START = 907,
    IDC_SPHERE_DIAMETER = 913,
    IDC_SPHERE_STOP = 914,
    IDC_PROBE = 915,
    IDC_SAVE = 1010,
    IDC_HELP = 1030,
    IDC_PROBE_DIAMETER = 1074,
    IDC_SIGMA = 1075,
    IDC_HOLE_STOP = 1080,
    IDC_HOLE_START = 1081,
    IDC_TIP_X = 15051,
    IDC_TIP_Y = 15052,
    IDC_TIP_Z = 15053,
  };
  // The error code of a computation that failed (too few or unusable points).
  static constexpr std::int32_t kCalibrationFailed = 60;

  // The probes may be null (no probe to calibrate).
  CQV_DialogArmTouchProbeCalibration(QWidget* parent, CQV_CmdArmTouchProbe* command, CQV_TouchProbes* probes);

  // The probe named in the list becomes the current probe; its values are
  // shown.
  void SelectProbe();
  // Start a collection; true when it runs (a current probe, and for the
  // sphere a valid diameter). Each start begins a new collection: the
  // points of the previous one and the error code are cleared.
  bool StartBySphere();
  bool StartByHole();
  // Stop the collection and compute; the result is shown and Save enabled,
  // or the error code is set (message box when the window is visible).
  void StopBySphere();
  void StopByHole();
  // Stores the shown result into the current probe.
  void Save();
  // The modal help window (the Help button, F1).
  void ShowHelp();
  // Close: asks first when a result is not saved and the window is visible
  // (No keeps the window). Sends message 64 with the number of probes when a
  // result was saved, else 0, and ends the command, which destroys this
  // window: nothing may touch it afterwards.
  void OnOK() override;
  // Escape or the window's close box: message 64 as for Close (the number
  // of probes when a result was saved, else 0), then as OnOK, asking
  // nothing.
  void OnCancel() override;

  std::int32_t GetErrorCode() const { return m_nError; }
  CQV_TouchProbe* GetCurrentProbe() const { return m_pCurrentProbe; }
  bool IsResultSaved() const { return m_bResultSaved != 0; }
  bool IsWindowVisible() const;

 protected:
  // Both Stop buttons and Save disabled, the stored sphere diameter, the
  // probe names with the current probe selected.
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;
  // F1 and ID_HELP: ShowHelp.
  void OnHelp() override;

 private:
  // The first step of both Starts: empty log, no point, no error.
  void BeginNewCollection();
  // The first step of both Stops: buttons back to idle, the stop message,
  // the end of the collection mode; false when the host destroyed the
  // window meanwhile.
  bool EndCollection(std::uint32_t stopMessage);
  // The buttons of a collection whose Stop button is stopButton.
  void EnterCollection(int stopButton);
  // The sphere diameter typed (mm). A text that is no diameter puts the
  // warning and "%s is not a valid number" into the log, focuses the edit and
  // answers nothing.
  std::optional<double> ReadDiameter();
  // Message box 63 when the window is visible; error 60.
  void FailCalibration();
  void ShowResult(double x, double y, double z, double sigma);
  // The closing trace and message 64 with the number of probes when a
  // result was saved, else 0, once; false when the host destroyed the
  // window meanwhile, or when the closing was reported already.
  bool ReportClosing();

  CQV_CmdArmTouchProbe* m_pCommand;
  CQV_TouchProbes* m_pProbes;
  CQV_TouchProbe* m_pCurrentProbe = nullptr;
  double m_dSphereDiameter = 0.0;  // of the By Sphere collection running or last run
  std::uint8_t m_bResultSaved = 0;
  std::uint8_t m_bClosing = 0;      // the closing was reported: it runs once
  std::int32_t m_nError = 0;
};
