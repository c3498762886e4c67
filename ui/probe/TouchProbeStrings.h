// The texts of the touch-probe calibration (log lines, message boxes) by
// string id, in English, French, German and Japanese.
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

// Registers the texts once; later calls do nothing.
void RegisterTouchProbeStrings();
