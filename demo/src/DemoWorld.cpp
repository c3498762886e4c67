#include "DemoWorld.h"

#include "CQV_AxisMachine.h"
#include "DemoCalibration.h"
#include "Files.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kSweepHalfLength = 15.0;  // Z, mm either side of the sphere
// Small sweeps of X and Y (start, step, min, max), so that every axis moves.
constexpr ecusim::AxisSweep kSweepX{-1.0, 0.05, -1.0, 1.0};
constexpr ecusim::AxisSweep kSweepY{-0.5, 0.02, -0.5, 0.5};
// The head's sweep: X and Y move the sphere across the scanner's field
// (+-15 mm in 27 and 34 lines), Z crosses it (+-8 mm in 20), A turns the
// scanner +-40 degrees around it (in 100), B rolls it +-60 degrees about its
// line of sight (in 50): the lines cut the sphere in many planes, and it is
// seen in many places of the field.
constexpr ecusim::AxisSweep kHeadSweepX{-15.0, 1.1, -15.0, 15.0};
constexpr ecusim::AxisSweep kHeadSweepY{-12.0, 0.7, -12.0, 12.0};
constexpr ecusim::AxisSweep kSweepZ{-8.0, 0.8, -8.0, 8.0};
constexpr ecusim::AxisSweep kSweepA{-40.0, 0.8, -40.0, 40.0};
constexpr ecusim::AxisSweep kSweepB{-60.0, 2.4, -60.0, 60.0};
// The head's axes cross at the sphere's centre (the machine at 0).
constexpr double kHeadCentreY = 117.5;

CQV_Matrix Translation(double x, double y, double z) { return CQV_Matrix(x, y, z, 0.0, 0.0, 0.0); }

// The rotation by an angle in degrees about the frame's X, Y or Z axis (0,
// 1, 2), column-major.
CQV_Matrix Rotation(int axis, double degrees) {
  const double radians = degrees * std::numbers::pi / 180.0;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  CQV_Matrix m;
  m[4 * i + i] = m[4 * j + j] = std::cos(radians);
  m[4 * i + j] = std::sin(radians);
  m[4 * j + i] = -std::sin(radians);
  return m;
}
CQV_Matrix RotationX(double degrees) { return Rotation(0, degrees); }
CQV_Matrix RotationY(double degrees) { return Rotation(1, degrees); }
CQV_Matrix RotationZ(double degrees) { return Rotation(2, degrees); }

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

// The head: A turns about the vertical line through its centre, B about
// the horizontal line of sight that A turned. Its end frame has X along the
// line of sight (a rotary axis turns about its frame's X axis).
CQV_Matrix DemoWorld::HeadPose(const std::array<double, 6>& counters) {
  return Pose(counters) * Translation(0.0, kHeadCentreY, 0.0) * RotationZ(counters[3]) * RotationY(counters[4]) *
         RotationZ(90.0);
}

// The scanner looks along the head's X axis from 117.5 mm before its
// centre, slightly turned and offset.
const CQV_Matrix& DemoWorld::MountingTruth() {
  static const CQV_Matrix mounting = RotationZ(-90.0) * Translation(1.2, -kHeadCentreY - 0.8, 2.0) *
                                     RotationZ(1.0) * RotationY(-2.0) * RotationX(1.5);
  return mounting;
}

const CQV_Matrix& DemoWorld::NominalMounting() {
  static const CQV_Matrix mounting = RotationZ(-90.0) * Translation(0.0, -kHeadCentreY, 0.0);
  return mounting;
}

void DemoWorld::SweepHead() {
  ecusim::SceneDescription head = m_scene;
  head.sweeps = {};
  head.sweeps[0] = kHeadSweepX;
  head.sweeps[1] = kHeadSweepY;
  head.sweeps[2] = kSweepZ;
  head.sweeps[3] = kSweepA;
  head.sweeps[4] = kSweepB;
  m_unit->SetScene(head);
}

void DemoWorld::SweepScan() { m_unit->SetScene(m_scene); }

// The machine of the rotary head as the kit describes it: axes X, Y, Z, A,
// B on counters 1 to 5, each turning about its frame's X axis: A's frame
// puts that axis on the vertical through the head's centre, B's on the line
// of sight.
bool DemoWorld::WriteHeadMachine(std::string& error) const {
  CQV_AxisMachine machine;
  const CQV_Matrix xToZ = RotationY(-90.0);
  CQV_Matrix zToX = xToZ;
  zToX.InvertRigid();
  const CQV_Matrix frames[5] = {CQV_Matrix(), CQV_Matrix(), CQV_Matrix(), Translation(0.0, kHeadCentreY, 0.0) * xToZ,
                                zToX * RotationZ(90.0)};
  for (int i = 0; i < 5; ++i) {
    CQV_Axis& axis = *machine.GetAxis(i);
    axis.SetLetter("XYZAB"[i]);
    axis.SetFrame(frames[i]);
    axis.m_plugNumber = i + 1;
    axis.m_counterFactor = 1.0;
    axis.m_counterFactorSign = true;
    axis.m_driverFactor = 1.0;
  }
  machine.FillDriverParameters();
  if (!machine.Save(platform::Utf8ToWide(kMachineName))) {
    error = std::string("cannot write the machine file ") + kMachineName;
    return false;
  }
  return true;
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
  const bool head = m_options.rotaryHead;
  m_unit->SetCounterKinematics([this, head](const std::array<double, 6>& counters) {
    ++m_renderedLines;
    return head ? HeadPose(counters) * MountingTruth() : Pose(counters);
  });
  m_unit->ModifyState([](ecusim::UnitState& state) { state.doubleSpeed = true; });
  if (!m_unit->Start(&error)) return false;

  if (!SetConfigString(L"HardWarePath", platform::Utf8ToWide(m_hardwareFolder)) ||
      !SetConfigString(L"Sensor", L"TDV") || !SetConfigString(L"EcuAddress", L"127.0.0.1") ||
      !SetConfigDword(L"EcuPort", m_unit->Port()) || !SetLanguage(L"US")) {
    error = "cannot write the settings store";
    return false;
  }
  if (!m_options.rotaryHead) return true;
  // The high-level start takes the machine file and the calibration named
  // here; with Pembrel the positioning of a counter machine finds the
  // mounting's rotation too, from the head's turns.
  if (!SetCurrentMachine(platform::Utf8ToWide(kMachineName)) ||
      !SetCurrentMire(platform::Utf8ToWide(kCalibrationName)) || !SetConfigByte(L"Pembrel", 1)) {
    error = "cannot write the settings store";
    return false;
  }
  return WriteHeadMachine(error);
}
