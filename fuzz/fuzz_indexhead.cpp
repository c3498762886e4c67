// Index-head files: whatever the bytes, the load ends with a head or an
// archive error and allocates no more than the bytes can hold; a load that
// fails leaves the head as it was, and a head that loads stores back into
// bytes that load to the same head.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CQV_IndexMachineHead.h"

namespace {

std::vector<std::uint8_t> Stored(CQV_IndexMachineHead& head) {
  platform::Archive archive;
  head.Serialize(archive);
  return archive.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CQV_IndexMachineHead head;
  head.m_headValue = 42;
  const std::vector<std::uint8_t> before = Stored(head);
  try {
    platform::Archive loading(std::vector<std::uint8_t>(data, data + size));
    head.Serialize(loading);
  } catch (const platform::ArchiveException&) {
    if (Stored(head) != before) __builtin_trap();
    return 0;
  }
  const std::vector<std::uint8_t> stored = Stored(head);
  CQV_IndexMachineHead reloaded;
  platform::Archive loading(stored);
  reloaded.Serialize(loading);
  if (loading.Remaining() != 0 || Stored(reloaded) != stored) __builtin_trap();
  return 0;
}
