// Laser lines as the control unit's words reach the core: whatever the words,
// a line is either refused for holding more points than the image has rows,
// or its walk and its conversion through a calibration stay within
// kMaxLinePoints points and within the words given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TestCalibration.h"
#include "CQVListLC.h"
#include "CQVAcquisitionEngine.h"
#include "CQV_CalibQD.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = acqtest::LoadTestCalibration();
  if (!loaded) std::abort();
  std::vector<std::uint16_t> words(size / 2);
  if (!words.empty()) std::memcpy(words.data(), data, 2 * words.size());

  const CompactLineScan scan = ScanCompactLine(words);
  if (scan.pointCount > kMaxLinePoints || scan.usedWords > words.size()) std::abort();
  const CQVListLC line(words);
  if (line.GetWords().size() != scan.usedWords) std::abort();
  // Exactly the capacity the interface asks of a caller.
  std::vector<double> points(3 * kMaxLinePoints);
  const CQV_Matrix transform(10.0, -5.0, 2.0, 30.0, 15.0, 45.0);
  const int count = ConvertLaserLine(line.GetWords(), transform, GlobalCalibQD(), CQV_Point(1, 2, 3), points.data());
  if (count < 0 || count > scan.pointCount) std::abort();
  if (scan.status != CompactLineStatus::Ok && count != 0) std::abort();
  return 0;
}
