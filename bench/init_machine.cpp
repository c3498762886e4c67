// QV_InitMachine of a counter machine with a 10 MB text calibration (the
// demo camera's in the UTF-16 text form, one line per grid cell): the sensor
// start it runs needs the calibration for the sensor parameters and the
// dead-pixel table (and, at the driver's first start, for the age check),
// after QV_InitXELTO has read it once for the core. Beside it, the bare
// work: the same file read and parsed once by CQV_CalibQD::Read in the same
// process; the goal is one read's time with little more for the rest of the
// start against the simulated unit.
//
// Each iteration initialises the core (QV_InitXELTO, not timed), times
// QV_InitMachine, ends the core (QV_EndXELTO, not timed: the next start
// connects to the unit again) and times the bare read.
#include <benchmark/benchmark.h>

#include "AppHost.h"
#include "CQV_CalibQD.h"
#include "CoreApi.h"
#include "DemoCalibration.h"
#include "DemoWorld.h"
#include "Files.h"
#include "PrivateSettingsStore.h"
#include "SideBySide.h"
#include "TracesAside.h"
#include "Text.h"

#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kTextCalibration = "demo-text.cal";

// The demo calibration in the text form: model, serial number, window,
// count, one line per grid cell (rows outer, columns inner, the indices in
// fields of five), one line per quadrilateral. Answers the file's path.
bool WriteTextCalibration(const std::string& hardwareFolder, std::string& path, std::string& error) {
  const std::string binary = hardwareFolder + "/Calibration/" + DemoWorld::kCalibrationName;
  CQV_CalibQD calibration;
  if (!calibration.Read(platform::Utf8ToWide(binary), false)) {
    error = "the demo calibration does not load";
    return false;
  }
  std::wstring text = L"Modele = " + calibration.GetModelName() + L"\r\nNumero serie = " +
                      calibration.GetSerialNumber() + L"\r\n";
  text += L"Lmin " + std::to_wstring(calibration.GetLmin()) + L"\r\nLmax " + std::to_wstring(calibration.GetLmax()) +
          L"\r\nCmin " + std::to_wstring(calibration.GetCmin()) + L"\r\nCmax " +
          std::to_wstring(calibration.GetCmax()) + L"\r\nNb quadrilateres " +
          std::to_wstring(calibration.GetQuadCount()) + L"\r\n";
  const std::int64_t rows = calibration.GetLmax() - calibration.GetLmin() + 1;
  const std::int64_t columns = calibration.GetCmax() - calibration.GetCmin() + 1;
  wchar_t line[64];
  for (std::int64_t i = 0; i < rows; ++i)
    for (std::int64_t j = 0; j < columns; ++j) {
      std::swprintf(line, std::size(line), L"%5lld %5lld %3d\r\n", static_cast<long long>(i),
                    static_cast<long long>(j), int{calibration.GetGrid()[std::size_t(j * rows + i)]});
      text += line;
    }
  for (std::size_t n = 0; n < calibration.GetQuads().size(); ++n) {
    text += std::to_wstring(n + 1);
    for (int k = 0; k < 8; ++k)
      text += L" " + platform::Utf8ToWide(platform::FormatDoubleShortest(calibration.GetQuads()[n].q[k]));
    text += L"\r\n";
  }
  const std::string bytes = platform::WideToUtf16le(text);
  path = hardwareFolder + "/Calibration/" + kTextCalibration;
  return platform::WriteFileAtomically(path, bytes.data(), bytes.size(), &error);
}

void InitMachineWithTextCalibration(benchmark::State& state) {
  bench::TracesAside traces;
  PrivateSettingsStore settings;
  platform::EnsureApplication();
  DemoWorld world(DemoOptions{});
  CoreApi core;
  std::string error, path;
  if (!settings.IsReady() || !world.Start(error) || !core.Load(error) ||
      !WriteTextCalibration(world.HardwareFolder(), path, error)) {
    state.SkipWithError(error.empty() ? "no settings store" : error.c_str());
    return;
  }
  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) counters.plug[i] = static_cast<std::uint8_t>(i + 1);
  QWidget host;
  bench::SideBySide figures;
  for (auto _ : state) {
    char version[20] = {};
    if (!core.InitXELTO(&host, 1, kTextCalibration, version, [](std::uint32_t, void*, std::uint32_t) {}, 0, "US")) {
      state.SkipWithError("QV_InitXELTO failed");
      return;
    }
    bool machine = false;
    figures.Kit([&] { machine = core.InitMachine(&counters) != 0; });
    core.EndXELTO(0);
    if (!machine) {
      state.SkipWithError("QV_InitMachine failed");
      return;
    }
    bool read = false;
    figures.Bare([&] {
      CQV_CalibQD calibration;
      read = calibration.Read(platform::Utf8ToWide(path), false);
    });
    if (!read) {
      state.SkipWithError("the text calibration does not load");
      return;
    }
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
  figures.ReportDuration(state, 1e3, "ms", bench::Goal::AtMostOf(1.5));
}

}  // namespace

BENCHMARK(InitMachineWithTextCalibration)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
