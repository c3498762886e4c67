// Ini files of repeated sections ("[A]\nk=1\n" n times) and of a section of
// repeated keys ("k=1\n" n times), n from 2,500 to 20,000: deleting every
// section or key of the name, and reading a key, through the kit's profile
// functions. Each beside its bare form on the same bytes: the file read with
// read(2), its lines cut at their ends and the section headers and key names
// compared without case in a plain loop, and, for a deletion, the lines kept
// written back with the same fsync, rename and folder fsync. A deletion that
// costs time in proportion to the file keeps the ratio as n grows.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#include "BareFileRead.h"
#include "BareFileWrite.h"
#include "Files.h"
#include "IniProfile.h"
#include "SideBySide.h"

namespace {

enum Shape { kRepeatedSections, kRepeatedKeys };

std::string Contents(Shape shape, long n) {
  std::string text = shape == kRepeatedSections ? "" : "[A]\n";
  for (long i = 0; i < n; ++i) text += shape == kRepeatedSections ? "[A]\nk=1\n" : "k=1\n";
  return text;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The bare parse: the lines of bytes without those of every section named
// section (key empty) or of key in it; the value of key in the first such
// section into *value.
std::string BareParse(std::string_view bytes, std::string_view section, std::string_view key,
                      std::string* value = nullptr) {
  std::string kept;
  kept.reserve(bytes.size());
  bool inSection = false;
  bool seen = false;
  for (std::size_t begin = 0; begin < bytes.size();) {
    std::size_t end = bytes.find('\n', begin);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(begin, end - begin);
    const std::string_view text = Trimmed(line.substr(0, line.size() - (line.back() == '\n')));
    bool drop = false;
    if (!text.empty() && text.front() == '[' && text.back() == ']') {
      inSection = EqualsNoCaseAscii(Trimmed(text.substr(1, text.size() - 2)), section) && !(seen && !key.empty());
      seen = seen || inSection;
      drop = inSection && key.empty();
    } else if (inSection && key.empty()) {
      drop = true;
    } else if (inSection) {
      const std::size_t equals = text.find('=');
      drop = EqualsNoCaseAscii(Trimmed(text.substr(0, equals)), key);
      if (drop && value && value->empty() && equals != std::string_view::npos) *value = Trimmed(text.substr(equals + 1));
    }
    if (!drop) kept.append(line);
    begin = end;
  }
  return kept;
}

std::string ReadBytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  platform::ReadWholeFile(path, bytes, platform::kIniFileMaxBytes);
  return std::string(bytes.begin(), bytes.end());
}

// Arg: n. Each iteration puts the file back for each side (not timed), then
// deletes once each way.
void Delete(benchmark::State& state, Shape shape) {
  const std::string bytes = Contents(shape, state.range(0));
  const bench::ScratchFile kitFile("bench_ini");
  const bench::ScratchFile bareFile("bench_ini");
  const std::optional<std::wstring_view> key =
      shape == kRepeatedSections ? std::nullopt : std::optional<std::wstring_view>(L"k");
  const std::string expected = shape == kRepeatedSections ? "" : "[A]\n";
  bench::SideBySide figures;
  for (auto _ : state) {
    if (!bench::BareWrite(kitFile.path, bytes, false) || !bench::BareWrite(bareFile.path, bytes, false)) {
      state.SkipWithError("write failed");
      break;
    }
    figures.Kit([&] {
      if (!platform::WriteProfileString(kitFile.path, L"A", key, std::nullopt)) state.SkipWithError("delete failed");
    });
    figures.Bare([&] {
      const std::string kept = BareParse(bench::BareReadAll(bareFile.path), "A", key ? "k" : "");
      if (!bench::BareWrite(bareFile.path, kept)) state.SkipWithError("bare failed");
    });
    if (ReadBytes(kitFile.path) != expected || ReadBytes(bareFile.path) != expected) {
      state.SkipWithError("not deleted");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  figures.ReportDuration(state, 1e3, "ms", bench::Goal{});
}

void BM_IniDeleteRepeatedSections(benchmark::State& state) { Delete(state, kRepeatedSections); }
BENCHMARK(BM_IniDeleteRepeatedSections)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_IniDeleteRepeatedKeys(benchmark::State& state) { Delete(state, kRepeatedKeys); }
BENCHMARK(BM_IniDeleteRepeatedKeys)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Arg: n. The key of the first section read from the file of repeated
// sections: the whole file read and parsed.
void BM_IniReadRepeatedSections(benchmark::State& state) {
  const std::string bytes = Contents(kRepeatedSections, state.range(0));
  const bench::ScratchFile file("bench_ini");
  if (!bench::BareWrite(file.path, bytes, false)) state.SkipWithError("write failed");
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      if (platform::GetProfileString(file.path, L"a", L"K", L"") != L"1") state.SkipWithError("read failed");
    });
    figures.Bare([&] {
      std::string value;
      benchmark::DoNotOptimize(BareParse(bench::BareReadAll(file.path), "a", "K", &value));
      if (value != "1") state.SkipWithError("bare read failed");
    });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  figures.ReportDuration(state, 1e3, "ms", bench::Goal{});
}
BENCHMARK(BM_IniReadRepeatedSections)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
