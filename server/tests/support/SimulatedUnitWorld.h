// The world of the tests that run the server program with the real scanner
// driver: a settings store of the test's own (the server started afterwards
// inherits it) naming that driver, a hardware folder holding the demo
// camera's calibration, and the control-unit simulator on a loopback port,
// rendering its scene through the same camera, standing still.
#pragma once

#include "DemoCalibration.h"
#include "EcuSimulator.h"
#include "Files.h"
#include "RegistrySettings.h"
#include "TempRegistry.h"
#include "Text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace servertest {

class SimulatedUnitWorld {
 public:
  // The calibration's name for QV_SOCKET_INITXELTO.
  static constexpr const char* kCalibration = "demo.cal";

  // Writes the calibration and the settings and starts the unit seeing the
  // scene; false with the reason.
  bool Start(const ecusim::SceneDescription& scene, std::string& error) {
    const std::filesystem::path hardware = m_registry.Folder() / "hardware";
    const std::vector<std::uint8_t> calibration = DemoCalibrationFile();
    if (!platform::MakeDirectories((hardware / "Calibration").string(), &error) ||
        !platform::WriteFileAtomically((hardware / "Calibration" / kCalibration).string(), calibration.data(),
                                       calibration.size(), &error))
      return false;
    m_unit.SetScene(scene);
    m_unit.SetImageToPlane(&DemoCameraPoint);
    m_unit.SetCounterKinematics([](const std::array<double, 6>&) { return CQV_Matrix(); });
    if (!m_unit.Start(&error)) return false;
    if (SetConfigString(L"HardWarePath", platform::Utf8ToWide(hardware.string())) &&
        SetConfigString(L"Sensor", L"TDV") && SetConfigString(L"EcuAddress", L"127.0.0.1") &&
        SetConfigDword(L"EcuPort", m_unit.Port()))
      return true;
    error = "the settings were not written";
    return false;
  }
  ~SimulatedUnitWorld() { m_unit.Stop(); }

  const ecusim::EcuSimulator& Unit() const { return m_unit; }

 private:
  TempRegistry m_registry;
  ecusim::EcuSimulator m_unit;
};

}  // namespace servertest
