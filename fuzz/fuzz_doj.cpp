// DOJ reader: whatever the bytes, the opening ends with an answer; the
// stripes of both lists lie within the file; the first two stripes of the
// file give their line samples, pose and points under every display (one
// camera, the fusion, the profile, the whole field) and their box, every
// other stripe (of either list) its camera-1 points; and the copy into a
// TAZ file reads back with the same number of points. Under a reference
// frame the first stripe gives its points under every display again; the
// camera points of a stripe move by its pose into a list of their own; and
// the file's archive form loads its comment back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "CQV_DOJFile.h"
#include "CQV_DOJStripe.h"
#include "CQV_ZEBFile.h"
#include "Archive.h"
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
constexpr std::size_t kFused = 0;
struct Copied {
  std::int64_t points = 0;
  bool fits = true;  // no stripe beyond what one TAZ stripe holds
};

// The stripes read every way: the first (which set up the grid and the
// fusion) and the next (read after another stripe's records, profile and
// fusion). The others take the same code over other records, so a longer
// file costs one reading per stripe more.
constexpr int kReadEveryWay = 2;

// The stripe's 3D points under the current display: none or some.
std::unique_ptr<CQV_ListPoint> ReadPoints(CQV_DOJStripe& stripe) {
  std::unique_ptr<CQV_ListPoint> points = stripe.GetListPoint();
  Check(!points || !points->IsEmpty());
  return points;
}

// Every way of reading a stripe: its line samples, pose, and points under
// every display; its plane points again under every display but the fusion
// (the kept profile and each camera's plane points; under the fusion it
// would fuse once more what GetListPoint fused); its box once, under the
// smoothed profile (whose points do not change from one reading to the next,
// as the fusion's learning map does). Answers its camera-1 points.
int ReadEveryWay(CQV_DOJFile& file, CQV_DOJStripe& stripe) {
  for (int camera = 0; camera <= 3; ++camera) stripe.GetListLC(camera);
  stripe.HasData();
  CQV_Matrix pose;
  stripe.GetMatrix(pose);
  int copied = 0;
  for (std::size_t k = 0; k < std::size(kDisplays); ++k) {
    SetDisplay(file, kDisplays[k]);
    const auto points = ReadPoints(stripe);
    if (k != kFused) {
      const auto plane = stripe.BuildListPoint();
      Check(!plane || !plane->IsEmpty());
    }
    if (k == kBoxed) {
      stripe.ResetBoundingBox();
      Check((stripe.GetBoundingBox() != nullptr) == (points != nullptr));
    }
    if (k == kCopied) copied = points ? points->GetSize() : 0;
  }
  return copied;
}

// The stripes of a list, each within the file: the first everyWay of them
// read every way, the others' camera-1 points.
Copied ReadStripes(CQV_DOJFile& file, const CQV_ListStripe& list, int everyWay, std::uint64_t size) {
  const std::uint64_t stripeSize = std::uint64_t(file.GetRecordsPerStripe()) * CQV_DOJFile::kRecordSize;
  Copied copied;
  for (int s = 0; s < list.GetSize(); ++s) {
    auto& stripe = dynamic_cast<CQV_DOJStripe&>(*list.GetAt(s));
    Check(stripe.GetId() >= 0 && std::uint64_t(stripe.GetId()) + stripeSize <= size);
    int n = 0;
    if (s < everyWay) {
      n = ReadEveryWay(file, stripe);
    } else {
      SetDisplay(file, kDisplays[kCopied]);
      const auto points = ReadPoints(stripe);
      n = points ? points->GetSize() : 0;
    }
    copied.points += n;
    copied.fits = copied.fits && n <= CQV_ZEBFile::kMaxStripePoints;
  }
  return copied;
}

// The first stripe under a reference frame, every display; its camera-1
// points moved by its pose into a new list, one for one.
void ReadMoved(CQV_DOJFile& file) {
  const CQV_Reference frame(CQV_Matrix(0.5, -1, 2, 3, -4, 5), L"Moved", L"");
  file.SetReference(&frame);
  auto& stripe = dynamic_cast<CQV_DOJStripe&>(*file.GetListStripe()->GetAt(0));
  for (const Display& d : kDisplays) {
    SetDisplay(file, d);
    ReadPoints(stripe);
  }
  file.SetReference(nullptr);
  SetDisplay(file, kDisplays[kCopied]);
  const std::unique_ptr<CQV_ListPoint> points = stripe.BuildListPoint();
  if (!points) return;
  const int count = points->GetSize();
  const std::unique_ptr<CQV_ListPoint> moved = stripe.TransformCameraPoints(*points);
  Check(moved && moved->GetSize() == count);
}

// The archive form: the comment comes back; the file is not reopened.
void ReloadFromArchive(CQV_DOJFile& file) {
  file.SetComment(L"Fuzz comment");
  platform::Archive storing;
  file.Serialize(storing);
  CQV_DOJFile loaded;
  platform::Archive loading(storing.Bytes());
  loaded.Serialize(loading);
  Check(loading.Remaining() == 0 && loaded.GetComment() == L"Fuzz comment" && !loaded.IsOpen());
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
  const Copied copied = ReadStripes(file, *file.GetListStripe(), kReadEveryWay, size);
  ReadStripes(file, *file.GetSecondListStripe(), 0, size);
  ReadMoved(file);

  // One camera's points (no fusion: each read gives the same points).
  SetDisplay(file, kDisplays[kCopied]);
  file.GetBoundingBox();
  if (copied.fits && copied.points > 0 && copied.points < CQV_ZEBFile::kTotalLimit) {
    const std::string copyPath = scratch.Path("copy.taz");
    Check(file.ExportTo(platform::Utf8ToWide(copyPath), 1));
    CheckTazCopy(copyPath, copied.points);
  }
  ReloadFromArchive(file);
  return 0;
}
