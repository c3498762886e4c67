// Small text files of the kit; the first byte picks the reader, the second
// is a parameter, the rest is the file:
//  0 "positionnements.txt": six points that calibrate two rotary axes leave
//    each axis with a rigid frame, or uncalibrated with the frame it had;
//  1 "QV_Ident.ini": a file that is not read leaves the tuning values alone,
//    and the MAXLASERLINE read on its own is the one the whole read took;
//  2 "QVSimu.ini": the settings read store back into a file that reads the same;
//  3 the trace log kept to its last lines: exactly the file's last lines stay;
//  4 a scene file of the control-unit simulator, loaded from its file: an
//    accepted scene stays within its limits (items, unit normals, sweeps
//    that stay in range), a refused one is named in printable text;
//  5 a program file searched for its version marker: the version found is
//    printable text without ", ".
#include "AxisImport.h"
#include "FileUtils.h"
#include "FuzzScratch.h"
#include "IdentTuning.h"
#include "Scene.h"
#include "SimuSettings.h"
#include "Text.h"
#include "TraceLog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Harness {
  Harness() {
    // The traces are of no use here.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
  std::string Write(const char* name, std::string_view text) const {
    return scratch.Write(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  FuzzScratch scratch{"textfiles"};
};

// A rotation part whose columns are orthonormal, and a finite translation.
bool IsRigid(const CQV_Matrix& m) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(m[i])) return false;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      const double dot = m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-9) return false;
    }
  }
  return true;
}

bool SameFrame(const CQV_Matrix& a, const CQV_Matrix& b) {
  for (int i = 0; i < 16; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

void AxisImport(std::string_view text) {
  std::wstring reason;
  const std::optional<AxisImportPoints> points = ParseAxisImport(text, reason);
  if (!points) {
    Check(!reason.empty());
    return;
  }
  CQV_Axis fourth;
  CQV_Axis fifth;
  fourth.SetLetter('A');
  fifth.SetLetter('B');
  const CQV_Matrix before(1.0, 2.0, 3.0, 10.0, 20.0, 30.0);
  fourth.SetFrame(before);
  fifth.SetFrame(before);
  CalibrateRotaryAxes(fourth, fifth, *points);
  Check(fourth.IsCalibrated() ? IsRigid(fourth.GetFrame()) : SameFrame(fourth.GetFrame(), before));
  Check(fifth.IsCalibrated() ? IsRigid(fifth.GetFrame()) : SameFrame(fifth.GetFrame(), before));
}

void IdentFile(const Harness& h, std::string_view text) {
  h.Write("QV_Ident.ini", text);
  IdentTuningValues() = IdentTuning{};
  const IdentSettingsFile settings{h.scratch.Path(""), L"Tavrel RQB"};
  const bool read = LoadIdentTuning(settings);
  if (!read) Check(IdentTuningValues().MAXTOL == IdentTuning{}.MAXTOL);
  // An absent or empty value reads as 0 in the whole read, 400 on its own.
  const double maxLaserLine = ReadIdentMaxLaserLine(settings);
  if (read && IdentTuningValues().MAXLASERLINE != 0.0) Check(maxLaserLine == IdentTuningValues().MAXLASERLINE);
}

void SimulatedArmFile(const Harness& h, std::string_view text) {
  const SimuSettings read = SimuSettings::Load(h.Write("QVSimu.ini", text));
  const std::string copy = h.Write("QVSimu copy.ini", text);
  if (!read.Save(copy)) return;
  const SimuSettings again = SimuSettings::Load(copy);
  Check(again.triggerDuration == read.triggerDuration && again.lineDelay == read.lineDelay);
}

void TraceLogFile(const Harness& h, std::string_view text, int maxLines) {
  const std::string path = h.Write("trace.log", text);
  // The lines the log keeps: from the start of line count - maxLines on.
  std::size_t count = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++count;
  std::string_view kept = text;
  for (std::size_t skip = count > std::size_t(maxLines) ? count - maxLines : 0; skip > 0; --skip)
    kept.remove_prefix(std::min(kept.find('\n'), kept.size() - 1) + 1);
  TrimLogFile(platform::Utf8ToWide(path).c_str(), false, false, nullptr, maxLines);
  Check(IsTraceLogEnabled() && Contents(path) == kept);
}

void SceneFile(const Harness& h, std::string_view text) {
  ecusim::SceneDescription scene;
  std::string error;
  if (!ecusim::LoadScene(h.Write("scene.txt", text), scene, error)) {
    for (char c : error) Check(c >= 0x20 && c < 0x7F);
    return;
  }
  const ecusim::Scene& s = scene.scene;
  Check(s.ItemCount() <= ecusim::kMaxSceneItems);
  for (const CQV_Sphere& sphere : s.spheres) Check(sphere.GetDiameter() > 0.0 && std::isfinite(sphere.GetDiameter()));
  for (const CQV_Plane& plane : s.planes) Check(std::fabs(plane.GetNormal().Norm() - 1.0) < 1e-12);
  for (const ecusim::AxisSweep& a : scene.sweeps) Check(a.min <= a.start && a.start <= a.max);
  ecusim::CounterPath path(scene.sweeps);
  for (int frame = 0; frame < 16; ++frame, path.Advance()) {
    for (int i = 0; i < ecusim::kCounterCount; ++i)
      Check(scene.sweeps[i].min <= path.Values()[i] && path.Values()[i] <= scene.sweeps[i].max);
  }
  for (const CQV_Point& p : {CQV_Point(0, 0, 0), CQV_Point(1, -2, 130)}) Check(!std::isnan(s.SignedDistance(p)));
}

void VersionMarker(const Harness& h, std::string_view bytes) {
  const std::wstring version = GetFileVersionString(platform::Utf8ToWide(h.Write("program", bytes)));
  for (wchar_t c : version) Check(c >= 0x20 && c < 0x7F);
  Check(version.find(L", ") == std::wstring::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  switch (data[0] % 6) {
    case 0: AxisImport(text); break;
    case 1: IdentFile(harness, text); break;
    case 2: SimulatedArmFile(harness, text); break;
    case 3: TraceLogFile(harness, text, data[1] % 16); break;
    case 4: SceneFile(harness, text); break;
    case 5: VersionMarker(harness, text); break;
  }
  return 0;
}
