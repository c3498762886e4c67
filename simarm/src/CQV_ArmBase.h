// CQV_ArmBase: the arm interface as a class. An arm plug-in's exports
// forward to one object of a class derived from it; ProbeCalibration works
// on the poses alone and is the same for every such arm.
#pragma once

#include <cstdint>

class CQV_ArmBase {
 public:
  virtual ~CQV_ArmBase() = default;

  virtual bool IsConnected() = 0;
  virtual int BeginArm() = 0;
  virtual int EndArm() = 0;
  virtual int BeginAcquisition(int mode) = 0;
  virtual int GetAcquisitionMode() = 0;
  virtual int EndAcquisition() = 0;
  // Pose buffers hold 16 doubles; button buffers one byte per button.
  virtual int GetCurrentPosition(double pose[16], std::uint8_t* buttons) = 0;
  virtual int GetTriggeredPosition(double pose[16], std::uint8_t* buttons) = 0;
  virtual int GetButtonState(std::uint8_t* buttons) = 0;
  virtual bool GetParameter(const char* name, void* value) = 0;
  virtual bool SetParameter(const char* name, const void* value) = 0;
  virtual bool HasPropertiesWindow() = 0;
  virtual int PropertiesWindow(void* parentWindow) = 0;

  // The probe's tip offset in the end frame from count poses (16 doubles
  // each, column-major) taken while the probe touched a reference:
  //  - method 1, a sphere of known diameter touched by the probe's ball
  //    (the record's ball diameter at offset 56): the probe identification
  //    with the radius (sphereDiameter + ball diameter) / 2;
  //  - method 2, pivot: the tip stayed on one point while the arm turned.
  // On success writes the tip offset (offsets 24, 32, 40) and sigma (48) of
  // the 72-byte probe record, offers the record to SetParameter("Probe")
  // and answers 0. Answers 59 for another method and 60 when the poses
  // cannot calibrate (too few, degenerate, or an identification that does
  // not converge); the record is then untouched.
  int ProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord, double sphereDiameter);
};
