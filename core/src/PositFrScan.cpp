/*
 * Builds the "PositFr" scan: a HOV file object given the global calibration, and a drawing record
 * reset and then given the settings record's five smoothing values.
 */
#include "PositFrScan.h"

#include "CQV_CalibQD.h"
#include "CQV_HOVFile.h"
#include "ConfigSettings.h"
#include "DrawingParameters.h"

std::unique_ptr<CQV_HOVFile> MakePositFrScan() {
  auto scan = std::make_unique<CQV_HOVFile>(L"PositFr");
  scan->SetCalibration(GlobalCalibQD());
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  _S_drawing_parameters display;
  // Reset runs first, so only the five smoothing fields differ from what Reset sets.
  display.Reset();
  display.SmoothCamera = settings.SmoothCamera;
  display.SmoothExtract = settings.SmoothExtract;
  display.SmoothStep = settings.SmoothStep;
  display.SmoothNeighbour = settings.SmoothNeighbour;
  display.SmoothDegree = settings.SmoothDegree;
  scan->SetDrawingParameters(display);
  return scan;
}
