// The resources of the touch-probe calibration: its texts by string id in
// English, French, German and Japanese, and the templates of the calibration
// window (903) and of its help window (2002).
#pragma once

enum TouchProbeStringId : unsigned {
  IDS_TP_DATA_NOT_CONFORM = 63,       // "Data not conform or more data needed\r\n"
  IDS_TP_NOT_SAVED = 78,              // question at Close
  IDS_TP_INCORRECT_DIAMETER = 674,    // "Warning: incorrect diameter"
  IDS_TP_POINT = 675,                 // "Point %d : %.3lf   %.3lf   %.3lf\r\n"
  IDS_TP_SELECTED_PROBE = 676,        // "Selected probe: %s (diameter = %.3f mm)\r\n"
  IDS_TP_CALIBRATED_SPHERE = 686,     // diameter and sigma
  IDS_TP_CALIBRATED_HOLE = 688,       // sigma
};

// Template id of the help window.
constexpr unsigned kTouchProbeHelpTemplateId = 2002;
// Ids of its three pictures.
constexpr int IDC_TP_HELP_PICTURES[3] = {2003, 2004, 2005};

// Registers the texts and both templates once; later calls do nothing.
void RegisterTouchProbeResources();
