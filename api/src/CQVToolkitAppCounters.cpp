// The encoder counters of a counter machine, preset and read through the
// driver with the axis-correction plug-in's correction.
#include <algorithm>

#include "CDialogPreset.h"
#include "CQVToolkitApp.h"
#include "CQV_AxisMachine.h"
#include "CQV_GenericAxisCorrection.h"
#include "LastError.h"

namespace {

// Both preset calls read or write exactly six doubles.
constexpr int kCounterCount = 6;

}  // namespace

bool CQVToolkitApp::CheckCounters() {
  // The order of checks is: driver ready (presence not required), then machine initialised, then
  // the HasCounter feature.
  if (!PrepareSensor(false)) return false;
  if (!m_bMachineInitialised) return FailWith(QV_ERR_MACHINE_UNINITIALIZED);
  return CheckFeature("HasCounter");
}

bool CQVToolkitApp::SetPresetAxis(const double values[6]) {
  if (!CheckCounters()) return false;
  if (values == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR);
  // A value the unit cannot hold never reaches it.
  if (!std::all_of(values, values + kCounterCount, CDialogPreset::IsPresetValue))
    return FailWith(QV_ERR_PRESET_VALUE, "QV_SetPresetAxis : valeur de preset refusée\n");
  double preset[kCounterCount];
  // The values are copied so the correction below never alters the caller's array.
  std::copy(values, values + kCounterCount, preset);
  // The kept correction is undone before presetting, and GetPresetAxis applies it after reading,
  // so callers always see corrected values.
  if (CQV_GenericAxisCorrection* correction = CQV_GenericAxisCorrection::GetKept()) correction->UnDoCorrection(preset);
  return m_VS->Driver().COUNTER_PRESET(&CounterMachine().GetDriverParameters(), preset) != 0;
}

bool CQVToolkitApp::GetPresetAxis(double values[6]) {
  if (!CheckCounters()) return false;
  if (values == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR);
  // A failed driver read returns false without setting an error code.
  if (m_VS->Driver().COUNTER_CURRENT_READ(values) == 0) return false;
  if (CQV_GenericAxisCorrection* correction = CQV_GenericAxisCorrection::GetKept()) correction->DoCorrection(values);
  return true;
}
