// Machine files: whatever the bytes, the static reader and the axis-machine
// load end with a result and allocate no more than the bytes can hold; a
// file that fails to load leaves the description as it was, and one that
// loads stores back into bytes that load to the same description, and is
// saved into a machine file that loads to the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CQVVM.h"
#include "CQV_AxisMachine.h"
#include "FuzzScratch.h"
#include "MessageBox.h"

namespace {

// The folder of the machine file, which also holds the settings store (empty).
struct MachineScratch {
  MachineScratch() { ::setenv("XELTO_REGISTRY_DIR", folder.Path("").c_str(), 1); }
  FuzzScratch folder{"machinefile"};
  platform::ScriptedMessageBoxResponder quiet;
};

std::vector<std::uint8_t> Stored(CQV_AxisMachine& machine) {
  platform::Archive archive;
  machine.Serialize(archive);
  return archive.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MachineScratch scratch;
  const std::wstring name = std::filesystem::path(scratch.folder.Write("machine.par", data, size)).wstring();

  CQVVM::ReadMachineFile(name);

  CQV_AxisMachine machine;
  const std::vector<std::uint8_t> before = Stored(machine);
  if (!machine.Load(name)) {
    if (Stored(machine) != before) __builtin_trap();
    return 0;
  }
  const std::vector<std::uint8_t> stored = Stored(machine);
  CQV_AxisMachine reloaded;
  platform::Archive loading(stored);
  reloaded.Serialize(loading);
  if (loading.Remaining() != 0 || Stored(reloaded) != stored) __builtin_trap();

  const std::wstring copy = std::filesystem::path(scratch.folder.Path("copy.par")).wstring();
  CQV_AxisMachine saved;
  if (!machine.Save(copy) || !saved.Load(copy) || Stored(saved) != stored) __builtin_trap();
  return 0;
}
