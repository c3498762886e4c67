#include "DemoWorld.h"

#include "DemoCalibration.h"
#include "Files.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <vector>

namespace {

constexpr double kSweepHalfLength = 15.0;  // Z, mm either side of the sphere
// Small sweeps of X and Y (start, step, min, max), so that every axis moves.
constexpr ecusim::AxisSweep kSweepX{-1.0, 0.05, -1.0, 1.0};
constexpr ecusim::AxisSweep kSweepY{-0.5, 0.02, -0.5, 0.5};

}  // namespace

DemoWorld::DemoWorld(const DemoOptions& options)
    : m_options(options),
      m_sphere(CQV_Point(0.0, 117.5, 0.0), 12.5),
      m_wall(CQV_Point(0.0, 130.0, 0.0), CQV_Vector(0.0, -1.0, 0.0)) {
  m_scene.scene.spheres.push_back(m_sphere);
  m_scene.scene.planes.push_back(m_wall);
  const double step = 2.0 * kSweepHalfLength / std::max(1, options.lines - 1);
  m_scene.sweeps[0] = kSweepX;
  m_scene.sweeps[1] = kSweepY;
  m_scene.sweeps[2] = ecusim::AxisSweep{-kSweepHalfLength, step, -kSweepHalfLength, kSweepHalfLength};
}

DemoWorld::~DemoWorld() {
  if (m_unit) m_unit->Stop();
}

CQV_Matrix DemoWorld::Pose(const std::array<double, 6>& counters) {
  CQV_Matrix pose;
  pose[12] = counters[0];
  pose[13] = counters[1];
  pose[14] = counters[2];
  return pose;
}

bool DemoWorld::Start(std::string& error) {
  m_folder = platform::PrivateTempFolder("xelto-demo");
  if (!m_folder.IsValid()) {
    error = "cannot make a temporary folder";
    return false;
  }
  m_hardwareFolder = m_folder.File("hardware");
  const std::string calibrationPath = platform::JoinPath(m_hardwareFolder, std::string("Calibration/") + kCalibrationName);
  const std::vector<std::uint8_t> calibration = DemoCalibrationFile();
  if (!platform::MakeDirectories(platform::DirectoryOf(calibrationPath), &error) ||
      !platform::WriteFileAtomically(calibrationPath, calibration.data(), calibration.size(), &error))
    return false;

  ecusim::Options unitOptions{0, m_options.unitTimeScale, {}, {}};
  unitOptions.sending = m_sendObserver;
  m_unit = std::make_unique<ecusim::EcuSimulator>(unitOptions);
  m_unit->SetScene(m_scene);
  m_unit->SetImageToPlane(&DemoCameraPoint);
  m_unit->SetCounterKinematics(&DemoWorld::Pose);
  m_unit->ModifyState([](ecusim::UnitState& state) { state.doubleSpeed = true; });
  if (!m_unit->Start(&error)) return false;

  if (!SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_hardwareFolder)) ||
      !SetConfigString(L"Sensor", L"TDV") || !SetConfigString(L"EcuAddress", L"127.0.0.1") ||
      !SetConfigDword(L"EcuPort", m_unit->Port()) || !SetLanguage(L"US")) {
    error = "cannot write the settings store";
    return false;
  }
  return true;
}
