// Ini reader and writer: whatever the bytes, every section and key reads; a
// value written to a section that the file names reads back, and a deleted
// section is gone.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "IniProfile.h"

namespace {

// A scratch file for the inputs, removed when the fuzzer exits.
struct ScratchFile {
  ScratchFile() {
    // Memory-backed when possible: the writes flush to disk on every input.
    path = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_ini_XXXXXX" : "/tmp/fuzz_ini_XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) std::abort();
    ::close(fd);
  }
  ~ScratchFile() { ::unlink(path.c_str()); }
  std::string path;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  const std::string& path = scratch.path;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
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
