// The machine-initialisation window (dialog 138, "Load Machine Driver") of
// the machine-driver installation: the text "Initializing the machine,
// please wait...", a picture (1227) that shows the installation under way
// (bitmap 251) and switches to the driver found on the unit (bitmap 252),
// and a progress bar (1226) over the installation's steps.
#pragma once

#include "CQV_DialogUnitProgress.h"

class CQV_DialogInitMachine : public CQV_DialogUnitProgress {
 public:
  static constexpr unsigned kTemplateId = 138;
  static constexpr int kProgressBarId = 1226;
  static constexpr int kPictureId = 1227;
  static constexpr int kInstallingBitmap = 251;
  static constexpr int kDriverFoundBitmap = 252;

  // The window of an installation of `steps` steps (Start sets the range).
  CQV_DialogInitMachine(int steps, QWidget* parent);

  bool Start() { return CQV_DialogUnitProgress::Start(m_steps); }

 private:
  int m_steps;
};
