// What the positioning command and its window ask of the core's application
// object, which lives above the windows: the sensor start, the driver, the
// index table, the arm plug-in and the dialogs of the core's calls.
#pragma once

#include <cstdint>

class CQVToolkitIndexTable;
class CQV_ArmPlugin;
class CQV_GenericSensor;
class QWidget;

class CQV_PositioningHost {
 public:
  virtual ~CQV_PositioningHost() = default;

  // The core is initialised (machine type and acquisition method are set).
  virtual bool IsInitialised() const = 0;
  // The host's window when it is a widget of this process, else null.
  virtual QWidget* GetHostWindow() const = 0;
  // The sensor start every operation needing the scanner runs first; with
  // checkPresence an absent sensor fails.
  virtual bool PrepareSensor(bool checkPresence) = 0;
  // The bound scanner driver, or null.
  virtual const CQV_GenericSensor* GetSensor() const = 0;
  // The position of the frequency of the acquisition (the driver's code - 1).
  virtual std::int32_t GetFrequencyPosition() const = 0;
  virtual CQVToolkitIndexTable& GetIndexTable() = 0;
  // The arm plug-in bound by the high-level start, or null.
  virtual const CQV_ArmPlugin* GetArm() const = 0;
  // Counter machines whose counters were not preset since the unit started:
  // the preset dialog over the host's window; OK presets them.
  virtual void AskCounterPresets() = 0;
  // Locks the video settings while the driver's video-settings window is
  // visible; true when this call locked them (Unlock is then due).
  virtual bool LockVisibleVideoSetting() = 0;
  virtual void UnlockVideoSetting() = 0;
};

// Locks a visible video-settings window for its lifetime.
class PositioningVideoLock {
 public:
  explicit PositioningVideoLock(CQV_PositioningHost& host) : m_host(host), m_locked(host.LockVisibleVideoSetting()) {}
  ~PositioningVideoLock() {
    if (m_locked) m_host.UnlockVideoSetting();
  }
  PositioningVideoLock(const PositioningVideoLock&) = delete;
  PositioningVideoLock& operator=(const PositioningVideoLock&) = delete;

 private:
  CQV_PositioningHost& m_host;
  bool m_locked;
};
