// Settings-store hives: whatever the bytes, keys and values read, each typed
// read (string, number, bytes) agreeing with the value as stored; after a
// write of each type, the values written and the values read before read
// back the same, and the rewritten file is stable.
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

// The typed read of a value's own type gives it, the others nothing.
void CheckTypedReads(const platform::Registry& hive, const std::wstring& key, const platform::RegistryEntry& e) {
  using platform::RegistryType;
  const auto text = hive.ReadString(key, e.name);
  const auto number = hive.ReadDword(key, e.name);
  const auto bytes = hive.ReadBinary(key, e.name);
  Check(text.has_value() == (e.value.type == RegistryType::String) && (!text || *text == e.value.text));
  Check(number.has_value() == (e.value.type == RegistryType::Dword) && (!number || *number == e.value.number));
  Check(bytes.has_value() == (e.value.type == RegistryType::Binary) && (!bytes || *bytes == e.value.bytes));
}

bool IsWritten(const Snapshot& s, const platform::RegistryEntry& e) {
  return platform::EqualsNoCase(s.key, L"Software\\Fuzz") &&
         (platform::EqualsNoCase(e.name, L"Written") || platform::EqualsNoCase(e.name, L"Text") ||
          platform::EqualsNoCase(e.name, L"Bytes"));
}

// What every value read before reads after a write.
void CheckUnchanged(const platform::Registry& hive, const std::vector<Snapshot>& before) {
  for (const Snapshot& s : before)
    for (const platform::RegistryEntry& e : s.values) {
      if (IsWritten(s, e)) continue;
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
    for (const Snapshot& s : before)
      for (const platform::RegistryEntry& e : s.values) CheckTypedReads(hive, s.key, e);
    CheckUnchanged(hive, before);
    // A text and bytes with what the file form escapes: quotes, backslashes,
    // line breaks and zeros.
    using namespace std::string_literals;
    const std::wstring text = L"a \"quoted\" \\ text\r\nwith\0zero"s;
    const std::vector<std::uint8_t> bytes = {0, 1, 0x0A, 0x22, 0x5C, 0xFF};
    Check(hive.WriteDword(L"Software\\Fuzz", L"Written", 7) && hive.WriteString(L"Software\\Fuzz", L"Text", text) &&
          hive.WriteBinary(L"Software\\Fuzz", L"Bytes", bytes));
    Check(hive.ReadDword(L"software\\FUZZ", L"written") == 7u);
    Check(hive.ReadString(L"software\\FUZZ", L"text") == text && hive.ReadBinary(L"Software\\Fuzz", L"BYTES") == bytes);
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
