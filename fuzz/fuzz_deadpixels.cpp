// The camera images of the dead-pixel detection (640 x 480 bytes after a
// 1078-byte bitmap header, the bottom row first), as the unit's files reach
// the host: whatever the bytes, a file too short for a whole image adds its
// error line and no counter; a whole image gives one counter per pixel, a
// report line per suspect pixel, and a dead-pixel list with one line per
// pixel the counters name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "QV_ProdDialog.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("deadpixels");
  const std::string file = scratch.Write("image.bmp", data, size);
  constexpr std::size_t kWhole =
      QV_ProdDialog::kBitmapHeaderSize + std::size_t{QV_ProdDialog::kWidth} * QV_ProdDialog::kHeight;

  std::vector<std::uint8_t> counters;
  std::string report;
  QV_ProdDialog::AnalyseDeadPixelImage(file, counters, report);
  if (size < kWhole) {
    Check(counters.empty() && report.ends_with("impossible d'ouvrir le fichier\n"));
    return 0;
  }
  Check(counters.size() == std::size_t{QV_ProdDialog::kWidth} * QV_ProdDialog::kHeight);
  const std::size_t suspects = std::count(counters.begin(), counters.end(), 1);
  Check(suspects == static_cast<std::size_t>(std::count(report.begin(), report.end(), '\n')) - 2);
  const std::vector<QV_ProdDialog::DeadPixel> dead = QV_ProdDialog::Conclude(counters, report);
  Check(dead.size() == suspects);
  const std::string text = QV_ProdDialog::DeadPixelFileText(dead);
  Check(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == dead.size() + 1);
  return 0;
}
