// DOJ reader: whatever the bytes, the opening ends with an answer; the
// stripes of both lists lie within the file; every stripe gives its line
// samples, pose and points under every display (one camera, the fusion, the
// profile, the whole field) and its box; and the copy into a TAZ file reads
// back with the same number of points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_DOJFile.h"
#include "CQV_DOJStripe.h"
#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "TazCopyCheck.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Display {
  std::uint8_t camera, degree, neighbours;
  std::int32_t firstValue;
};
constexpr Display kDisplays[] = {{0, 0, 1, 0}, {0, 2, 1, 0}, {0, 1, 3, 1}, {1, 2, 1, 0}, {2, 2, 1, 0}, {3, 2, 1, 0}};

void SetDisplay(CQV_DOJFile& file, const Display& d) {
  _S_drawing_parameters display;
  display.SmoothCamera = d.camera;
  display.SmoothDegree = d.degree;
  display.SmoothNeighbour = d.neighbours;
  display.firstValue = d.firstValue;
  file.SetDrawingParameters(display);
}

// Every way of reading every stripe of a list.
void ReadAllStripes(CQV_DOJFile& file, const CQV_ListStripe* list, std::uint64_t size) {
  const std::uint64_t stripeSize = std::uint64_t(file.GetRecordsPerStripe()) * CQV_DOJFile::kRecordSize;
  for (int s = 0; list && s < list->GetSize(); ++s) {
    auto& stripe = dynamic_cast<CQV_DOJStripe&>(*list->GetAt(s));
    Check(stripe.GetId() >= 0 && std::uint64_t(stripe.GetId()) + stripeSize <= size);
    for (int camera = 0; camera <= 3; ++camera) stripe.GetListLC(camera);
    stripe.HasData();
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    for (const Display& d : kDisplays) {
      SetDisplay(file, d);
      const auto points = stripe.GetListPoint();
      Check(!points || !points->IsEmpty());
      const auto plane = stripe.BuildListPoint();
      Check(!plane || !plane->IsEmpty());
      stripe.ResetBoundingBox();
      stripe.GetBoundingBox();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("doj");
  const std::string path = scratch.Write("input.doj", data, size);

  CQV_DOJFile file;
  std::string error;
  if (!file.Open(platform::Utf8ToWide(path), &error)) {
    Check(!error.empty() && !file.IsOpen() && file.GetListStripe() == nullptr);
    return 0;
  }
  const int R = file.GetRecordsPerStripe();
  Check(R >= 1 && R <= 127 && file.GetDataStart() >= 0);
  Check(file.GetListStripe()->GetSize() >= 1 && file.GetSecondListStripe()->GetSize() <= 10);
  ReadAllStripes(file, file.GetListStripe(), size);
  ReadAllStripes(file, file.GetSecondListStripe(), size);

  // One camera's points (no fusion: each read gives the same points).
  SetDisplay(file, kDisplays[3]);
  std::int64_t points = 0;
  bool copyable = true;
  for (int s = 0; s < file.GetListStripe()->GetSize(); ++s) {
    const auto list = file.GetListStripe()->GetAt(s)->GetListPoint();
    const int n = list ? list->GetSize() : 0;
    points += n;
    copyable = copyable && n <= CQV_ZEBFile::kMaxStripePoints;
  }
  file.GetBoundingBox();
  if (copyable && points > 0 && points < CQV_ZEBFile::kTotalLimit) {
    const std::string copyPath = scratch.Path("copy.taz");
    Check(file.ExportTo(platform::Utf8ToWide(copyPath), 1));
    CheckTazCopy(copyPath, points);
  }
  return 0;
}
