// The world of the demo: a settings store and a hardware folder of its own
// (the calibration of DemoCalibration.h), the control-unit simulator on an
// ephemeral loopback port, and what it looks at: a 25 mm sphere resting on a
// wall, swept by a counter machine whose X, Y and Z axes carry the scanner.
// Everything it knows is the truth the scan is checked against, computed
// without the kit: the camera of DemoCalibration.h and the machine's
// translation by its three counters.
//
// With a rotary head the X, Y and Z axes carry a head of two rotary axes
// (counters 4 and 5, degrees) whose centre is the sphere's centre while
// the machine is at 0: A turns about the vertical, B rolls about the line
// of sight that A turned. The scanner sits on the head with a mounting that
// a positioning finds (nominally looking at the centre from 117.5 mm, in
// truth slightly turned and offset). The machine file of that machine is
// the current machine.
#pragma once

#include "CQV_Matrix.h"
#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "EcuSimulator.h"
#include "PrivateTempFolder.h"

#include <array>
#include <atomic>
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
  // The scanner on the rotary head (above).
  bool rotaryHead = false;
};

class DemoWorld {
 public:
  static constexpr const char* kCalibrationName = "demo.cal";
  // The machine file of the rotary head, in the hardware folder.
  static constexpr const char* kMachineName = "demo.par";
  // Lines of a head sweep: A across its range and back.
  static constexpr int kHeadSweepLines = 200;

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
  // With the rotary head: the pose of the head's end for the counters (X,
  // Y, Z, A, B), and the scanner's mounting on it.
  static CQV_Matrix HeadPose(const std::array<double, 6>& counters);
  static const CQV_Matrix& MountingTruth();
  // The mounting as designed, which a positioning starts from.
  static const CQV_Matrix& NominalMounting();
  // The counters' motion from the next line on: all five sweep the head
  // around the sphere, or the scan's sweep (A and B at 0).
  void SweepHead();
  void SweepScan();
  // Lines the unit has rendered with the laser on.
  long RenderedLines() const { return m_renderedLines; }
  const std::string& HardwareFolder() const { return m_hardwareFolder; }
  ecusim::EcuSimulator& Unit() { return *m_unit; }

 private:
  DemoOptions m_options;
  platform::PrivateTempFolder m_folder;  // holds the hardware folder; goes after the unit
  std::string m_hardwareFolder;
  bool WriteHeadMachine(std::string& error) const;

  ecusim::SceneDescription m_scene;
  std::atomic<long> m_renderedLines{0};
  CQV_Sphere m_sphere;
  CQV_Plane m_wall;
  std::function<void(std::span<const std::uint8_t>)> m_sendObserver;
  std::unique_ptr<ecusim::EcuSimulator> m_unit;
};
