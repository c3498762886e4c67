// Texts of the sphere identification for the operator, by string id, in the
// string table of the deliverable that carries the identification (English,
// French, German and Japanese). The identification registers them before it
// sends one; a host that looks texts up before that calls RegisterIdentStrings.
#pragma once

constexpr unsigned IDS_IDENT_CANNOT_IDENTIFY_DIAMETER = 660;  // "Can not identify the diameter."
constexpr unsigned IDS_IDENT_FILTERING = 661;                 // "Filtering: %d/%d laser lines kept"
constexpr unsigned IDS_IDENT_POSITIONS_NOT_VARIED = 662;      // "The positions of the machine are not varied enough."
constexpr unsigned IDS_IDENT_FIRST_STEP_PASSED = 663;         // "First step passed ..."
constexpr unsigned IDS_IDENT_MATRIX = 664;                    // the mounting and the sphere centre
constexpr unsigned IDS_IDENT_POSITIONS_TOO_CLOSE = 672;       // "Warning: positions are too close"
constexpr unsigned IDS_IDENT_INCORRECT_DIAMETER = 674;        // "Warning: incorrect diameter"
constexpr unsigned IDS_IDENT_NOT_ENOUGH_DATA = 677;           // "Warning: Not enough data"
constexpr unsigned IDS_IDENT_REGRESSION_FAILED = 714;         // "Regression failed\r\n"

// Registers the texts above once per process; later calls do nothing.
void RegisterIdentStrings();
