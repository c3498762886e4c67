// Ini reader and writer: whatever the bytes, sections and keys read; a
// value written to a section that the file names reads back, and a deleted
// section is gone.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "IniProfile.h"

namespace {

constexpr std::size_t kMaxReads = 3;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("ini");
  const std::string path = scratch.Write("input.ini", data, size);
  const auto sections = platform::GetSectionNames(path);
  // Each read parses the whole file again: the first few keys are read,
  // enough for every form of line the parser meets.
  std::size_t reads = 0;
  for (std::size_t s = 0; s < sections.size() && s < kMaxReads && reads < kMaxReads; ++s) {
    for (const std::wstring& key : platform::GetKeyNames(path, sections[s])) {
      if (++reads > kMaxReads) break;
      platform::GetProfileString(path, sections[s], key, L"");
      platform::GetProfileInt(path, sections[s], key, -7);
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
