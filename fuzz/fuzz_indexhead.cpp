// Index-head files, loaded from a file as the core loads them
// (LoadCurrentHead): whatever the bytes, the load ends with a head or false
// and allocates no more than the bytes can hold; a load that fails leaves the
// head as it was, and a head that loads stores back into bytes that load to
// the same head, and is saved (SaveHead) into a file that loads to it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CQV_IndexMachineHead.h"
#include "FuzzScratch.h"
#include "MessageBox.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> Stored(CQV_IndexMachineHead& head) {
  platform::Archive archive;
  head.Serialize(archive);
  return archive.Bytes();
}

// The folder of the head files, which also holds the settings store (empty:
// no hardware folder, so that names are paths).
struct HeadScratch {
  HeadScratch() { ::setenv("XELTO_REGISTRY_DIR", folder.Path("").c_str(), 1); }
  FuzzScratch folder{"indexhead"};
  platform::ScriptedMessageBoxResponder quiet;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const HeadScratch scratch;
  const std::wstring name = std::filesystem::path(scratch.folder.Write("input.head", data, size)).wstring();

  CQV_IndexMachineHead head;
  head.m_headValue = 42;
  const std::vector<std::uint8_t> before = Stored(head);
  if (!head.LoadCurrentHead(name)) {
    Check(Stored(head) == before);
    return 0;
  }
  Check(head.GetFileName() == name);
  const std::vector<std::uint8_t> stored = Stored(head);
  CQV_IndexMachineHead reloaded;
  platform::Archive loading(stored);
  reloaded.Serialize(loading);
  Check(loading.Remaining() == 0 && Stored(reloaded) == stored);

  const std::wstring copy = std::filesystem::path(scratch.folder.Path("copy.head")).wstring();
  CQV_IndexMachineHead saved;
  Check(head.SaveHead(copy) && saved.LoadCurrentHead(copy) && Stored(saved) == stored);
  return 0;
}
