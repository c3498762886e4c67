// CQV_CmdSetup: the command "Setup" that loads the settings record from the
// registry and saves it back. Every construction resets the process-wide
// record to its defaults.
#pragma once

#include "CQV_CmdDlg.h"

class CQV_CmdSetup : public CQV_CmdDlg {
 public:
  CQV_CmdSetup();

  void Cancel() override;
  // Mode 1 loads the whole record from the registry, mode 0 saves the
  // user-editable fields, any other mode does nothing.
  virtual void LoadSaveSettings(int mode);
};

// The smaller reload of the initialisation (mode 1): point size, fog, stripe
// colour, the moving-view values, background, bitmap mode, DebugMode (1 only
// when stored as exactly 1), DoubleSpeed (read as a number), Console,
// CalibrationMethod and glGradient. Other modes do nothing.
void LoadSaveConfigSettings(int mode);
