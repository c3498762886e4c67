// Two-camera fusion built in code for the tests: a hardware folder of its
// own for "VFUSION.INI", the two-camera generator's image points as image
// point lists, and fusion objects set up from a generated head.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../platform/tests/TempFolder.h"
#include "CQV_File.h"
#include "CQV_Fusion.h"
#include "CQV_ListLC.h"
#include "CalibFixture.h"
#include "SyntheticTwoCamera.h"

namespace fusiontest {

// A hardware folder with the calibration settings pointing at it, and the
// current folder moved into it (where Fusion.log is written) while it lives.
class HardwareFolder {
 public:
  HardwareFolder() : m_previous(std::filesystem::current_path()) {
    settings.hardWarePath = platform::Utf8ToWide(folder.Path());
    std::filesystem::current_path(folder.Path());
  }
  ~HardwareFolder() { std::filesystem::current_path(m_previous); }

  // VFUSION.INI with the lines in its FUSION section.
  void WriteSettings(const std::string& lines, const std::string& name = "VFUSION.INI") const {
    folder.Put(name, "[FUSION]\n" + lines);
  }
  std::string Log() const { return TempFolder::Contents(folder / CQV_Fusion::kLogFileName); }

  TempFolder folder;
  calibtest::FakeSettings settings;

 private:
  std::filesystem::path m_previous;
};

inline std::unique_ptr<CQV_ListLC> ToListLC(const std::vector<synthetic::ImagePoint>& points) {
  auto list = std::make_unique<CQV_ListLC>();
  for (const synthetic::ImagePoint& p : points) list->Add({p.row, p.column});
  return list;
}

// A fusion object of a file, set up from the head's homographies.
inline std::unique_ptr<CQV_Fusion> MakeFusion(CQV_File& file, const synthetic::TwoCameraRig& rig, double compress = 99.0,
                                         int sourceMode = 0) {
  auto fusion = std::make_unique<CQV_Fusion>(&file, compress, sourceMode);
  const std::vector<double> coefficients = rig.Coefficients(10);
  if (!fusion->Init(10, coefficients.data())) return nullptr;
  return fusion;
}

inline synthetic::PlanePoint Plane(const CQV_Point& p) { return {p.x, p.y}; }

}  // namespace fusiontest
