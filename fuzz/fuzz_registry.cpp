// Settings-store hives: whatever the bytes, every key and value reads; after
// a write, the value written and every value read before read back the same,
// and the rewritten file is stable.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "Registry.h"
#include "Text.h"

namespace {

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
  static const FuzzScratch scratch("registry");
  const std::filesystem::path file = scratch.Write("user.reg", data, size);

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
