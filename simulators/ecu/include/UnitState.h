// What the control unit remembers between requests. Tests read a copy of it
// and may change it (release, head state, installed programs ...) to play a
// unit of another kind.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EcuProtocol.h"

namespace ecusim {

struct DeadPixel {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  bool operator==(const DeadPixel&) const = default;
};

// The automatic video set-up as C_ENABLE_AUTOMATIC_VIDEO_SETTINGS sets it.
struct AutomaticVideo {
  bool enabled = false;
  double laserWidth = 0.0;
  std::uint8_t laserPower = 0;
  std::uint8_t integrationTime = 0;
  std::uint8_t lutThreshold = 0;
  double delta = 0.0;
};

// One encoder input as C_QCNT2MM sub-code 23 sets it.
struct CounterAxis {
  std::uint8_t typeCode = 7;
  double factor = 1.0;
};

enum class Acquisition {
  Idle,
  Lines,           // continuous lines at the divider's rate
  TriggeredLines,  // lines at the divider's rate, each with a trigger pulse
  VideoLines,      // the video window's line stream
  CameraVideo,     // camera images
  OneShot,         // one line per C_REQUEST_ACQUISITION
  Positions,       // counter values only
};

struct AcquisitionState {
  Acquisition mode = Acquisition::Idle;
  std::uint8_t divider = 1;
  std::uint8_t decimation = 1;
  std::uint8_t triggerVariant = 0;
  std::uint8_t shotMode = 0;
  bool shotArmed = false;  // a requested shot waits for the external trigger
};

// The machine-driver program on the unit and the axes it drives.
struct MachineDriverState {
  std::string name = "CN400 C400_05";  // the name it reports once installed
  std::array<std::uint8_t, kAxisBlockSize> parameters{};
  bool parametersReceived = false;
  std::array<double, kMachineAxes> positions{};
  std::array<double, kMachineAxes> speeds{};
  std::uint8_t motorMode = 0;
  std::array<std::uint8_t, 2> modes{};
  bool positionsKept = false;  // the detection's second flag: the axes kept their positions
};

struct UnitState {
  // Identity.
  std::uint16_t release = 45;
  std::uint16_t headState = 1;  // 0: no scanner head
  std::uint8_t scannerFirmware = 5;
  bool doubleSpeed = false;  // base frequency 34 Hz instead of 17 Hz

  // Switches and inputs.
  bool sensorOn = true;
  bool keepSensorOnAtStop = false;
  std::uint8_t hardwareFilter = 0;
  bool hardwareFilterEnabled = false;
  std::uint16_t triggerDuration = 0;
  std::uint8_t output = 0;
  std::uint8_t input = 0;

  // Video values.
  std::uint8_t laserPower = 6;
  std::uint8_t integrationTime = 4;
  std::uint8_t idleLaserPower = 0;
  bool laserPermanent = false;
  bool blueLed = false;
  int laserWidth = 4;  // pixels, reported in each line's trailer
  std::array<std::uint8_t, kVideoRecordSize> videoRecord{};
  std::array<std::uint8_t, kLutSize> lut{};
  AutomaticVideo automaticVideo;
  std::vector<DeadPixel> deadPixels;       // the table the host uploaded
  std::vector<DeadPixel> defectivePixels;  // the camera's own faults, stuck bright
  // The laser-free camera picture at an integration time index (640 x 480
  // grey levels, top row first) in place of the plain background.
  std::map<std::uint8_t, std::vector<std::uint8_t>> cameraPictures;

  // Encoder counters.
  std::array<CounterAxis, kCounterCount> counterAxes{};
  std::array<double, kCounterCount> counters{};  // the values reported now
  bool presetDone = false;

  // Streaming.
  AcquisitionState acquisition;
  bool touchProbe = false;
  std::uint8_t touchProbeMode = 0;
  std::uint64_t linesSent = 0;
  std::uint64_t triggerPulses = 0;

  MachineDriverState machineDriver;
};

}  // namespace ecusim
