// Where the core's sphere identification finds its tuning: "QV_Ident.ini" in
// the hardware folder (the HardWarePath setting; the current folder when it
// is empty), in the section of the scanner model of the current calibration
// (CurrentMire) when that calibration loads. The sphere calibration of the
// API and the positioning window both take their settings from here, so
// that they run with the same tuning.
#pragma once

#include "IdentTuning.h"

IdentSettingsFile CurrentIdentSettings();
