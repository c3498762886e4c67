// TAZ reader: whatever the bytes, reading ends with an answer; every stripe
// listed lies within the file and gives its points, pose, floats, box and
// plane; and a copy of what was read writes a file that reads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads every stripe every way; answers the number of points read.
std::int64_t ReadAllStripes(CQV_ZEBFile& file, std::uint64_t size) {
  const CQV_ListStripe* list = file.GetListStripe();
  const int listed = list ? list->GetSize() : 0;
  Check(file.GetStripeCount() == listed);
  std::int64_t total = 0;
  for (int s = 0; s < listed; ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    Check(stripe != nullptr);
    Check(static_cast<std::uint64_t>(stripe->GetId()) + 130 + 13ull * stripe->GetPointCount() <= size);
    const auto points = stripe->GetListPoint();
    Check(points && points->GetSize() <= stripe->GetPointCount());
    const float* floats = nullptr;
    Check(stripe->GetPointsFloat(floats) == points->GetSize());
    stripe->BuildListPoint();
    stripe->GetFlaggedListPoint();
    stripe->GetPlane();
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    total += points->GetSize();
  }
  file.GetBoundingBox();
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("taz");
  const std::string path = scratch.Write("input.taz", data, size);

  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  file.OpenFile(0);
  const std::int64_t points = ReadAllStripes(file, size);

  _S_drawing_parameters filtered;
  filtered.SmoothCamera = size != 0 ? data[0] : 1;
  file.SetDrawingParameters(filtered);
  const CQV_Reference frame(CQV_Matrix(1, 2, 3, 30, 40, 50), L"Fuzz", L"");
  file.SetReference(&frame);
  ReadAllStripes(file, size);
  file.SetReference(nullptr);

  // What was read copies into a TAZ file that reads back whole.
  if (points > 0) {
    file.SetDrawingParameters(_S_drawing_parameters());
    const std::string copyPath = scratch.Path("copy.taz");
    CQV_ZEBFile copy(platform::Utf8ToWide(copyPath), nullptr);
    Check(copy.OpenFile(CQV_File::modeCreate) && copy.WriteHeaderChunk() && copy.CopyFrom(file, 1) && copy.CloseFile());
    CQV_ZEBFile back(platform::Utf8ToWide(copyPath), nullptr);
    Check(back.OpenFile(0));
    Check(back.GetTotalPoints() == points);
    Check(ReadAllStripes(back, back.GetLength()) == points);
  }
  return 0;
}
