// Calibration-target files (".mir"): whatever the bytes, reading ends with a
// target or an archive error; a target that was read is written as version 3
// and always reads back, and from then on writing and reading keep the same
// bytes (but the date, which every write stamps). The first rewrite may
// still change: a version-3 copy of an older file gets the set-up's grid.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Archive.h"
#include "CQV_Mire.h"

namespace {

std::vector<std::uint8_t> Stored(CQV_Mire& mire) {
  platform::Archive archive;
  mire.Serialize(archive);
  std::vector<std::uint8_t> bytes = archive.Bytes();
  if (bytes.size() < CQV_Mire::kDateOffset + CQV_Mire::kDateSize) std::abort();
  std::memset(bytes.data() + CQV_Mire::kDateOffset, 0, CQV_Mire::kDateSize);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQV_Mire mire;
  try {
    platform::Archive archive(std::vector<std::uint8_t>(data, data + size));
    mire.Serialize(archive);
  } catch (const platform::ArchiveException&) {
    return 0;
  }
  std::vector<std::uint8_t> written = Stored(mire);
  for (int round = 0; round < 2; ++round) {
    CQV_Mire again;
    platform::Archive archive(written);
    again.Serialize(archive);  // throws, and fails the run, when a written target does not read back
    std::vector<std::uint8_t> rewritten = Stored(again);
    if (round == 1 && rewritten != written) std::abort();
    written = std::move(rewritten);
  }
  return 0;
}
