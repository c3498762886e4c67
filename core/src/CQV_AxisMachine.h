// CQV_AxisMachine: a machine description with its axes. It composes the pose
// of the scanner from six axis values, fills the counter-machine record that
// the scanner driver receives, and loads and stores the three kinds of
// machine file (CQVVM.h gives the file's frame and the arm section).
//
// Axis-machine section (type 1): flags 1, 2, 3 (int32 booleans), driver path
// (text), flag 4, value 1 (double), flag 5, value 2, flag 6, value 3, flag 7,
// six machine values (doubles), then the six axes (CQV_Axis.h).
// Driver-machine section (type 3): machine-driver name, driver text, flag 2,
// flag 1, driver path, and a second driver path when the name is
// "Renishaw controller".
//
// The core keeps one of these, the counter machine (CounterMachine()).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "CQV_Axis.h"
#include "CQV_Matrix.h"
#include "CounterMachineRecord.h"
#include "Serializable.h"

class CQV_AxisMachine : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_AxisMachine)

 public:
  static constexpr int kAxisCount = 6;
  // The file of rotary-axis calibration points, in the current folder.
  static constexpr const char* kAxisImportFile = "positionnements.txt";

  CQV_AxisMachine();
  CQV_AxisMachine(const CQV_AxisMachine& other);
  CQV_AxisMachine& operator=(const CQV_AxisMachine& other);
  // Ends and releases the axis-correction plug-in when this description's
  // load kept it.
  ~CQV_AxisMachine() override;

  // Stores version 12, the machine type and its section. Loads the same; a
  // version other than 12 or an unknown machine type throws ArchiveException
  // before anything changes. After a type-1 or type-3 section the
  // counter-machine record is rebuilt.
  void Serialize(platform::Archive& archive) override;

  // The pose for six axis values (X, Y, Z, A, B, C): the kept
  // axis-correction plug-in corrects a copy of them first; each value goes
  // to the axis of its letter; pose = base x (frame x value matrix) of each
  // axis in file order, up to the first absent axis.
  void ComputePosition(const double values[6]);
  // Copies the last composed pose (16 doubles); true.
  bool GetMatrix(double pose[16]) const;
  const CQV_Matrix& GetPose() const { return m_pose; }

  // Index 0 to 5 of the first axis with that letter, -1 when none.
  int FindAxis(char letter) const;
  // Fills the axis map for the letters X, Y, Z, A, B, C.
  void MapAxisLetters();
  // The axis at an index, or null outside 0 to 5.
  CQV_Axis* GetAxis(int index);
  const CQV_Axis* GetAxis(int index) const;
  // For the letters X, Y, Z, A, B, C: the index of its axis, or -1.
  const std::array<int, kAxisCount>& GetAxisMap() const { return m_axisMap; }

  // Rebuilds the counter-machine record from the axes; true.
  bool FillDriverParameters();
  // The record handed to the driver by address (QV_InitMachine writes the
  // first three slots of a host's description into it).
  CounterMachineRecord& GetDriverParameters() { return m_record; }
  const CounterMachineRecord& GetDriverParameters() const { return m_record; }

  // Loads the machine file (empty name: the CurrentMachine setting; the
  // hardware-folder location rule). False, with the description unchanged,
  // for no name, a file that cannot be read, an empty file or a file that is
  // not a machine file of version 12. Then, for an axis machine, applies a
  // complete "positionnements.txt" of the current folder to rotary fourth
  // and fifth axes and stores the file when that changed them; sets the base
  // and the trailing-rotary matrix; reloads the axis-correction plug-in;
  // normalises an arm name. The file name becomes the file's path.
  bool Load(const std::wstring& name);
  // Stores the description, replacing the file atomically. A non-empty name
  // goes through the location rule and becomes the file name; an empty one
  // keeps the current file name (a path). False with no file name, and
  // after a message box when the file cannot be written.
  bool Save(const std::wstring& name);
  // Ends and releases the axis-correction plug-in; true.
  bool UnloadPlugins();

  const std::wstring& GetFileName() const { return m_fileName; }
  std::uint16_t GetVersion() const { return m_version; }
  const CQV_Matrix& GetBase() const { return m_base; }
  const CQV_Matrix& GetTrailingRotaryMatrix() const { return m_trailingRotary; }

  // The fields of the machine file.
  std::wstring m_name;        // arm display name, or machine-driver name
  std::wstring m_driverText;  // second text of a driver-machine file
  std::int32_t m_machineType = 1;
  bool m_flags[7] = {false, false, false, true, true, false, false};  // flags 1 to 7
  double m_values[3] = {double(0.03f), double(0.05f), 1.0};          // values 1 to 3
  double m_machineValues[6] = {};
  bool m_armPositioned = false;
  CQV_Matrix m_armMatrix;
  std::wstring m_driverPath;
  std::wstring m_secondDriverPath;

 private:
  void SerializeAxisSection(platform::Archive& archive);
  void SerializeDriverSection(platform::Archive& archive);
  void SerializeArmSection(platform::Archive& archive);
  // The rotary-axis import of Load; true when it changed the axes.
  bool ImportAxisCalibration();
  void ComputeBase();
  void ComputeTrailingRotary();

  std::wstring m_fileName;
  std::uint16_t m_version = 0;
  CQV_Matrix m_pose;
  CQV_Matrix m_base;
  CQV_Matrix m_trailingRotary;
  CQV_Axis m_axes[kAxisCount];
  std::array<int, kAxisCount> m_axisMap = {-1, -1, -1, -1, -1, -1};
  CounterMachineRecord m_record{};
};

// The core's counter machine, used by the acquisition engine, the machine
// initialisation and the machine dialog.
CQV_AxisMachine& CounterMachine();
