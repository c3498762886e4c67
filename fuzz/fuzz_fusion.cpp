// Two-camera fusion on random settings files and random profiles: whatever
// the settings and the image points (NaN, infinite, outside the window, more
// than the working array holds), fusion ends with an answer, keeps at most
// 2048 points, never leaves a value that is not a number in its map, and
// fuses a generated head's coefficients into finite points.
//
// Input: a byte n, n bytes of the settings file "VFUSION.INI" (section
// FUSION), read from the file as the fusion reads it, a mode byte
// (bit 0: 20 coefficients follow instead of the generated head's; bits 1-2:
// compression 99 / 100 / 1 / 50; bit 3: source mode 1), then (row, column)
// float pairs, the first half for camera 1 and the rest for camera 2.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CQV_File.h"
#include "CQV_Fusion.h"
#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "FuzzScratch.h"
#include "SyntheticTwoCamera.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<double> HeadCoefficients() {
  synthetic::TwoCameraOptions options;
  options.offset = 0.2;
  return synthetic::TwoCameraRig(options).Coefficients();
}

// The scratch folder is the current folder (where Fusion.log goes) while
// it lives; the log is removed.
class InScratch {
 public:
  explicit InScratch(const FuzzScratch& scratch) : m_inside(scratch) {}
  ~InScratch() { ::unlink(CQV_Fusion::kLogFileName); }

 private:
  FuzzScratch::Inside m_inside;
};

void CheckMap(const CQV_Fusion& fusion) {
  int U = 0;
  int V = 0;
  const FusionMapCell* map = fusion.GetMap(U, V);
  Check((map == nullptr) == (U == 0 && V == 0));
  for (int k = 0; map && k < U * V; ++k) Check(std::isfinite(map[k].gap) && std::isfinite(map[k].weight));
}

// The scratch folder, which also holds the settings store (empty: no
// hardware folder, so that the settings file is read from the current folder).
struct FusionScratch {
  FusionScratch() {
    ::setenv("XELTO_REGISTRY_DIR", folder.Path("").c_str(), 1);
    Check(CQV_Fusion::SettingsFilePath() == CQV_Fusion::kSettingsFileName);
  }
  FuzzScratch folder{"fusion"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FusionScratch scratch;
  static const std::vector<double> head = HeadCoefficients();
  if (size < 2) return 0;
  const InScratch inScratch(scratch.folder);
  const std::size_t iniSize = std::min<std::size_t>(data[0], size - 2);
  scratch.folder.Write(CQV_Fusion::kSettingsFileName, data + 1, iniSize);
  std::size_t at = 1 + iniSize;
  const std::uint8_t mode = data[at++];
  std::vector<double> coefficients = head;
  const bool generated = (mode & 1) == 0 || size - at < 20 * sizeof(double);
  if (!generated) {
    std::memcpy(coefficients.data(), data + at, 20 * sizeof(double));
    at += 20 * sizeof(double);
  }
  static constexpr double kCompression[] = {99.0, 100.0, 1.0, 50.0};
  CQV_File file;
  CQV_Fusion fusion(&file, kCompression[(mode >> 1) & 3], (mode >> 3) & 1);
  fusion.ReadIniFile();

  const std::size_t pairs = (size - at) / 8;
  CQV_ListLC cameras[2];
  for (std::size_t k = 0; k < pairs; ++k) {
    _S_point_lc point;
    std::memcpy(&point, data + at + 8 * k, 8);
    cameras[k < pairs / 2 ? 0 : 1].Add(point);
  }
  if (fusion.Init(10, coefficients.data())) {
    const CQV_Matrix pose(1, 2, 3, 10, 20, 30);
    for (int pass = 0; pass < 3; ++pass) {
      int quality = -1;
      const auto fused = fusion.Fuse(&cameras[0], &cameras[1], pass != 1, &pose, &quality);
      Check(quality >= 0 && quality <= 255);
      CheckMap(fusion);
      if (!fused) continue;
      Check(fused->GetSize() <= CQV_Fusion::kMaxEntries);
      for (int i = 0; generated && i < fused->GetSize(); ++i)
        Check(std::isfinite((*fused)[i].x) && std::isfinite((*fused)[i].y) && std::isfinite((*fused)[i].z));
    }
  }
  return 0;
}
