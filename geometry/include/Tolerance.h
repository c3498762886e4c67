// The four process-wide tolerances and the twelve functions that read, set
// and apply them.
//
// Each deliverable that links the geometry classes carries its own copy of
// the tolerance record and exports these functions under their C++
// (type-decorated) names; plug-ins link with -Bsymbolic, so a plug-in's calls
// reach its own copy, never the host's. The record holds the defaults from
// static initialisation on, before any other code of the deliverable runs.
// There is no lock: the values are meant to be set once, at start-up.
#pragma once

#define XELTO_TOLERANCE_API __attribute__((visibility("default")))

// Largest distance between neighbouring points (default 10.0).
XELTO_TOLERANCE_API double DistMaxPoints();
// Two values closer than this coincide (default 1e-6).
XELTO_TOLERANCE_API double EpsilonCoincidence();
// Chord error threshold (default 0.0005).
XELTO_TOLERANCE_API double ErrorChord();
// Sign threshold and per-coordinate tolerance of point equality (default 1e-9).
XELTO_TOLERANCE_API double MinimalEpsilon();

// Sets all four values as given, unchecked.
XELTO_TOLERANCE_API void InitPrecision(double errorChord, double distMaxPoints, double minimalEpsilon,
                                       double epsilonCoincidence);

// All tests are strict; a NaN argument makes every one of them false.
XELTO_TOLERANCE_API bool IsInErrorChord(double x);    // |x| < ErrorChord
XELTO_TOLERANCE_API bool IsNegative(double x);        // x < -MinimalEpsilon
XELTO_TOLERANCE_API bool IsNegativeOrNull(double x);  // IsNegative(x) || IsNull(x)
XELTO_TOLERANCE_API bool IsNull(double x);            // |x| < EpsilonCoincidence
XELTO_TOLERANCE_API bool IsPositive(double x);        // x > MinimalEpsilon
XELTO_TOLERANCE_API bool IsPositiveOrNull(double x);  // IsPositive(x) || IsNull(x)
// True when b is negligible beside a: |b| < |a| and |b| / EpsilonCoincidence < |a|.
XELTO_TOLERANCE_API bool IsSmallWith(const double& a, const double& b);
