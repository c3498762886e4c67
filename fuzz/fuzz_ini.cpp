// Ini reader and writer: whatever the bytes, sections and keys read; a value
// written to a section that the file names reads back as written while every
// other section, key and value reads as before; a refused write leaves the
// bytes alone; a deleted section is gone and the rest still reads as before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FuzzScratch.h"
#include "IniProfile.h"
#include "Text.h"

namespace {

// Each name list parses the whole file again: the keys of the first few
// sections are compared, every section name is.
constexpr std::size_t kMaxSections = 8;
constexpr wchar_t kMissing[] = L"\x1 missing";

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

struct SectionReading {
  std::wstring m_name;
  std::vector<std::pair<std::wstring, std::wstring>> m_values;  // key, value read
};

// How the file reads: every section name, the keys and values of the first few.
struct Reading {
  std::vector<std::wstring> m_sections;
  std::vector<SectionReading> m_first;
};

Reading Read(const std::string& path) {
  Reading reading;
  reading.m_sections = platform::GetSectionNames(path);
  const platform::IniReader reader(path);
  for (std::size_t s = 0; s < reading.m_sections.size() && s < kMaxSections; ++s) {
    SectionReading section{reading.m_sections[s], {}};
    for (std::wstring& key : platform::GetKeyNames(path, section.m_name)) {
      std::wstring value = reader.GetString(section.m_name, key, kMissing);
      section.m_values.emplace_back(std::move(key), std::move(value));
    }
    reading.m_first.push_back(std::move(section));
  }
  return reading;
}

// The reading without the section (or, with a key, without that key of it).
Reading Without(Reading reading, const std::wstring& section, const std::wstring* key) {
  const auto isSection = [&](const std::wstring& name) { return platform::EqualsNoCase(name, section); };
  if (!key) {
    std::erase_if(reading.m_sections, isSection);
    std::erase_if(reading.m_first, [&](const SectionReading& s) { return isSection(s.m_name); });
    return reading;
  }
  for (SectionReading& s : reading.m_first) {
    if (isSection(s.m_name)) {
      std::erase_if(s.m_values, [&](const auto& entry) { return platform::EqualsNoCase(entry.first, *key); });
    }
  }
  return reading;
}

bool operator==(const SectionReading& a, const SectionReading& b) {
  return a.m_name == b.m_name && a.m_values == b.m_values;
}

bool SameReading(const Reading& a, const Reading& b) {
  if (a.m_sections != b.m_sections) return false;
  // After a deletion more sections may come within the first few: compare those both hold.
  const std::size_t n = std::min(a.m_first.size(), b.m_first.size());
  return std::equal(a.m_first.begin(), a.m_first.begin() + static_cast<std::ptrdiff_t>(n), b.m_first.begin());
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratch scratch("ini");
  const std::string path = scratch.Write("input.ini", data, size);
  const Reading before = Read(path);
  for (const std::wstring& section : before.m_sections) platform::GetProfileInt(path, section, L"FuzzKey", -7);
  if (before.m_sections.empty()) return 0;
  const std::wstring section = before.m_sections.front();
  const std::wstring key = L"FuzzKey";
  if (!platform::WriteProfileString(path, section, key, L"fuzz value")) {
    Check(Contents(path) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  Check(platform::GetProfileString(path, section, L"fuzzkey", L"") == L"fuzz value");
  const Reading written = Read(path);
  Check(SameReading(Without(written, section, &key), Without(before, section, &key)));

  Check(platform::WriteProfileString(path, section, std::nullopt, std::nullopt));
  Check(platform::GetKeyNames(path, section).empty());
  Check(SameReading(Read(path), Without(before, section, nullptr)));
  return 0;
}
