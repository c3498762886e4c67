// Calibration reader, binary and text forms: whatever the bytes, a read ends
// with an answer; an accepted calibration maps points, finds its field and
// its corners without reading outside its grid, and a refused one leaves the
// calibration as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CQV_CalibQD.h"
#include "FuzzScratch.h"
#include "Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("calibration");
  const std::string path = scratch.Write("input.cal", data, size);

  CQV_CalibQD calib;
  const bool loaded = calib.Read(platform::Utf8ToWide(path), false);
  if (!loaded) {
    if (!calib.GetGrid().empty() || !calib.GetFileName().empty()) std::abort();
    return 0;
  }
  const std::uint64_t cells = std::uint64_t(std::int64_t{calib.GetLmax()} - calib.GetLmin() + 1) *
                              std::uint64_t(std::int64_t{calib.GetCmax()} - calib.GetCmin() + 1);
  if (calib.GetGrid().size() != cells) std::abort();
  if (calib.GetQuads().size() != std::size_t(calib.GetQuadCount())) std::abort();
  const float probes[] = {-1.0f, 0.0f, 0.49f, 0.5f, 1.0f, 2.5f, 100.0f, 1e9f};
  for (float l : probes)
    for (float c : probes) calib.CameraToLaser(l, c);
  if (calib.GetFirstColumn() > calib.GetLastColumn() || calib.GetFirstRow() > calib.GetLastRow()) std::abort();
  return 0;
}
