// CCommandDispatcher: executes the client's requests one frame at a time
// (XeltoProtocol.h). Each request passes its length rule (CommandRules.h),
// is decoded at its offsets, calls one export of the core and is answered
// with one reply frame. A request of a wrong length gets the trace "Error!
// Bad command size" and no reply; ids without a row get no reply at all.
//
// The core's client messages become pushed frames 37, and the end of a
// high-level scan the pushed frame 105 (ServerEvents.h), sent through the
// same sender, so that they arrive before the reply of the call that caused
// them. One dispatcher lives at a time. Loop thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "WireBytes.h"
#include "XeltoCore.h"

class CCommandDispatcher {
 public:
  // Sends one whole frame to the client.
  using FrameSender = std::function<void(FrameWriter& frame)>;

  // `mainWindow` is the server's main window: the core's host window.
  CCommandDispatcher(QV_HWND mainWindow, FrameSender send);
  ~CCommandDispatcher();

  CCommandDispatcher(const CCommandDispatcher&) = delete;
  CCommandDispatcher& operator=(const CCommandDispatcher&) = delete;

  // One request: the payload starts with the id.
  void ExecuteCommand(const std::uint8_t* payload, std::size_t length);

  // True when the id has a handler (every request id has one).
  static bool IsServed(std::uint8_t id);

  // Sends a frame unless its payload exceeds what a client's ring can take
  // (traced and dropped then). Used for replies and pushed frames.
  void Send(FrameWriter& frame);

 private:
  using Handler = void (CCommandDispatcher::*)(const WireReader& request);
  static Handler FindHandler(std::uint8_t id);

  // Replies.
  void ReplyStandard(std::uint8_t id, bool result);
  // [id][result][error] with the error read now, for longer replies.
  static FrameWriter BeginReply(std::uint8_t id, bool result, std::size_t reserve = 16);
  static std::uint8_t TakeErrorByte();
  // Window handles of the wire: a window of the core as a 32-bit handle of
  // this process, and back (anything this server did not hand out is none).
  static std::uint32_t HandleOfWindow(QV_HWND window);
  static QV_HWND WindowOfHandle(std::uint32_t handle);

  // Initialisation and the library frame (DispatchInit.cpp).
  void InitXelto(const WireReader& request);
  void EndXelto(const WireReader& request);
  void InitMachine(const WireReader& request);
  void GetLastErrorString(const WireReader& request);
  void SetApplicationHwnd(const WireReader& request);

  // Counter presets, video and sensor settings, calibration list
  // (DispatchSettings.cpp).
  void SetPresetAxis(const WireReader& request);
  void GetPresetAxis(const WireReader& request);
  void SetVideoSettings(const WireReader& request);
  void GetVideoSettings(const WireReader& request);
  void OpenVideoSettingWindow(const WireReader& request);
  void IsVideoSettingWindowOpened(const WireReader& request);
  void LockVideoSetting(const WireReader& request);
  void UnlockVideoSetting(const WireReader& request);
  void CloseVideoSettingWindow(const WireReader& request);
  void GetVideoSettingRecorded(const WireReader& request);
  void SetVideoSettingByName(const WireReader& request);
  void SetLaserPermanent(const WireReader& request);
  void SetBlueLED(const WireReader& request);
  void SetHardwareFilter(const WireReader& request);
  void SetExternalTriggerDuration(const WireReader& request);
  void OpenDrawingParametersWindow(const WireReader& request);
  void GetSensorType(const WireReader& request);
  void SetSensorState(const WireReader& request);
  void GetHardwareFilter(const WireReader& request);
  void OpenScannerPropertiesWindow(const WireReader& request);
  void GetCalibrationFileList(const WireReader& request);

  // Acquisition (DispatchAcquisition.cpp).
  void SetSphereCenter(const WireReader& request);
  void GetCalibrationMatrix(const WireReader& request);
  void StartScan(const WireReader& request);
  void PauseScan(const WireReader& request);
  void SetMachinePosition(const WireReader& request);
  void InitAcquisition(const WireReader& request);
  void BeginAcquisition(const WireReader& request);
  void EndAcquisition(const WireReader& request);
  void GetXYZLaserLine(const WireReader& request);
  void GetLaserLine(const WireReader& request);
  void SetNoMachinePositionAvailable(const WireReader& request);

  // `count` index records of the request from the offset (its length rule
  // checked that they are there).
  template <typename Record>
  static std::vector<Record> ReadRecords(const WireReader& request, std::size_t offset, std::uint8_t count) {
    std::vector<Record> records(count);
    request.Copy(offset, records.data(), sizeof(Record) * count);
    return records;
  }

  // The positioning window (DispatchPositioning.cpp): ids 24 and 58 differ
  // in their records and their core call.
  template <typename Record, typename Open>
  void OpenPositioning(const WireReader& request, Open open);
  void OpenPositioningWindow(const WireReader& request);
  void OpenPositioningWindowExt(const WireReader& request);
  void IsPositioningWindowOpened(const WireReader& request);
  void StartScannerAcqPositioning(const WireReader& request);
  void StopScan(const WireReader& request);

  // The scanning window (DispatchScanWindow.cpp): ids 34 and 59 likewise.
  template <typename Record, typename Open>
  void OpenScanWindow(const WireReader& request, Open open);
  void OpenScanWindowShort(const WireReader& request);
  void OpenScanWindowExt(const WireReader& request);

  // The high-level calls (DispatchHighLevel.cpp).
  void HighLevelInitialize(const WireReader& request);
  void HighLevelVideoSetup(const WireReader& request);
  void HighLevelPositioning(const WireReader& request);
  void HighLevelScan(const WireReader& request);
  void HighLevelOptions(const WireReader& request);

  // Positioning toolpath and sphere calibration (DispatchSphere.cpp).
  void GetPositioningToolpath(const WireReader& request);
  void SphereCalibrationBegin(const WireReader& request);
  void SphereCalibrationAddLaserLine(const WireReader& request);
  void SphereCalibration(const WireReader& request);

  // Touch-probe calibration (DispatchProbe.cpp).
  void ProbeOpenCalibrationWindow(const WireReader& request);
  void ProbeAddPosition(const WireReader& request);
  void ProbeDelLastPosition(const WireReader& request);
  void ProbeGetCalibration(const WireReader& request);
  void BeginProbeCalibration(const WireReader& request);
  void ProbeCalibrationEnd(const WireReader& request);

  QV_HWND m_mainWindow;
  FrameSender m_send;

  // The sphere calibration's parameters (id 54) and lines (id 55, oldest
  // first), kept until id 56 runs it.
  struct SphereParameters {
    double mounting[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    QV_BOOL orientation = 0;
    std::int32_t capSide = 0;
    double diameter = 0.0;
  };
  struct SphereLine {
    std::vector<double> points;  // x, y, z of each point
    double pose[16];
    std::uint8_t tag = 0;
  };
  SphereParameters m_sphere;
  std::vector<SphereLine> m_sphereLines;
};
