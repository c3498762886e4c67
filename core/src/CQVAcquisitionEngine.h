// CQVAcquisitionEngine: the core's acquisition state and the road of a laser
// line: the driver's line callback queues the line with its pose (from the
// encoder counters, or from the host asked with message 31), message 30 tells
// the host that a pair waits, and GetXYZLaserLine converts one pair into
// points of the carrier's frame. One instance lives for the process
// (AcquisitionEngine()); everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <span>

#include "CQVAcquisitionQueues.h"
#include "CQV_Matrix.h"
#include "CQV_Point.h"

class CQV_CalibQD;
class CQV_GenericSensor;

// A window whose command takes the host's poses while it is open (the
// positioning and the scanning window): a pose that joins the queue goes to
// it instead of being announced to the host.
class CQVAcquisitionWindow {
 public:
  virtual ~CQVAcquisitionWindow() = default;
  virtual bool IsAcquisitionWindowOpen() const = 0;
  virtual void OnMachinePosition() = 0;
};

class CQVAcquisitionEngine {
 public:
  // Machine types from 10 on get their poses from the host.
  static constexpr std::int32_t kFirstHostPoseMachineType = 10;

  // A new acquisition: the pitch, the last pose back to identity, and the
  // first line converted after it is kept whatever its pose.
  void ResetPitchFilter(double pitch);
  void SetFirstLine() { m_bFirstLine = true; }

  // The body of the driver's line callback: words of the line (compact
  // form) and, for counter machines, six counter values followed by a
  // status byte (null in the triggered modes).
  void OnLaserLine(std::span<const std::uint16_t> words, const double* counters);

  // A pose from the host (QV_SetMachinePosition) and the host's "no pose".
  // A pose that joins the queue goes to the open positioning window, else
  // to the open scanning window, else message 30 may announce the pair.
  bool SetMachinePosition(const CQV_Matrix& pose, std::uint8_t status);
  bool SetNoMachinePositionAvailable();

  // Takes the oldest line and its pose and converts the line:
  //   p = pose x index x CameraToLaser(row, column) + offset
  // for each of its image points whose laser-plane point is not (0, 0, 0).
  // Pitch filter: unless this is the first line since ResetPitchFilter (or
  // the machine type is 0, which has no pose), a line whose pose lies closer
  // to the last kept pose than pitch - 0.0001 (frame distance of
  // CQV_Matrix::GetDistance; NaN counts as closer) gives 0 points and leaves
  // the last pose as it was.
  // Writes at most kMaxLinePoints points into `points` (3 doubles each);
  // null outputs are not written. Returns the lines queued before the call,
  // or -1: empty queue (7), lock time-out (20, 21), no pose for the line (22,
  // the line is lost).
  int GetXYZLaserLine(const CQV_Matrix& index, const CQV_Point& offset, std::int32_t* pointCount, double* points,
                      double pose[16], std::uint8_t* status);

  // Queues a line with its pose: the host's answer for host poses, the pose
  // of the counters (six values and a status byte) for counter machines. A
  // refused line is traced, stored as the error and told with message 255.
  void QueueLine(std::span<const std::uint16_t> words, const double* counters, const PoseAnswer& answer);
  // Asks the driver for the next line in the synchronous methods (1, 3).
  void RequestNextLine() const;
  bool UsesHostPoses() const { return m_nMachineType >= kFirstHostPoseMachineType; }

  CQVAcquisitionQueues& Queues() { return m_Queues; }

  std::int32_t m_nMachineType = 0;
  std::int32_t m_nMethod = 0;       // 0 free run, 1 and 3 synchronous (a line asked per pose), 4
  std::uint32_t m_nDecimation = 0;
  double m_dPitch = 0.2;
  // The bound driver, asked for the next line in the synchronous methods.
  const CQV_GenericSensor* m_pSensor = nullptr;
  // The windows that take the poses while open (not owned; null for none).
  CQVAcquisitionWindow* m_pPositioningWindow = nullptr;
  CQVAcquisitionWindow* m_pScanWindow = nullptr;

 private:
  // True when the line of this pose passes the pitch filter.
  bool KeepLine(const CQV_Matrix& pose);
  // The open window that takes the poses: positioning first; null for none.
  CQVAcquisitionWindow* OpenWindow() const;

  CQVAcquisitionQueues m_Queues;
  bool m_bFirstLine = false;
  CQV_Matrix m_LastPose;
};

CQVAcquisitionEngine& AcquisitionEngine();

// Converts the image points of a compact line through the calibration and
// the transform, adds the offset, and writes x, y, z of each point whose
// laser-plane point is not (0, 0, 0) into `points` (null: counted only).
// Returns the number of points: at most kMaxLinePoints; 0 for a line that is
// empty, not compact (traced) or longer than kMaxLinePoints.
int ConvertLaserLine(std::span<const std::uint16_t> words, const CQV_Matrix& transform, const CQV_CalibQD& calib,
                     const CQV_Point& offset, double* points);

// The callbacks handed to the scanner driver: the line callback of
// BeginAcquisition and the event callback of BeginDigitization.
void CallbackSensor(std::int32_t wordCount, const std::uint16_t* words, const double* counters);
void fn_error(std::int32_t code);
