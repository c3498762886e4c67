/*
 * Holds the process's one settings record and fills it with defaults on request. The pointer that
 * GetConfigSettings returns is never reassigned here, so every caller reaches the same static
 * record.
 */
#include "ConfigSettings.h"

#include <cstring>

namespace {
CQV_ConfigSettings g_configSettings;  // zero-filled at load
CQV_ConfigSettings* g_pConfigSettings = &g_configSettings;
}  // namespace

CQV_ConfigSettings* GetConfigSettings() { return g_pConfigSettings; }

void SetConfigSettingsDefaults(CQV_ConfigSettings& s) {
  // Zeroing first means every field and padding byte not named below is 0, so only the non-zero
  // defaults need a line. Size is set to the record's own byte count.
  std::memset(&s, 0, sizeof s);
  s.Size = sizeof(CQV_ConfigSettings);
  s.Version = 1;
  s.MovingNbStripe = 2;
  s.MovingNbPoint = 10;
  s.MovingMaxPoint = 50000;
  s.DisplayAbsoluteAxes = 1;
  s.DisplayRelativeAxes = 1;
  s.CalibrationMethod = 1;
  s.SmoothStep = 0.1f;
  s.SmoothExtract = 2;
  s.glShadeMode = 2;
  s.glAmbiantLight = 18;
  s.glLight1 = 1;
  s.glDiffuseLight1 = 65;
  s.glDiffuseLight2 = 149;
  s.glBackGround = 0x602020;
  s.glPointSize = 1.0f;
  s.glFog = 1;
  s.ShowBoundsF = 1;
  s.ShowPointsG = 1;
  s.StepPointsA = 1;
  s.glGradient = 1;
  s.glGridColor = 0x60A460;
  s.glStripeColor = 0x1010F0;
  s.glSectionColor = 0x00FFFF;
  s.glFacetColor = 0xC0C0C0;
  s.glGeomColor = 0xC0C0C0;
  s.SelectIn = 1;
  s.GridBoundsAngle = 65.0f;
  s.DoubleSpeed = 1;
  s.SizeTree = 16;
  s.reserved136 = 0.025;
  s.reserved144 = 0.1;
  s.TPEnableSound = 1;
}
