// The core's own option dialogs as its calls open them: the drawing
// parameters over the settings record, and the counter presets asked for
// before an acquisition on a counter machine.
#include "CQVToolkitApp.h"

#include "AppHost.h"
#include "CDialogDrawingParameters.h"
#include "CDialogPreset.h"
#include "CQV_AxisMachine.h"
#include "ConfigSettings.h"
#include "KnownWidget.h"
#include "MessageBox.h"

#include <cstdio>

// The settings are changed only on OK, but the record is saved either way, and the call returns
// true either way.
bool CQVToolkitApp::OpenDrawingParametersWindow() {
  platform::EnsureApplication();
  CQV_ConfigSettings& settings = *GetConfigSettings();
  CDialogDrawingParameters dialog;
  dialog.m_crBackground = settings.glBackGround;
  dialog.m_nMaxPoint = settings.MovingMaxPoint;
  dialog.m_nNbPoint = settings.MovingNbPoint;
  dialog.m_nNbStripe = settings.MovingNbStripe;
  if (dialog.DoModal() == platform::IDOK) {
    settings.glBackGround = dialog.m_crBackground;
    settings.MovingMaxPoint = dialog.m_nMaxPoint;
    settings.MovingNbPoint = dialog.m_nNbPoint;
    settings.MovingNbStripe = dialog.m_nNbStripe;
  }
  m_CmdSetup.LoadSaveSettings(0);
  return true;
}

void CQVToolkitApp::AskCounterPresets(QV_HWND parent) {
  const ScannerDriverFunctions& driver = m_VS->Driver();
  std::int32_t presetDone = 0;
  // A nonzero PresetDone from the driver means the counters were already preset, so no dialog is
  // shown.
  driver.COUNTER_DUMMY("PresetDone", 0, &presetDone);
  if (presetDone != 0) return;
  platform::EnsureApplication();
  CDialogPreset dialog(ui::KnownWidget(parent));
  const CounterMachineRecord& machine = CounterMachine().GetDriverParameters();
  // Each axis is flagged from the machine's inUse entry.
  for (int i = 0; i < CDialogPreset::kAxisCount; ++i) dialog.m_bAxis[i] = machine.inUse[i] != 0 ? 1 : 0;
  // If the counters cannot be read, the dialog still opens with the values it already holds.
  if (!GetPresetAxis(dialog.m_dValue.data())) std::fputs("Lecture des compteurs impossible\n", stdout);
  // On OK the values go through SetPresetAxis, so values the unit cannot hold are refused there.
  if (dialog.DoModal() == platform::IDOK) SetPresetAxis(dialog.m_dValue.data());
}
