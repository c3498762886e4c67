// What the demo makes of a scan: the TAZ file of its lines and the sphere
// fitted to the points that lie in front of the wall.
#pragma once

#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "ScanTypes.h"

#include <string>
#include <vector>

// Whether the TAZ file could be written at path (its folder exists and takes a
// file, and nothing but a regular file stands there); the cause when not.
// Nothing is left behind.
bool CanWriteFile(const std::string& path, std::string& error);

// Writes the lines that have points as the stripes of a TAZ file, each with
// its pose; the file appears only once it is complete. False with a text.
bool WriteTazFile(const std::string& path, const std::vector<ScannedLine>& lines, std::string& error);

struct SphereFit {
  bool ok = false;
  CQV_Sphere sphere;
  double sigma = 0.0;  // spread of the points' distances to the centre
  int points = 0;      // points used
};

// Fits a sphere to the points farther than `margin` from the wall (the scan
// sees nothing behind it).
SphereFit FitSphereBeforeWall(const std::vector<ScannedLine>& lines, const CQV_Plane& wall, double margin);

// Points in all lines.
int CountPoints(const std::vector<ScannedLine>& lines);
