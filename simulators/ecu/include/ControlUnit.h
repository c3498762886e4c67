// The control unit's behaviour: it reads the host's request frames, keeps its
// state, answers each command, streams lines, images and counter values in
// the acquisition modes, and plays the faults a test asks for. It owns no
// socket: bytes come in through Receive and go out through a UnitOutput, and
// the caller serialises every call.
//
// Like the real unit, whose camera works beside its command processor, the
// unit answers commands while a line is being rendered: TakeShot hands out
// the camera's next view, the caller renders it without holding the unit,
// and FinishShot sends it, unless the acquisition it belongs to has ended
// meanwhile (the caller may give the rendering up then: Current). Tick does
// the three at once.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Archive.h"
#include "LineRenderer.h"
#include "RequestLog.h"
#include "Scene.h"
#include "UnitState.h"
#include "VirtualDisk.h"

namespace ecusim {

using Clock = std::chrono::steady_clock;
using TracePrinter = std::function<void(const std::string&)>;

// Where the unit's frames go.
class UnitOutput {
 public:
  virtual ~UnitOutput() = default;
  virtual void Send(std::span<const std::uint8_t> frame) = 0;
  // Closes the connection once everything queued is sent.
  virtual void CloseAfterSending() = 0;
  // Bytes queued and not yet sent.
  virtual std::size_t Backlog() const = 0;
};

// A view the camera owes the host: the scene seen from a pose, with what the
// frame that carries it needs. Rendering it touches nothing of the unit.
struct Shot {
  enum class Kind { Line, Image };
  Kind kind = Kind::Line;
  std::shared_ptr<const LineRenderer> renderer;  // null: the camera sees nothing
  Scene scene;
  CQV_Matrix pose;
  std::array<double, kCounterCount> counters{};  // sent with a line
  bool laserOn = true;                           // of an image
  std::uint64_t acquisition = 0;                 // the acquisition it belongs to

  // The spots; none when giveUp, asked every few rows, answers true.
  std::optional<SpotColumns> Render(const std::function<bool()>& giveUp) const;
};

class ControlUnit {
 public:
  // timeScale multiplies every streaming period (1 is real time).
  ControlUnit(RequestLog& log, double timeScale, TracePrinter trace);
  ~ControlUnit();

  // A host connected; the head is powered and nothing streams.
  void OnConnect(Clock::time_point now);
  // The connection ended: streaming stops, a half-received upload is dropped,
  // and the head is switched off unless the host asked to keep it on.
  void OnDisconnect();

  // Consumes from input every complete frame (and upload bytes) and leaves
  // the start of an incomplete one.
  void Receive(std::vector<std::uint8_t>& input, Clock::time_point now, UnitOutput& out);
  // Sends what the running acquisition has due at now, rendering its views.
  void Tick(Clock::time_point now, UnitOutput& out);
  // Sends what is due at now and needs no rendering, and answers the next
  // view that is due (a requested or triggered shot first), if any.
  std::optional<Shot> TakeShot(Clock::time_point now, UnitOutput& out);
  // Sends the rendered view, unless its acquisition ended or restarted or
  // its rendering was given up (none, traced).
  void FinishShot(const Shot& shot, const std::optional<SpotColumns>& spots, UnitOutput& out);
  // The shot's acquisition still runs. Unlike every other call, this one
  // may run while another thread calls the unit.
  bool Current(const Shot& shot) const;
  // When TakeShot has something to do next, if anything.
  std::optional<Clock::time_point> NextDue() const;

  // A copy is a unit of its own in the same state (the request log shared).
  ControlUnit(const ControlUnit&) = default;
  ControlUnit& operator=(const ControlUnit&) = delete;

  // The world: scene and counter path, camera and machine models. Without a
  // camera model the camera sees nothing: every row is empty.
  void SetScene(const SceneDescription& description);
  void SetImageToPlane(ImageToPlane model);
  void SetKinematics(CounterKinematics model);
  // Asked while Tick or a request renders a view; true drops the frame, so that a costly scene
  // never holds up what the caller has to do (a stop, a new host).
  void SetRenderInterrupt(std::function<bool()> interrupt) { m_interrupt = std::move(interrupt); }
  // Period of the external trigger pulses, 0 for none (pulses then come from
  // ExternalTrigger alone).
  void SetExternalTriggerPeriod(std::chrono::milliseconds period, Clock::time_point now);

  UnitState& State() { return m_state; }
  VirtualDisk& Disk() { return m_disk; }

  // Faults: a silent unit reads and logs requests but sends nothing at all;
  // with failure replies every request is answered by the lone failure byte
  // and changes nothing; short lines carry 479 row words; long lines carry
  // 5001 words, padding words the host ignores before the trailer; a silent
  // camera leaves image requests unanswered.
  void SetSilent(bool on) { m_silent = on; }
  void SetSilentCamera(bool on) { m_silentCamera = on; }
  void SetIgnored(std::uint8_t code, bool on) { m_ignored[code] = on; }
  void SetFailureReplies(bool on) { m_failureReplies = on; }
  void SetShortLines(bool on) { m_shortLines = on; }
  void SetLongLines(bool on) { m_longLines = on; }

  // Unit events.
  // A pulse of the external trigger: a shot that a request armed is owed.
  void ExternalTrigger();
  // Stops streaming and sends the stop reply with its reason and error.
  void StopAcquisition(std::uint8_t reason, std::uint8_t error, UnitOutput& out);
  void SendFailureByte(UnitOutput& out);
  void SendPedal(std::uint8_t status, UnitOutput& out);
  // The unit's automatic set-up changed its video values.
  void SendVideoSettingsModified(std::uint8_t threshold, std::uint8_t laserPower,
                                 std::uint8_t integrationTime, UnitOutput& out);
  // A probe touch (status 0, with the counter values) or a probe fault; only
  // in touch-probe mode. False when not in that mode.
  bool SendTouchProbe(bool touched, UnitOutput& out);

 private:
  struct Upload {
    std::string name;
    std::vector<std::uint8_t> data;
    std::size_t expected = 0;
  };

  void Trace(const std::string& text) const;
  void Emit(UnitOutput& out, const platform::Archive& frame);
  void Emit(UnitOutput& out, std::span<const std::uint8_t> frame);
  static platform::Archive Reply(std::uint8_t code);
  std::size_t TakeUploadBytes(const std::vector<std::uint8_t>& input, std::size_t from);
  void Dispatch(const std::vector<std::uint8_t>& frame, Clock::time_point now, UnitOutput& out);
  bool HandleSettings(std::uint8_t code, platform::Archive& in, UnitOutput& out);
  bool HandleVideo(std::uint8_t code, platform::Archive& in, UnitOutput& out);
  bool HandleCountersAndProbe(std::uint8_t code, platform::Archive& in, UnitOutput& out);
  bool HandleFiles(std::uint8_t code, platform::Archive& in, UnitOutput& out);
  bool HandleMachineDriver(std::uint8_t code, platform::Archive& in, UnitOutput& out);
  bool HandleAcquisition(std::uint8_t code, platform::Archive& in, Clock::time_point now, UnitOutput& out);

  // Settings.
  void ReadDeadPixels(platform::Archive& in);
  void ReadAutomaticVideo(platform::Archive& in);
  void WriteVideoSettings(platform::Archive& in);
  void ReplyVideoSettings(UnitOutput& out);
  void ReplyDate(UnitOutput& out);
  void PresetCounter(std::uint8_t axis, double value);

  // Files and programs.
  void BeginUpload(platform::Archive& in, UnitOutput& out);
  void ReplyFile(const std::string& name, UnitOutput& out);
  std::string InstalledProgram() const;
  bool MachineDriverInstalled() const;
  std::string TraceText() const;

  // Acquisition.
  void Start(std::uint8_t mode, platform::Archive& in, Clock::time_point now, UnitOutput& out);
  void StopStreaming();
  // Ends the views in flight and the shots owed of the acquisition.
  void EndAcquisitionShots();
  Clock::duration FramePeriod() const;
  Shot MakeShot(Shot::Kind kind, bool laserOn) const;
  // A line's view, the counters moving on to the next position.
  Shot LineShot();
  void SendLine(const Shot& shot, const SpotColumns& spots, UnitOutput& out);
  void SendPositions(UnitOutput& out);
  void SendImage(const Shot& shot, const SpotColumns& spots, UnitOutput& out);
  // The shot's spots, given up when the render interrupt asks.
  std::optional<SpotColumns> RenderShot(const Shot& shot) const;
  void AdvanceCounters();

  RequestLog& m_log;
  double m_timeScale;
  TracePrinter m_trace;
  UnitState m_state;
  VirtualDisk m_disk;

  SceneDescription m_scene;
  CounterPath m_path;
  std::array<double, kCounterCount> m_presetOffsets{};
  std::shared_ptr<const LineRenderer> m_renderer;
  CounterKinematics m_kinematics;
  std::function<bool()> m_interrupt;

  std::optional<Upload> m_upload;
  Clock::time_point m_nextFrame{};
  Clock::duration m_triggerPeriod{};
  Clock::time_point m_nextTrigger{};
  Clock::time_point m_started{};
  // Counts the acquisitions started and ended; Current reads it unserialised.
  struct AcquisitionCount {
    AcquisitionCount() = default;
    AcquisitionCount(const AcquisitionCount& other) : value(other.value.load()) {}
    std::atomic<std::uint64_t> value{0};
  };
  AcquisitionCount m_acquisition;
  int m_owedShots = 0;              // requested or triggered, not yet taken
  bool m_silent = false;
  bool m_silentCamera = false;
  std::array<bool, 256> m_ignored{};  // by request code: logged, never answered
  bool m_failureReplies = false;
  bool m_shortLines = false;
  bool m_longLines = false;
};

}  // namespace ecusim
