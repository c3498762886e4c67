// The resources of the positioning command and window: their texts by string
// id in English, French, German and Japanese, the window's template (199) and
// the two help windows' (15000 for arms, 15002 for machines).
#pragma once

enum PositioningStringId : unsigned {
  IDS_POS_INDEX_EXISTS = 11,           // "Error: index %s already exists."
  IDS_POS_NOT_SAVED = 650,             // question at Close
  IDS_POS_DELETE_SCAN = 658,           // question at "Delete scan"
  IDS_POS_DIAMETER_RESULT = 665,       // diameter, sign, deviation, standard deviation
  IDS_POS_INCORRECT_DIAMETER = 674,    // "Warning: incorrect diameter"
  IDS_POS_DIAMETER_TOO_FAR = 687,      // computed and real diameters
  IDS_POS_GENERAL_ERROR = 713,         // "General error, change video settings"
  IDS_POS_DELETE_INDEX = 870,          // "Are you sure you want to delete index %s?"
  IDS_POSITIONING_COMMAND = 3101,      // "Positioning", the command's name
  IDS_POS_SUPPORT_UNKNOWN = 19916,     // "Unknown", the first support direction
};

// Template ids of the help windows.
constexpr unsigned kPositioningArmHelpTemplateId = 15000;
constexpr unsigned kPositioningMachineHelpTemplateId = 15002;
// The arm help's picture.
constexpr int IDC_POS_HELP_PICTURE = 1008;

// Registers the texts and the three templates once; later calls do nothing.
void RegisterPositioningResources();
