// DOJ reader: whatever the bytes, the opening ends with an answer; the
// stripes of both lists lie within the file; every stripe gives its line
// samples, pose and points under every display (one camera, the fusion, the
// profile, the whole field) and its box; and the copy into a TAZ file reads
// back with the same number of points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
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

// What camera 1 gives (kDisplays[kCopied]) of the stripes of a list: the
// points the TAZ copy must hold.
constexpr std::size_t kCopied = 3;
constexpr std::size_t kBoxed = 1;
struct Copied {
  std::int64_t points = 0;
  bool fits = true;  // no stripe beyond what one TAZ stripe holds
};

// Every way of reading every stripe of a list; the box once per stripe,
// under the smoothed profile (whose points do not change from one reading
// to the next, as the fusion's learning map does).
void ReadAllStripes(CQV_DOJFile& file, const CQV_ListStripe* list, std::uint64_t size, Copied* copied) {
  const std::uint64_t stripeSize = std::uint64_t(file.GetRecordsPerStripe()) * CQV_DOJFile::kRecordSize;
  for (int s = 0; list && s < list->GetSize(); ++s) {
    auto& stripe = dynamic_cast<CQV_DOJStripe&>(*list->GetAt(s));
    Check(stripe.GetId() >= 0 && std::uint64_t(stripe.GetId()) + stripeSize <= size);
    for (int camera = 0; camera <= 3; ++camera) stripe.GetListLC(camera);
    stripe.HasData();
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    for (std::size_t k = 0; k < std::size(kDisplays); ++k) {
      SetDisplay(file, kDisplays[k]);
      const auto points = stripe.GetListPoint();
      Check(!points || !points->IsEmpty());
      const auto plane = stripe.BuildListPoint();
      Check(!plane || !plane->IsEmpty());
      if (k == kBoxed) {
        stripe.ResetBoundingBox();
        Check((stripe.GetBoundingBox() != nullptr) == (points != nullptr));
      }
      if (copied && k == kCopied) {
        const int n = points ? points->GetSize() : 0;
        copied->points += n;
        copied->fits = copied->fits && n <= CQV_ZEBFile::kMaxStripePoints;
      }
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
  Copied copied;
  ReadAllStripes(file, file.GetListStripe(), size, &copied);
  ReadAllStripes(file, file.GetSecondListStripe(), size, nullptr);

  // One camera's points (no fusion: each read gives the same points).
  SetDisplay(file, kDisplays[kCopied]);
  file.GetBoundingBox();
  if (copied.fits && copied.points > 0 && copied.points < CQV_ZEBFile::kTotalLimit) {
    const std::string copyPath = scratch.Path("copy.taz");
    Check(file.ExportTo(platform::Utf8ToWide(copyPath), 1));
    CheckTazCopy(copyPath, copied.points);
  }
  return 0;
}
