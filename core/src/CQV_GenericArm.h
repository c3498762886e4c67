// CQV_GenericArm: a machine description of an arm that binds the arm's
// plug-in. Constructing it names the class-wide arm plug-in, clears the arm
// positioning, loads the current machine file's arm section, then opens
// <folder of the host program>/<short>/QV<short>.so (that folder current
// during the load, the previous current folder restored) and binds the 13
// required exports and ProbeCalibration when present.
//
// Valid when all 13 were found, and for an empty short name (a description
// without a library, no message). A library that does not load shows message
// 668, one that lacks an export message 669 and is released. A call whose
// export is missing answers without calling: false for the boolean calls,
// -1 for the others.
#pragma once

#include <cstdint>
#include <string>

#include "ArmFunctions.h"
#include "CQVVM.h"
#include "DynamicLibrary.h"

class CQV_GenericArm : public CQVVM {
  XELTO_DECLARE_SERIAL(CQV_GenericArm)

 public:
  CQV_GenericArm();  // an empty short name
  explicit CQV_GenericArm(const std::wstring& shortName);
  ~CQV_GenericArm() override;
  CQV_GenericArm(const CQV_GenericArm&) = delete;
  CQV_GenericArm& operator=(const CQV_GenericArm&) = delete;

  // The arm description: version 12, machine type 2 and the class-wide arm section.
  void Serialize(platform::Archive& archive) override;

  bool IsValid() const { return m_bValid; }
  bool IsLibraryLoaded() const { return m_library.IsOpen(); }

  bool IsConnected() override;
  int BeginArm() override;
  int EndArm() override;
  int EndAcquisition() override;
  bool IsArm() const override;

  virtual int BeginAcquisition(int mode);
  virtual int GetAcquisitionMode();
  // Pose buffers hold 16 doubles; button buffers one byte per button.
  virtual int GetCurrentPosition(double pose[16], std::uint8_t* buttons);
  virtual int GetTriggeredPosition(double pose[16], std::uint8_t* buttons);
  virtual int GetButtonState(std::uint8_t* buttons);
  virtual bool GetParameter(const char* name, void* value);
  virtual bool SetParameter(const char* name, const void* value);
  virtual bool HasPropertiesWindow();
  virtual int PropertiesWindow(void* parentWindow);

  bool HasProbeCalibration() const { return m_functions.ProbeCalibration != nullptr; }
  // The plug-in's probe calibration (ArmInterface.h); -1 when it has none.
  int ProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord, double sphereDiameter);

 private:
  void BindPlugin(const std::wstring& shortName);

  platform::DynamicLibrary m_library;
  bool m_bValid = false;
  ArmFunctions m_functions;
};
