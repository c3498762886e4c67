// Calibration-target files (".mir") read from the calibration folder as the
// driver reads them (CQV_Mire::TryLoad): whatever the bytes, reading ends with
// a target or with false, and a refused file leaves the target that was
// loaded before as it was. A target that was read is saved as version 3 and
// always loads back, and from then on writing and reading keep the same
// bytes (but the date, which every write stamps). The first rewrite may still
// change: a version-3 copy of an older file gets the set-up's grid.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Archive.h"
#include "CQV_Mire.h"
#include "FuzzScratch.h"
#include "RegistrySettings.h"
#include "Text.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> Stored(CQV_Mire& mire) {
  platform::Archive archive;
  mire.Serialize(archive);
  std::vector<std::uint8_t> bytes = archive.Bytes();
  Check(bytes.size() >= CQV_Mire::kDateOffset + CQV_Mire::kDateSize);
  std::memset(bytes.data() + CQV_Mire::kDateOffset, 0, CQV_Mire::kDateSize);
  return bytes;
}

// The calibration folder of a hardware folder of the target's own, in a
// settings store of its own; "before.mir" a target every refused read must
// leave in place.
struct Harness {
  Harness() {
    ::setenv("XELTO_REGISTRY_DIR", scratch.Path("settings").c_str(), 1);
    // The driver's traces are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    Check(SetConfigString(L"HardWarePath", platform::Utf8ToWide(scratch.Path("hardware"))));
    folder = CQV_Mire::Folder();
    CQV_Mire before;
    Check(before.Save(L"before.mir"));
    reference = Stored(before);
  }
  FuzzScratch scratch{"mire"};
  std::string folder;
  std::vector<std::uint8_t> reference;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  FuzzScratch::WriteFile(harness.folder + "/input.mir", data, size);

  CQV_Mire mire;
  Check(mire.Load(L"before.mir"));
  std::string error;
  if (!mire.TryLoad(L"input.mir", &error)) {
    Check(Stored(mire) == harness.reference && mire.GetFileName() == L"before.mir");
    return 0;
  }
  Check(mire.GetFileName() == L"input.mir");
  std::vector<std::uint8_t> written = Stored(mire);
  for (int round = 0; round < 2; ++round) {
    Check(mire.Save(L"again.mir"));
    CQV_Mire again;
    error.clear();
    Check(again.TryLoad(L"again.mir", &error));  // a written target always reads back
    std::vector<std::uint8_t> rewritten = Stored(again);
    if (round == 1) Check(rewritten == written);
    written = std::move(rewritten);
    mire = std::move(again);
  }
  return 0;
}
