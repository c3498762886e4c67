// The fifteen process-wide tuning values of the sphere identification, their
// file "QV_Ident.ini", and the decomposed current mounting that seeds one
// start of the initial solution. Nothing here is locked: the identification
// runs in one thread.
#pragma once

#include <string>

#include "CQV_MachinePosition.h"

// The values keep their defaults until a run reads a file that sets them, and
// keep what a run left (the reductions of the initial solution included).
// Assigning IdentTuning{} restores the defaults.
struct IdentTuning {
  double MINDATA = 10;        // a trace is kept only with more points than this
  double MAXTOL = 0.1;        // ... and a circle deviation below this (mm)
  double NMAXITERA = 100;     // iteration limit of every iterative step
  double RMAX = 1.05;         // ... and a circle radius below RMAX x sphere radius
  double RMIN = 0.25;         // ... and above RMIN x sphere radius
  double MAXLASERLINE = 400;  // laser lines kept from the positioning view
  double CRITERE_R = 0.9;     // initial traces: circle radius at least this x sphere radius
  double CRITERE_dT = 15;     // initial traces: distance between circle centres (mm)
  double CRITERE_aT = 40;     // initial traces: angles of the triangle of centres (degrees)
  double CRITERE_dR = 30;     // initial traces: orientation distance (degrees)
  double CRITERE_aR = 40;     // initial traces: angles of the triangle of orientations (degrees)
  double CRITERE_sa = 10;     // shortest arc of a trace's circle (degrees)
  double CRITERE_ct = 5;      // a longer gap (mm) between consecutive points cuts a line
  double CRITERE_er = 2;      // cleaning keeps points this close to the sphere (mm)
  double CRITERE_cut = 2;     // height of the cap removed on the chosen side (mm)
};

// The process-wide values.
IdentTuning& IdentTuningValues();

// Where a run finds "QV_Ident.ini" and which section it reads.
struct IdentSettingsFile {
  // The hardware folder as a file-system path; empty: the current folder.
  std::string hardwareFolder;
  // Model name of the current calibration; empty when none is known or it
  // does not load (the file is then not read).
  std::wstring calibrationModel;
};

// The ini section of a calibration model: "XELTO_CALIBRATION_RQA", "_RQB" or
// "_RQC" for "Tavrel RQA", "Tavrel RQB" or "Tavrel RQC" exactly; empty for
// any other model.
std::wstring IdentSectionOf(const std::wstring& calibrationModel);

// Reads the tuning file: when the model has a section whose MINDATA text is
// not empty, all fifteen keys are read in table order and stored (a missing
// or empty value gives 0, a text is read as its leading decimal number),
// tracing "Toutes les données ont été lues". Otherwise the values stay.
// The fifteen values in force are traced either way. The file name is found
// in the folder without regard to case. True when the values were read.
bool LoadIdentTuning(const IdentSettingsFile& settings);

// The MAXLASERLINE of the model's section read on its own (the sphere
// calibration of a host's lines thins them by it before any run): 400 when
// the model has no section or the key is absent or empty.
double ReadIdentMaxLaserLine(const IdentSettingsFile& settings);

// The mounting given to the last run: X, Y, Z and the Z-X-Z angles in radians.
CQV_MachinePosition& IdentCurrentMounting();
