// The world of the demo: a settings store and a hardware folder of its own
// (the calibration of DemoCalibration.h), the control-unit simulator on an
// ephemeral loopback port, and what it looks at: a 25 mm sphere resting on a
// wall, swept by a counter machine whose X, Y and Z axes carry the scanner.
// Everything it knows is the truth the scan is checked against, computed
// without the kit: the camera of DemoCalibration.h and the machine's
// translation by its three counters.
#pragma once

#include "CQV_Matrix.h"
#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "EcuSimulator.h"
#include "PrivateTempFolder.h"

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct DemoOptions {
  // Lines of the sweep: the Z axis crosses the sphere in this many steps.
  int lines = 61;
  // Multiplies the simulator's streaming periods (1: the unit's real rate).
  double unitTimeScale = 1.0;
};

class DemoWorld {
 public:
  static constexpr const char* kCalibrationName = "demo.cal";

  explicit DemoWorld(const DemoOptions& options);
  ~DemoWorld();
  DemoWorld(const DemoWorld&) = delete;
  DemoWorld& operator=(const DemoWorld&) = delete;

  // Makes the folders, writes the calibration and the settings (hardware
  // folder, unit address and port, driver name, language) into the settings
  // store named by XELTO_REGISTRY_DIR, and starts the unit. False, with a
  // text, when any of it fails.
  bool Start(std::string& error);
  // Before Start: called on the unit's socket thread just before each write
  // to the host's socket, with the bytes that write offers.
  void ObserveSending(std::function<void(std::span<const std::uint8_t>)> observer) {
    m_sendObserver = std::move(observer);
  }

  const ecusim::SceneDescription& Scene() const { return m_scene; }
  const CQV_Sphere& Sphere() const { return m_sphere; }
  const CQV_Plane& Wall() const { return m_wall; }
  // The scanner's pose for the counter values: the translation by the X, Y
  // and Z counters (the first three).
  static CQV_Matrix Pose(const std::array<double, 6>& counters);
  const std::string& HardwareFolder() const { return m_hardwareFolder; }
  ecusim::EcuSimulator& Unit() { return *m_unit; }

 private:
  DemoOptions m_options;
  platform::PrivateTempFolder m_folder;  // holds the hardware folder; goes after the unit
  std::string m_hardwareFolder;
  ecusim::SceneDescription m_scene;
  CQV_Sphere m_sphere;
  CQV_Plane m_wall;
  std::function<void(std::span<const std::uint8_t>)> m_sendObserver;
  std::unique_ptr<ecusim::EcuSimulator> m_unit;
};
