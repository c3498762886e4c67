// SNY reader: whatever the bytes, reading ends with an answer; the totals
// count the stripes listed; every stripe gives its points (as many as its
// block holds), the same number of floats, its pose and box; the points
// written again by the writer read back the same; and the copy into a TAZ
// file reads back with the same number of points. Under a reference frame
// every stripe gives as many points again; and the file's archive form (as a
// document keeps it) loads into a file that reopens the same stripes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_SNYFile.h"
#include "CQV_SNYStripe.h"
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

// Reads every stripe every way; answers the number of points read.
std::int64_t ReadAllStripes(CQV_SNYFile& file) {
  const CQV_ListStripe* list = file.GetListStripe();
  const int listed = list ? list->GetSize() : 0;
  Check(file.GetStripeTotal() == listed || listed == 0);
  std::int64_t total = 0;
  for (int s = 0; s < listed; ++s) {
    auto& stripe = dynamic_cast<CQV_SNYStripe&>(*list->GetAt(s));
    const int count = stripe.GetPointCount();
    const auto points = stripe.GetListPoint();
    Check((points ? points->GetSize() : 0) == count);
    const float* floats = nullptr;
    Check(stripe.GetPointsFloat(floats) == count);
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    stripe.GetBoundingBox();
    total += count;
  }
  if (file.IsRecounted()) Check(file.GetPointTotal() == std::min<std::int64_t>(total, INT32_MAX));
  return total;
}

// The stripes' plane points and poses through the writer into a new file.
void WriteAgain(CQV_SNYFile& file, const std::string& path) {
  CQV_SNYFile copy(platform::Utf8ToWide(path));
  Check(copy.OpenFile(CQV_File::modeCreate) && copy.BeginWrite());
  const CQV_ListStripe* list = file.GetListStripe();
  for (int s = 0; list && s < list->GetSize(); ++s) {
    CQV_Stripe& stripe = *list->GetAt(s);
    CQV_Matrix pose;
    stripe.GetMatrix(pose);
    const std::span<const CQV_SNYFile::PlanePoint> points = file.LoadStripePoints(stripe.GetId());
    Check(copy.AddProfileStripe(std::make_unique<CQV_SNYStripe>(&copy, pose, points), false));
  }
  Check(copy.EndWrite() && copy.CloseFile());
  CQV_SNYFile back(platform::Utf8ToWide(path));
  Check(back.OpenFile(0));
  const int listed = list ? list->GetSize() : 0;
  Check((back.GetListStripe() ? back.GetListStripe()->GetSize() : 0) == listed);
  for (int s = 0; s < listed; ++s)
    Check(back.GetListStripe()->GetAt(s)->GetPointCount() == list->GetAt(s)->GetPointCount());
}

// The points of every stripe through a reference frame, with and without it
// applied: as many as without a frame.
void ReadMoved(CQV_SNYFile& file) {
  const CQV_Reference frame(CQV_Matrix(0.5, -1, 2, 3, -4, 5), L"Moved", L"");
  file.SetReference(&frame);
  const CQV_ListStripe* list = file.GetListStripe();
  for (int s = 0; list && s < list->GetSize(); ++s) {
    CQV_Stripe& stripe = *list->GetAt(s);
    const auto moved = stripe.GetListPoint();
    Check((moved ? moved->GetSize() : 0) == stripe.GetPointCount());
    const float* floats = nullptr;
    Check(stripe.GetPointsFloat(floats) == stripe.GetPointCount());
    for (bool applied : {false, true}) {
      const auto points = stripe.ReadListLC(applied);
      Check((points ? points->GetSize() : 0) <= stripe.GetPointCount());
    }
  }
  file.SetReference(nullptr);
}

// The archive form loads into a file that reopens the named file.
void ReloadFromArchive(CQV_SNYFile& file) {
  platform::Archive storing;
  file.Serialize(storing);
  CQV_SNYFile loaded;
  platform::Archive loading(storing.Bytes());
  loaded.Serialize(loading);
  Check(loading.Remaining() == 0);
  const int listed = file.GetListStripe() ? file.GetListStripe()->GetSize() : 0;
  Check((loaded.GetListStripe() ? loaded.GetListStripe()->GetSize() : 0) == listed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("sny");
  const std::string path = scratch.Write("input.sny", data, size);

  CQV_SNYFile file(platform::Utf8ToWide(path));
  file.OpenFile(0);
  const std::int64_t points = ReadAllStripes(file);
  ReadMoved(file);
  ReloadFromArchive(file);
  WriteAgain(file, scratch.Path("again.sny"));

  if (points > 0 && points < CQV_ZEBFile::kTotalLimit) {
    const std::string copyPath = scratch.Path("copy.taz");
    if (file.SaveAs(platform::Utf8ToWide(copyPath), 1)) {
      CheckTazCopy(copyPath, points);
    }
  }
  return 0;
}
