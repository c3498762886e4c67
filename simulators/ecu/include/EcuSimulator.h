// The scanner's control unit, simulated on loopback: it listens on
// 127.0.0.1, serves one host connection at a time on a thread of its own
// (plain sockets and poll), answers every command of the unit's protocol and
// streams laser lines rendered from a scene. Tests run it in-process and
// switch its faults at run time; the program xelto-ecusim runs it alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ControlUnit.h"

namespace ecusim {

struct Options {
  std::uint16_t port = 0;  // 0: an ephemeral port, see Port()
  double timeScale = 1.0;  // multiplies every streaming period
  // Diagnostics of the unit, none by default. Called on the unit's thread
  // with the unit locked: it must not call back into the simulator.
  TracePrinter trace;
  // Watches the bytes going to the host, none by default: called on the
  // unit's socket thread just before each write to the host's socket, with
  // the bytes that write offers (benchmarks time the frames from there). It
  // must not call back into the simulator.
  std::function<void(std::span<const std::uint8_t>)> sending;
};

enum class Fault {
  Silence,         // requests are logged but nothing is sent at all
  FailureReplies,  // every request is answered by the lone failure byte 0xFF
  ShortLines,      // lines carry 479 row words
  LongLines,       // lines carry 5001 words, more than a host buffers
  StallFrames,     // the next frame stops halfway until the fault is cleared
  SilentCamera,    // image requests are logged but never answered
};

class EcuSimulator {
 public:
  explicit EcuSimulator(Options options = {});
  ~EcuSimulator();  // stops
  EcuSimulator(const EcuSimulator&) = delete;
  EcuSimulator& operator=(const EcuSimulator&) = delete;

  // Binds 127.0.0.1 at the port and starts serving. False, with a text in
  // error, when the port cannot be had or the simulator already runs.
  bool Start(std::string* error = nullptr);
  // Closes the connection and the listener and ends the thread.
  void Stop();
  std::uint16_t Port() const;
  bool IsClientConnected() const;
  // Connections accepted so far.
  int ConnectionCount() const;

  // The world the scanner sees; the defaults are the demo scene, DemoCamera
  // and TranslationKinematics.
  void SetScene(const SceneDescription& description);
  void SetImageToPlane(ImageToPlane model);
  void SetCounterKinematics(CounterKinematics model);
  // External trigger pulses every period (0: none); Trigger() adds one.
  void SetExternalTriggerPeriod(std::chrono::milliseconds period);
  void Trigger();

  // A copy of the unit's state, and a change made under the unit's lock.
  UnitState State() const;
  void ModifyState(const std::function<void(UnitState&)>& change);
  VirtualDisk Disk() const;
  void PutFile(const std::string& path, const std::vector<std::uint8_t>& content);

  // Faults.
  void SetFault(Fault fault, bool on);
  // While on, requests of that code are logged but never answered.
  void IgnoreRequests(std::uint8_t code, bool on);
  // Closes the host's connection at once, as a unit that restarts.
  void ClosePeer();
  // Stops streaming with a stop reply of that reason and error.
  void InjectStop(std::uint8_t reason, std::uint8_t error);
  void SendFailureByte();

  // Unit events.
  void SendPedal(std::uint8_t status);
  void SendVideoSettingsModified(std::uint8_t threshold, std::uint8_t laserPower, std::uint8_t integrationTime);
  bool SendTouchProbe(bool touched);

  const RequestLog& Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace ecusim
