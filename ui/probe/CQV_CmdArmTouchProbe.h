// CQV_CmdArmTouchProbe ("ArmTouchProbe"): the command of the touch-probe
// calibration window. It opens the window, runs the collection modes with
// their beeper and takes the arm's poses as collected positions.
#pragma once

#include <QPointer>

#include <cstdint>
#include <span>

#include "CQV_CmdDlg.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_TouchProbeBeeper.h"

class CQV_ListPosition;
class CQV_TouchProbes;

// The positions of the current touch-probe collection, one list for the
// process: X, Y, Z in mm and the Z-X-Z angles A, B, C in radians.
CQV_ListPosition& TouchProbePositions();

class CQV_CmdArmTouchProbe : public CQV_CmdDlg {
 public:
  enum Mode : std::uint8_t { kModeNone = 0, kModeByHole = 5, kModeBySphere = 6 };

  CQV_CmdArmTouchProbe();
  // Closes the window and ends the beeper thread with the command.
  ~CQV_CmdArmTouchProbe() override;

  // Mode 0, then a new modeless window over the probes (a window still open
  // is closed first), child of the parent window, shown when the visible
  // field is set. 1 when the window exists.
  int Execute(std::span<const CQV_CmdArgument> arguments) override;
  // The collection ends (beeper thread ended, mode 0), the positions are
  // emptied and the window forgotten, then the base End.
  void End() override;
  // Destroys the window when one is open, and ends the command in any case.
  void CloseWindow();

  // Takes an arm pose (16 doubles, column-major) as the next position while
  // a mode runs, and logs it in the window; with sound, the add-point tone is
  // asked for. True when a position was added.
  bool AddPoint(const double pose[16], bool sound);
  // Removes the last position when the window can drop its last point; with
  // sound, the delete-point tone is asked for then. True when one was removed.
  bool DeleteLastPoint(bool sound);
  // Stores the mode and starts its beeper thread.
  bool BeginMode(Mode mode);
  // Lets the beeper thread end; the mode stays (points still arrive).
  void EndMode();

  Mode GetMode() const { return m_mode; }
  // The probes the next window calibrates (not owned; may be null).
  void SetTouchProbes(CQV_TouchProbes* probes) { m_pProbes = probes; }
  // The parent of the next window: a widget of this process, or anything
  // else (no parent then).
  void SetParentWindow(void* window) { m_pParentWindow = window; }
  // The open window, or null.
  CQV_DialogArmTouchProbeCalibration* GetCalibrationWindow() const { return m_pCalibration.data(); }

  std::uint8_t m_bVisible = 1;  // the window is shown

 private:
  Mode m_mode = kModeNone;
  CQV_TouchProbes* m_pProbes = nullptr;
  void* m_pParentWindow = nullptr;
  CQV_TouchProbeBeeper m_beeper;
  QPointer<CQV_DialogArmTouchProbeCalibration> m_pCalibration;  // deletes itself with its window
};
