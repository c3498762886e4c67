// Settings-store hives: whatever the bytes, every key and value reads; after
// a write, the value written and every value read before read back the same,
// and the rewritten file is stable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Registry.h"
#include "Text.h"

namespace {

// A folder of its own for the hive, removed when the fuzzer exits.
struct HiveFolder {
  HiveFolder() {
    std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_registry_XXXXXX"
                                                          : "/tmp/fuzz_registry_XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  ~HiveFolder() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Snapshot {
  std::wstring key;
  std::vector<platform::RegistryEntry> values;
};

// Every key named by a section of the hive, with its values.
void Collect(const platform::Registry& hive, const std::wstring& key, std::vector<Snapshot>& out, int depth) {
  out.push_back({key, hive.EnumerateValues(key)});
  if (depth > 16) return;
  for (const std::wstring& sub : hive.EnumerateSubKeys(key))
    Collect(hive, key.empty() ? sub : key + L"\\" + sub, out, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const HiveFolder scratch;
  const std::filesystem::path file = scratch.folder / "user.reg";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const platform::Registry hive(platform::RegistryHive::CurrentUser, file);
  std::vector<Snapshot> before;
  Collect(hive, L"", before, 0);
  for (const Snapshot& s : before)
    for (const platform::RegistryEntry& e : s.values) {
      const auto value = hive.Read(s.key, e.name);
      Check(value && *value == e.value);
    }

  Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 7));
  Check(hive.ReadDword(L"software\\FUZZ", L"written") == 7u);
  // Once written in the store's own form, the file is stable: what it keeps
  // as it stood neither grows nor runs into other lines.
  const std::string written = Contents(file);
  Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 8) && hive.WriteDword(L"Software\\Fuzz", L"Written", 7));
  Check(Contents(file) == written);
  for (const Snapshot& s : before)
    for (const platform::RegistryEntry& e : s.values) {
      if (platform::EqualsNoCase(s.key, L"Software\\Fuzz") && platform::EqualsNoCase(e.name, L"Written")) continue;
      const auto value = hive.Read(s.key, e.name);
      Check(value && *value == e.value);
    }
  return 0;
}
