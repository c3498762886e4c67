// Calibration reader, binary and text forms: whatever the bytes, a read ends
// with an answer; an accepted calibration maps points, finds its field and
// its corners without reading outside its grid, and a refused one leaves the
// calibration as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_CalibQD.h"
#include "Text.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = [] {
    char name[] = "/tmp/fuzz_calibration_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(name);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = ScratchFile();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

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
