// The sphere identification run: from laser lines scanned on a sphere of
// known diameter, where the scanner sits on its carrier (the mounting) and
// where the sphere is.
//
// The run cuts the lines into traces, keeps those whose circles are good
// sections of the sphere, finds a first mounting from three or four
// well-spread traces, removes the points off the sphere (and a cap on one
// side), and refines mounting and sphere centre (CQV_LMSIdent). It is tuned
// by the process-wide values of IdentTuning.h, read again from
// "QV_Ident.ini" at each run.
#pragma once

#include "CMatrix.h"
#include "CQV_IdentStripeSource.h"
#include "CQV_LMSIdent.h"
#include "CQV_Matrix.h"
#include "CQV_Point.h"
#include "IdentTuning.h"

// Identifies the mounting from an input point table (5 columns: laser-line
// number from 1, weight, x, y, z in the scanner's frame) and a position table
// (X, Y, Z, A, B, C in radians; one row per laser line).
//   mounting     in: the current mounting (seeds one start of the initial
//                solution); out: the identified one
//   sphereCenter, sigma   out: the sphere centre in the carrier's frame and
//                the RMS residual of the final refinement
//   points, positions     in: the tables above; out, from the moment the
//                final data are ready: the points used by the final
//                refinement (column 0 the trace's row in the final trace
//                table, from 0) and one position per final trace
//   orientation  false: the positions carry no orientation; the mounting's
//                translation is then the negated sphere centre, so that the
//                sphere centre becomes the machine's origin
//   capSide      0 to 6: the cap removed by the cleaning (CQV_LMSIdent::CleanTraces)
//   tolerance    of the final refinement
//   progress, message     may be empty; message receives the operator's texts
//                (IdentTexts.h) in the current language
// True on success. Every failure sends its text (660, 662 or 714; the
// initial solution's own 672, 674 or 677 come before 662), writes a trace
// line and leaves mounting, sphereCenter and sigma unchanged.
bool IdentifyScannerMounting(CQV_Matrix& mounting, CQV_Point& sphereCenter, double& sigma, CMatrix& points,
                             CMatrix& positions, double diameter, bool orientation, int capSide, double tolerance,
                             const CQV_LMSIdent::Progress& progress, const CQV_LMSIdent::Message& message,
                             const IdentSettingsFile& settings);

// The identification's input tables from stripes (the stripes of a display,
// the lines of a host). Every step-th stripe is kept, 0, step, 2 step ...:
// with m stripes of more than 50 points, step = m / maxLaserLine + 1 (integer
// division; below 1 every stripe is kept). The points of a kept stripe are carried back into the scanner's
// frame through the inverse of pose x mounting and numbered by the stripe's
// rank among the kept ones, from 1; its position row has the pose's angles
// with orientation, 0 without.
struct IdentStripeTables {
  CMatrix points;     // 5 columns: rank (from 1), 1.0, x, y, z in the scanner's frame
  CMatrix positions;  // 6 columns: X, Y, Z, A, B, C (radians); one row per kept stripe
  int step = 1;
  int kept = 0;       // the number of kept stripes
};
IdentStripeTables BuildIdentStripeTables(const CQV_Matrix& mounting, bool orientation, double maxLaserLine,
                                         const CQV_IdentStripeSource& stripes);

// Reads the tuning file, builds the tables from the stripes of a display
// (BuildIdentStripeTables by the MAXLASERLINE of the tuning in force; text
// 661 reports a thinning) and runs the
// identification with tolerance 0.00001. points and positions receive the
// run's output tables.
bool IdentifyFromPositioningStripes(CQV_Matrix& mounting, CQV_Point& sphereCenter, double diameter, bool orientation,
                                    int capSide, CMatrix& points, CMatrix& positions,
                                    const CQV_LMSIdent::Progress& progress, const CQV_LMSIdent::Message& message,
                                    const CQV_IdentStripeSource& stripes, const IdentSettingsFile& settings);
