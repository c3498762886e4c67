/*
 * Turns scanned lines into a TAZ file through the kit's ZEB file class and fits a sphere to the
 * points away from the wall; CountPoints supplies the file header's point total.
 */
#include "DemoReport.h"

#include "CQV_BoundingBox.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_ZEBFile.h"
#include "Files.h"
#include "Text.h"

#include <memory>
#include <optional>

bool CanWriteFile(const std::string& path, std::string& error) {
  platform::AtomicFileWriter probe;
  // Success only needs the writer to open; the probe is destroyed without ever being written.
  if (probe.Open(path)) return true;
  error = probe.Error();
  return false;
}

bool WriteTazFile(const std::string& path, const std::vector<ScannedLine>& lines, std::string& error) {
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  bool written = file.OpenFile(CQV_File::modeCreate) && file.WriteCommentChunk(L"Xelto demo: sphere on a wall") &&
                 file.WriteHeaderChunk();
  std::optional<CQV_BoundingBox> box;
  int stripes = 0;
  for (const ScannedLine& line : lines) {
    // After a failed write the remaining lines are skipped, and lines without points give no
    // stripe, so `stripes` can be smaller than the number of lines.
    if (!written || line.points.empty()) continue;
    CQV_ListPoint points;
    for (const CQV_Point& p : line.points) {
      points.Add(std::make_unique<CQV_Point>(p));
      // The box starts at the first point, so a scan without points leaves it unset, and then the
      // header is never updated and the file is never closed as written.
      if (!box) box.emplace(p, p);
      box->Extend(p);
    }
    written = file.WriteStripeChunk(points, CQV_Matrix(line.pose.data()));
    ++stripes;
  }
  written = written && box && file.UpdateHeaderChunk(*box, CountPoints(lines), stripes) && file.CloseFile();
  // The file's own failure first: a folder that is missing is the cause, not the points.
  if (!written) error = file.GetLastError().empty() && !box ? std::string("no point to write") : file.GetLastError();
  return written;
}

SphereFit FitSphereBeforeWall(const std::vector<ScannedLine>& lines, const CQV_Plane& wall, double margin) {
  CQV_ListPoint points;
  for (const ScannedLine& line : lines) {
    for (const CQV_Point& p : line.points) {
      // With a margin of 0.5, a point 0.3 from the wall is dropped and a point 0.6 from it is
      // fitted.
      if (wall.Distance(p) > margin) points.Add(std::make_unique<CQV_Point>(p));
    }
  }
  SphereFit fit;
  fit.points = points.GetSize();
  fit.ok = fit.sphere.Fit(points, &fit.sigma);
  return fit;
}

int CountPoints(const std::vector<ScannedLine>& lines) {
  int count = 0;
  for (const ScannedLine& line : lines) count += static_cast<int>(line.points.size());
  return count;
}
