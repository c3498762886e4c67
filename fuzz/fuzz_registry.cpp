// Settings-store hives: whatever the bytes, keys and values read; after a
// write, the value written and the values read before read back the same,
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

// Each read parses the whole hive again: the keys and values checked are
// the first few, enough for every form of line the parser meets.
constexpr std::size_t kMaxKeys = 2;
constexpr std::size_t kMaxValuesPerKey = 2;

// Keys named by the sections of the hive, depth first, with their values.
void Collect(const platform::Registry& hive, const std::wstring& key, std::vector<Snapshot>& out, int depth) {
  std::vector<platform::RegistryEntry> values = hive.EnumerateValues(key);
  if (values.size() > kMaxValuesPerKey) values.resize(kMaxValuesPerKey);
  out.push_back({key, std::move(values)});
  if (depth > 16) return;
  for (const std::wstring& sub : hive.EnumerateSubKeys(key)) {
    if (out.size() == kMaxKeys) return;
    Collect(hive, key.empty() ? sub : key + L"\\" + sub, out, depth + 1);
  }
}

// What every value read before reads after a write.
void CheckUnchanged(const platform::Registry& hive, const std::vector<Snapshot>& before) {
  for (const Snapshot& s : before)
    for (const platform::RegistryEntry& e : s.values) {
      if (platform::EqualsNoCase(s.key, L"Software\\Fuzz") && platform::EqualsNoCase(e.name, L"Written")) continue;
      const auto value = hive.Read(s.key, e.name);
      Check(value && *value == e.value);
    }
}

}  // namespace

// The first byte picks the check (each write rewrites the whole file): reads
// and a write, or the stability of the file the store writes; the rest is
// the hive.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("registry");
  if (size == 0) return 0;
  const bool stability = data[0] & 1;
  const std::filesystem::path file = scratch.Write("user.reg", data + 1, size - 1);

  const platform::Registry hive(platform::RegistryHive::CurrentUser, file);
  if (!stability) {
    std::vector<Snapshot> before;
    Collect(hive, L"", before, 0);
    CheckUnchanged(hive, before);
    Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 7));
    Check(hive.ReadDword(L"software\\FUZZ", L"written") == 7u);
    CheckUnchanged(hive, before);
    return 0;
  }
  // Once written in the store's own form, the file is stable: what it keeps
  // as it stood neither grows nor runs into other lines.
  Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 7));
  const std::string written = Contents(file);
  Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 8) && hive.WriteDword(L"Software\\Fuzz", L"Written", 7));
  Check(Contents(file) == written);
  return 0;
}
