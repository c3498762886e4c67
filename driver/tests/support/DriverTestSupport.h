// What the driver's tests share: a settings store and a hardware folder of
// their own with a scanner calibration built in code, scripted message boxes,
// a host window, the application object made on that ground, and the
// control-unit simulator run in-process on loopback.
#pragma once

#include <gtest/gtest.h>

#include "AnswerPacedClock.h"
#include "CQVTDVApp.h"
#include "CalibFixture.h"
#include "EcuSimulator.h"
#include "MessageBox.h"
#include "TempRegistry.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drivertest {

using Bytes = std::vector<std::uint8_t>;

// A calibration over the whole image, rows 0 to 480 and columns 0 to 640, as
// one projective quadrilateral: X = (-40 + 0.167 l) / w,
// Y = (70 + 0.15 c) / w, w = 1 + 0.0003 c, Z = 0. Model "Tavrel RQA", one
// dead pixel (column 4, row 3), calibrated on the given date.
calibtest::CalibSpec FullFieldCalibration(int day = 15, int month = 6, int year = 2021);

// A command frame to the unit: the mark, the code and the payload.
Bytes Frame(std::uint8_t code, const Bytes& payload = {});
void PutU16(Bytes& out, std::uint16_t value);
void PutU32(Bytes& out, std::uint32_t value);
void PutDouble(Bytes& out, double value);

// The thresholded look-up table the unit receives for a threshold.
Bytes ThresholdedLut(std::uint8_t threshold);
// The first index of a LUT frame's table whose entry is not 0: the threshold
// sent; -1 for none.
int ThresholdOf(const Bytes& lutFrame);
// The write-video-settings frame (REGL sub-code 1) with a record of zeros.
Bytes VideoSettingsFrame(std::uint8_t laserPower, std::uint8_t integrationTime, std::uint8_t threshold);

// How long a test waits for what the unit or the driver must do: only a
// guard against a hang, in real time whatever the clock's scale.
constexpr std::chrono::seconds kUnitWait{30};

class DriverTest : public ::testing::Test {
 protected:
  // timeScale: real time per clock millisecond while the test runs, except
  // while the driver waits for an answer the unit will give
  // (AnswerPacedClock.h); the simulator streams on the same scale.
  explicit DriverTest(double timeScale = 0.1);
  ~DriverTest() override;

  // Writes the calibration as Calibration/<name> of the hardware folder and
  // makes it the current one.
  void InstallCalibration(const calibtest::CalibSpec& spec, const std::string& name = "scanner.cal");
  // Makes the application object (constructed and started as the library
  // does) and installs it in the host window.
  CQVTDVApp& MakeApp();
  // Starts the simulator and points the settings at its port.
  void StartUnit();
  // BeginSensor(0) on a started unit; the requests of the start are left
  // out of Requests() from then on.
  void StartSensor();
  // A started sensor for the next run of a re-entry loop: when the last run
  // ended the core, on a new application object once the unit saw the old
  // connection go.
  void StartSensorAgainIfEnded();
  // EndSensor, then waits until the unit saw the connection close: the stop
  // request has then arrived and the next start finds the unit free.
  bool EndSensorAndWaitForClose();
  // Closes the video window, ends the sensor and uninstalls the driver, as
  // a host that ends; waits until the unit saw the connection go and lets
  // the windows closed go.
  void EndDriver();

  // Pumps every message (one pump) until the condition holds; false when it
  // does not within kUnitWait.
  static bool PumpUntil(const std::function<bool()>& condition);
  static void PumpFor(std::uint32_t clockMs);
  // Shortens the clock's waits that end by their time-out further (or
  // lengthens them): the test's time scale from now on.
  void SetTimeScale(double scale) { m_clock->SetShortScale(scale); }
  // The unit drops the connection: the waits of the driver from now on end
  // without an answer, at the test's time scale (until PaceAnswers).
  void DropUnitConnection() {
    m_clock->PaceAnswers(false);
    m_sim.ClosePeer();
  }
  void PaceAnswers() { m_clock->PaceAnswers(true); }
  // The request frames the unit received (since the sensor start, when
  // StartSensor ran), oldest first.
  std::vector<Bytes> Requests() const;
  // Waits (pumping) until the unit received at least that many requests.
  bool WaitForRequests(std::size_t count) const;
  // The requests whose code is the given one.
  std::vector<Bytes> RequestsWithCode(std::uint8_t code) const;
  // The last stream the unit was asked to start (request 130) was stopped
  // (131) after it, or none was started.
  bool StreamStopped() const;

  TempRegistry m_registry;
  calibtest::TempFolder m_hardware;
  platform::ScriptedMessageBoxResponder m_boxes;
  std::unique_ptr<QWidget> m_host;
  std::unique_ptr<CQVTDVApp> m_app;
  ecusim::EcuSimulator m_sim;
  std::unique_ptr<AnswerPacedClock> m_clock;
  std::size_t m_requestMark = 0;
  calibtest::TempFolder m_firmware;  // the driver's firmware package folder, empty unless a test fills it
};

}  // namespace drivertest
