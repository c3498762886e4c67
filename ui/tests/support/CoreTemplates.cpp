/*
 * Registers the core's templates and texts: the scan, positioning and touch-probe resources are
 * registered by call, and each core dialog is then built once as a local object, because building
 * a dialog is what registers its template and texts. The objects are destroyed when the function
 * returns.
 */
#include "CoreTemplates.h"

#include "CDialogDrawingParameters.h"
#include "CDialogOptions.h"
#include "CDialogPreset.h"
#include "CDialogSelectCalibration.h"
#include "CDialogSelectHardwareFilter.h"
#include "CDialogSelectMachine.h"
#include "CQV_DialogAddIndex.h"
#include "PositioningResources.h"
#include "ScanResources.h"
#include "TouchProbeResources.h"

namespace uitest {

void RegisterCoreTemplates() {
  RegisterScanResources();
  RegisterPositioningResources();
  RegisterTouchProbeResources();
  // The dialogs register their templates and texts when they are made.
  const CoreOptionServices services;
  const CQV_DialogAddIndex addIndex(nullptr);
  const CDialogOptions options(services);
  const CDialogDrawingParameters drawing;
  const CDialogPreset preset;
  const CDialogSelectMachine machine(services);
  const CDialogSelectCalibration calibration;
  const CDialogSelectHardwareFilter filter;
}

}  // namespace uitest
