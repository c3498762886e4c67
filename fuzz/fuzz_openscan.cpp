// A scan file opened by its first bytes, as a user's file is
// (CQV_File::OpenScanFile): whatever the bytes, the factory answers the class
// of the tag the header carries (HOV, TAZ or SNY) or none with a reason; the
// file it answers then opens with an answer, and every stripe listed gives
// its points, floats, pose and box.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CQV_File.h"
#include "CQV_HOVFile.h"
#include "CQV_SNYFile.h"
#include "CQV_ZEBFile.h"
#include "FuzzScratch.h"
#include "MessageBox.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The class the tag of the first 16 bytes names, or none.
bool IsClassOfTag(const CQV_File& file, const std::uint8_t* data, std::size_t size) {
  if (size < CQV_File::kSignatureSize) return false;
  const auto tagged = [&](int kind) {
    return std::memcmp(data, CQV_File::MakeSignature(kind, 0).data(), 16) == 0;
  };
  if (tagged(CQV_File::kindHOV)) return dynamic_cast<const CQV_HOVFile*>(&file) != nullptr;
  if (tagged(CQV_File::kindTAZ)) return dynamic_cast<const CQV_ZEBFile*>(&file) != nullptr;
  if (tagged(CQV_File::kindSNY)) return dynamic_cast<const CQV_SNYFile*>(&file) != nullptr;
  return false;
}

void ReadStripes(CQV_File& file) {
  const CQV_ListStripe* list = file.GetListStripe();
  for (int s = 0; list && s < list->GetSize(); ++s) {
    CQV_Stripe* stripe = list->GetAt(s);
    Check(stripe != nullptr);
    const auto points = stripe->GetListPoint();
    const float* floats = nullptr;
    stripe->GetPointsFloat(floats);
    CQV_Matrix pose;
    stripe->GetMatrix(pose);
    stripe->GetBoundingBox();
  }
  file.GetBoundingBox();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::ScriptedMessageBoxResponder quiet;
  static const FuzzScratch scratch("openscan");
  const std::wstring name = platform::Utf8ToWide(scratch.Write("input.scan", data, size));

  std::string error;
  // The kind asked for counts only for a file that does not exist yet.
  const std::unique_ptr<CQV_File> file = CQV_File::OpenScanFile(name, nullptr, CQV_File::kindTAZ, &error);
  if (!file) {
    Check(!error.empty());
    return 0;
  }
  Check(IsClassOfTag(*file, data, size));
  if (file->OpenFile(0)) ReadStripes(*file);
  return 0;
}
