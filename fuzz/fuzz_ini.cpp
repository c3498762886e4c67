// Ini reader and writer: whatever the bytes, every section and key reads; a
// value written to a section that the file names reads back, and a deleted
// section is gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "IniProfile.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("ini");
  const std::string path = scratch.Write("input.ini", data, size);
  const auto sections = platform::GetSectionNames(path);
  for (const std::wstring& section : sections) {
    for (const std::wstring& key : platform::GetKeyNames(path, section)) {
      platform::GetProfileString(path, section, key, L"");
      platform::GetProfileInt(path, section, key, -7);
    }
  }
  if (sections.empty()) return 0;
  const std::wstring& section = sections.front();
  if (platform::WriteProfileString(path, section, L"FuzzKey", L"fuzz value")) {
    Check(platform::GetProfileString(path, section, L"fuzzkey", L"") == L"fuzz value");
    Check(platform::WriteProfileString(path, section, std::nullopt, std::nullopt));
    Check(platform::GetKeyNames(path, section).empty());
  }
  return 0;
}
