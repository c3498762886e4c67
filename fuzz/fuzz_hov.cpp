// HOV reader: whatever the bytes, reading ends with an answer; every stripe
// listed decodes its words and converts them under every display (grid
// calibration, one camera, the smoothed profile, the fusion), gives its box,
// floats and pose; and the copy of what was read into a TAZ file reads back
// with the same number of points. (Poses and coefficients are the file's:
// points are finite only as far as they are.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "TazCopyCheck.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every way of reading every stripe; answers the points of the display
// that the copy uses (camera 1).
std::int64_t ReadAllStripes(CQV_HOVFile& file) {
  const CQV_ListStripe* list = file.GetListStripe();
  struct Display {
    std::uint8_t camera, degree;
  };
  static constexpr Display kDisplays[] = {{0, 0}, {0, 2}, {0, 1}, {2, 2}, {1, 2}};
  std::int64_t total = 0;
  for (int s = 0; list && s < list->GetSize(); ++s) {
    auto& stripe = dynamic_cast<CQV_HOVStripe&>(*list->GetAt(s));
    stripe.GetListLC(1);
    stripe.GetListLC(2);
    stripe.HasData();
    Check(stripe.CountImagePoints() >= 0);
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    for (const Display& d : kDisplays) {
      _S_drawing_parameters display;
      display.SmoothCamera = d.camera;
      display.SmoothDegree = d.degree;
      file.SetDrawingParameters(display);
      const auto points = stripe.GetListPoint();
      Check(!points || !points->IsEmpty());
      if (const auto plane = stripe.BuildListPoint()) stripe.TransformCameraPoints(*plane);
      const float* floats = nullptr;
      Check(stripe.GetPointsFloat(floats) == (points ? points->GetSize() : 0));
      stripe.GetBoundingBox();
      if (d.camera == 1 && points) total += points->GetSize();
    }
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("hov");
  const std::string path = scratch.Write("input.hov", data, size);

  CQV_HOVFile file(platform::Utf8ToWide(path));
  file.OpenFile(0);
  const std::int64_t points = ReadAllStripes(file);

  // What camera 1 gives copies into a TAZ file that reads back whole.
  if (points > 0 && points < CQV_ZEBFile::kTotalLimit) {
    _S_drawing_parameters display;
    display.SmoothCamera = 1;
    file.SetDrawingParameters(display);
    const std::string copyPath = scratch.Path("copy.taz");
    if (file.SaveAs(platform::Utf8ToWide(copyPath), 1)) {
      CheckTazCopy(copyPath, points);
    }
  }
  return 0;
}
