// The help window of the touch-probe calibration (template 2002): the three
// passes of the sphere method, each with a picture of where to touch.
#pragma once

#include "CQV_Dialog.h"

class CQV_DialogTouchProbeHelp : public CQV_Dialog {
 public:
  explicit CQV_DialogTouchProbeHelp(QWidget* parent);

 protected:
  // Draws the three pictures.
  bool OnInitDialog() override;
};
