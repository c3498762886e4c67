// The scanner driver's small readers of outside bytes; the first byte picks
// the reader, the rest is its input:
//  0 "Lut.txt": whatever the lines, the thresholded table of any threshold
//    starts at that threshold;
//  1 "REGLAGE.INI": a video setting read from any section, by the reader the
//    second byte picks, stays in that reader's range;
//  2 firmware-package file names (one a line): a name taken for the unit is
//    plain, lands in "C:\" and adds no line to EXEC.BAT;
//  3 the first line of a boot file fetched from the unit: it is at most 259
//    characters and without line end, and once taken as the factory program
//    name it adds no line to the boot scripts.
#include "BootScripts.h"
#include "CQV_EcuLink.h"
#include "CQV_SensorState.h"
#include "CQV_VideoSettingFile.h"
#include "FuzzScratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::size_t LineCount(std::wstring_view text) { return std::count(text.begin(), text.end(), L'\n'); }

struct Harness {
  Harness() {
    // The tables' traces are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  FuzzScratch scratch{"driverfiles"};
  CQV_EcuLink link{nullptr, false, 0};
  CQV_SensorState state{link};  // creating one loads the table beside the program
};

void LookUpTable(Harness& h, std::string_view text, std::uint8_t threshold) {
  h.scratch.Write("Lut.txt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  CQV_SensorState::LoadBaseLut(h.scratch.Path(""));
  h.state.BuildLutTable(threshold);
  Check(h.state.GetLutThreshold() == threshold);
}

void VideoSettings(Harness& h, std::string_view text, std::uint8_t readerByte) {
  const CQV_VideoSettingFile file(
      h.scratch.Write("REGLAGE.INI", reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto reader = static_cast<VideoSettingReader>(readerByte % 3);
  const std::uint8_t lowestLut = reader == VideoSettingReader::SetVideoSetting ? 0 : 2;
  const std::vector<std::wstring> names = file.Names();
  // Each read parses the whole file again: the first two settings are read.
  for (std::size_t i = 0; i < names.size() && i < 2; ++i) {
    Check(file.Contains(names[i]));
    const VideoSetting setting = file.Read(names[i], reader);
    Check(setting.laserPower <= 6 && setting.integrationTime <= 7 && setting.lut >= lowestLut);
  }
  Check(!file.Contains(L"\x01 no such setting"));
}

void PackageNames(std::string_view text) {
  const std::size_t reference = LineCount(BuildExecScript(L"LAVOX05.EXE"));
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view name = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::optional<std::wstring> unitPath = UnitPathOf(name);
    if (!unitPath) {
      Check(!IsUnitProgramName(name));
      continue;
    }
    Check(unitPath->starts_with(L"C:\\") && unitPath->find(L'\\', 3) == std::wstring::npos);
    Check(IsPlainProgramName(unitPath->substr(3)));
    if (IsUnitProgramName(name)) Check(LineCount(BuildExecScript(unitPath->substr(3))) == reference);
  }
}

void FetchedFirstLine(std::string_view bytes) {
  const std::wstring line = FirstLineOf(bytes);
  Check(line.size() <= kMaxFirstLine && line.find(L'\n') == std::wstring::npos);
  if (!IsPlainProgramName(line)) return;
  Check(LineCount(BuildStartScript(line)) == LineCount(BuildStartScript(L"LAVOX05")));
  Check(LineCount(BuildLoopScript(line)) == LineCount(BuildLoopScript(L"LAVOX05")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 4) {
    case 0: LookUpTable(harness, text, data[1]); break;
    case 1: VideoSettings(harness, text, data[1]); break;
    case 2: PackageNames(text); break;
    case 3: FetchedFirstLine(text); break;
  }
  return 0;
}
