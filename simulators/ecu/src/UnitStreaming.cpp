// The unit's acquisition modes: lines, triggered lines, the video window's
// lines, camera images, one-shot lines and counter values, with the events
// the unit sends on its own.
#include <algorithm>

#include "CameraImage.h"
#include "ControlUnit.h"

namespace ecusim {
namespace {

// Frames are skipped while the host leaves this much unread.
constexpr std::size_t kMaxBacklog = 4u << 20;
// Camera images come once every eight base periods, which is 8/17 s, about 0.47 s, at normal
// speed.
constexpr int kImagePeriodFrames = 8;
constexpr std::uint8_t kLineStatus = 0;
constexpr std::uint8_t kProbeFault = 1;
// The long-line fault: words in all, and the padding word (ignored by the
// host's decoder: in the 0x6000 range, no trailer pattern).
constexpr std::size_t kLongLineWords = 5001;
constexpr std::uint16_t kPaddingWord = 0x6400;

// One-shot lines come from requests and trigger pulses rather than from the frame clock, so that
// mode counts as not streaming, just like Idle.
bool Streams(Acquisition mode) { return mode != Acquisition::Idle && mode != Acquisition::OneShot; }

}  // namespace

void ControlUnit::SetScene(const SceneDescription& description) {
  m_scene = description;
  // The path restarts from the new sweeps, but the presets stay: each counter is the path value
  // plus the offset it kept.
  m_path = CounterPath(description.sweeps);
  for (int i = 0; i < kCounterCount; ++i) m_state.counters[i] = m_path.Values()[i] + m_presetOffsets[i];
}

void ControlUnit::SetImageToPlane(ImageToPlane model) {
  // An empty model clears the renderer; shots then carry none and render with no spot in any
  // column.
  m_renderer = model ? std::make_shared<LineRenderer>(std::move(model)) : nullptr;
}

void ControlUnit::SetKinematics(CounterKinematics model) { m_kinematics = std::move(model); }

void ControlUnit::SetExternalTriggerPeriod(std::chrono::milliseconds period, Clock::time_point now) {
  // The period is stretched by the time scale, so 100 ms at scale 2 becomes 200 ms. The first
  // pulse falls one stretched period after now.
  m_triggerPeriod = std::chrono::duration_cast<Clock::duration>(period * m_timeScale);
  m_nextTrigger = now + m_triggerPeriod;
}

bool ControlUnit::HandleAcquisition(std::uint8_t code, platform::Archive& in, Clock::time_point now,
                                    UnitOutput& out) {
  switch (code) {
    case START_CONTINUOUS_MODE: {
      std::uint8_t mode = 0;
      in >> mode;
      Start(mode, in, now, out);
      return true;
    }
    case STOP_CONTINUOUS_MODE: StopAcquisition(kStopRequested, kNoError, out); return true;
    case STOP:
      StopStreaming();
      // Unlike STOP_CONTINUOUS_MODE, STOP answers with the bare reply, without a reason or an
      // error byte.
      Emit(out, Reply(STOP));
      return true;
    case C_REQUEST_ACQUISITION: {
      AcquisitionState& a = m_state.acquisition;
      // A shot request counts only during a one-shot acquisition. In the external-trigger shot
      // mode it arms the next pulse; otherwise it owes one line at once. No reply is sent in any
      // case.
      if (a.mode != Acquisition::OneShot)
        Trace("shot request ignored: no one-shot acquisition runs");
      else if (a.shotMode == kShotExternalTrigger)
        a.shotArmed = true;
      else
        ++m_owedShots;
      return true;
    }
    case C_CLOSE_SOCKET:
      StopStreaming();
      out.CloseAfterSending();
      return true;
    default: return false;
  }
}

void ControlUnit::Start(std::uint8_t mode, platform::Archive& in, Clock::time_point now, UnitOutput& out) {
  // The acquisition number is bumped first, so any shot still being rendered for the old
  // acquisition is dropped by FinishShot.
  EndAcquisitionShots();
  AcquisitionState& a = m_state.acquisition;
  // Every field is reset, so the fields a mode does not read keep their defaults.
  a = AcquisitionState{};
  if (mode == kStartFunction) {
    std::uint8_t function = 0;
    in >> function >> a.divider;
    // Only the triggered function has a trigger-variant byte, which sits between the divider and
    // the decimation.
    if (function == kFunctionTriggered) in >> a.triggerVariant;
    in >> a.decimation;
    a.mode = function == kFunctionTriggered ? Acquisition::TriggeredLines
             : function == kFunctionVideo   ? Acquisition::VideoLines
                                            : Acquisition::Lines;
  } else if (mode == kStartCameraVideo) {
    a.mode = Acquisition::CameraVideo;
  } else if (mode == kStartOneShot) {
    in >> a.shotMode >> a.decimation;
    a.mode = Acquisition::OneShot;
  } else {
    // Any start mode that is not recognised falls to counter positions.
    a.mode = Acquisition::Positions;
  }
  // The first frame comes one period after the start, using the period of the mode just set.
  m_nextFrame = now + FramePeriod();
  // The camera video is acknowledged like a start of mode 1.
  platform::Archive reply = Reply(START_CONTINUOUS_MODE);
  // The host is sent the mode it asked for, except that camera video is answered as
  // kStartFunction.
  const std::uint8_t acknowledged = mode == kStartCameraVideo ? std::uint8_t(kStartFunction) : mode;
  reply << acknowledged << true;
  Emit(out, reply);
}

void ControlUnit::StopStreaming() {
  EndAcquisitionShots();
  m_state.acquisition = AcquisitionState{};
}

void ControlUnit::EndAcquisitionShots() {
  // Bumping the number is what makes the shots already taken fail Current; the owed shots are
  // dropped as well.
  ++m_acquisition.value;
  m_owedShots = 0;
}

void ControlUnit::StopAcquisition(std::uint8_t reason, std::uint8_t error, UnitOutput& out) {
  StopStreaming();
  platform::Archive reply = Reply(STOP_CONTINUOUS_MODE);
  reply << reason;
  // Only reasons from kStopRequested through kStopError carry an error byte.
  if (reason >= kStopRequested && reason <= kStopError) reply << error;
  Emit(out, reply);
}

// Lines come at the divider's rate divided by the decimation; camera images
// and counter positions at the base frequency of 17 Hz (34 Hz at double
// speed).
Clock::duration ControlUnit::FramePeriod() const {
  const AcquisitionState& a = m_state.acquisition;
  const double base = m_state.doubleSpeed ? 34.0 : 17.0;
  double seconds = 1.0 / base;
  if (a.mode == Acquisition::CameraVideo)
    seconds = kImagePeriodFrames / base;
  else if (a.mode != Acquisition::Positions)
    seconds = std::max<int>(a.decimation, 1) / DividerRate(a.divider);
  // The time scale stretches every period here as well, so scale 10 turns 1/17 s into about 0.59
  // s.
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds * m_timeScale));
}

std::optional<Clock::time_point> ControlUnit::NextDue() const {
  // Owed shots make the unit due at once, because the epoch time point is earlier than any now.
  if (m_owedShots > 0) return Clock::time_point{};  // at once
  std::optional<Clock::time_point> due;
  if (Streams(m_state.acquisition.mode)) due = m_nextFrame;
  // Due is the earlier of the next frame and the next trigger pulse, or nothing when the unit
  // neither streams nor has a trigger period.
  if (m_triggerPeriod.count() > 0) due = due ? std::min(*due, m_nextTrigger) : m_nextTrigger;
  return due;
}

// Keeps taking and sending shots until TakeShot has none left, so every owed shot is sent within a
// single call.
void ControlUnit::Tick(Clock::time_point now, UnitOutput& out) {
  while (const std::optional<Shot> shot = TakeShot(now, out)) FinishShot(*shot, RenderShot(*shot), out);
}

std::optional<Shot> ControlUnit::TakeShot(Clock::time_point now, UnitOutput& out) {
  if (m_triggerPeriod.count() > 0 && now >= m_nextTrigger) {
    ExternalTrigger();
    // Late pulses are not replayed one by one: the next pulse moves to no earlier than now.
    m_nextTrigger = std::max(m_nextTrigger + m_triggerPeriod, now);
  }
  if (m_owedShots > 0) {
    --m_owedShots;
    return LineShot();
  }
  const Acquisition mode = m_state.acquisition.mode;
  if (!Streams(mode) || now < m_nextFrame) return std::nullopt;
  // The frame clock advances before the silent and backlog checks, so skipped frames are not made
  // up later.
  m_nextFrame = std::max(m_nextFrame + FramePeriod(), now);
  if (m_silent) return std::nullopt;
  // With more than 4 MB unread, the frame is dropped rather than queued.
  if (out.Backlog() > kMaxBacklog) {
    Trace("frame skipped: the host reads too slowly");
    return std::nullopt;
  }
  if (mode == Acquisition::Positions) {
    SendPositions(out);
    return std::nullopt;
  }
  if (mode == Acquisition::CameraVideo) return MakeShot(Shot::Kind::Image, m_state.sensorOn);
  return LineShot();
}

void ControlUnit::FinishShot(const Shot& shot, const std::optional<SpotColumns>& spots, UnitOutput& out) {
  // A shot taken before the acquisition was stopped or restarted is dropped without a trace.
  if (!Current(shot)) return;
  if (!spots) {
    Trace("frame dropped: rendering was interrupted");
    return;
  }
  if (shot.kind == Shot::Kind::Image)
    SendImage(shot, *spots, out);
  else
    SendLine(shot, *spots, out);
}

bool ControlUnit::Current(const Shot& shot) const { return shot.acquisition == m_acquisition.value; }

std::optional<SpotColumns> Shot::Render(const std::function<bool()>& giveUp) const {
  if (renderer) return renderer->Render(scene, pose, giveUp);
  SpotColumns none;
  none.fill(kNoSpot);
  return none;
}

std::optional<SpotColumns> ControlUnit::RenderShot(const Shot& shot) const {
  // Rendering gives up only when an interrupt callback is set and it returns true; giving up
  // yields no columns, which FinishShot traces.
  return shot.Render([this] { return m_interrupt && m_interrupt(); });
}

Shot ControlUnit::MakeShot(Shot::Kind kind, bool laserOn) const {
  Shot shot;
  shot.kind = kind;
  shot.laserOn = laserOn;
  shot.counters = m_state.counters;
  shot.acquisition = m_acquisition.value;
  // The scene and the pose are attached only when the laser and the sensor are on, a head is
  // present and both models are set; otherwise the shot renders with no spot.
  if (laserOn && m_state.sensorOn && m_state.headState != 0 && m_renderer && m_kinematics) {
    shot.renderer = m_renderer;
    shot.scene = m_scene.scene;
    shot.pose = m_kinematics(m_state.counters);
  }
  return shot;
}

Shot ControlUnit::LineShot() {
  Shot shot = MakeShot(Shot::Kind::Line, true);
  // The shot keeps the counters it was taken at, and the advance prepares the counters for the
  // next shot.
  AdvanceCounters();
  return shot;
}

void ControlUnit::AdvanceCounters() {
  m_path.Advance();
  for (int i = 0; i < kCounterCount; ++i) m_state.counters[i] = m_path.Values()[i] + m_presetOffsets[i];
}

// Counter values, status, word count and the words.
void ControlUnit::SendLine(const Shot& shot, const SpotColumns& spots, UnitOutput& out) {
  std::vector<std::uint16_t> words =
      EncodeLineWords(spots, m_shortLines ? kImageRows - 1 : kImageRows, m_state.laserWidth);
  // The padding goes in before the last three words and brings the total to kLongLineWords, so a
  // line of 1000 words gets 4001 padding words.
  if (m_longLines) words.insert(words.end() - 3, kLongLineWords - words.size(), kPaddingWord);
  platform::Archive frame = Reply(CONTINUOUS_ACQUISITION);
  for (double v : shot.counters) frame << v;
  frame << kLineStatus << std::uint16_t(words.size());
  for (std::uint16_t w : words) frame << w;
  Emit(out, frame);
  ++m_state.linesSent;
  // Each triggered line sent counts as one trigger pulse.
  if (m_state.acquisition.mode == Acquisition::TriggeredLines) ++m_state.triggerPulses;
}

void ControlUnit::SendPositions(UnitOutput& out) {
  platform::Archive frame = Reply(C_REQUEST_QCNT);
  for (double v : m_state.counters) frame << v;
  frame << kLineStatus;
  Emit(out, frame);
  AdvanceCounters();
}

void ControlUnit::SendImage(const Shot& shot, const SpotColumns& spots, UnitOutput& out) {
  // Built in a buffer of the thread's own, kept from one image to the next.
  thread_local std::vector<std::uint8_t> frame;
  frame = Reply(CONTINUOUS_VIDEO).Bytes();
  AppendCameraImage(frame, m_state, spots, shot.laserOn);
  Emit(out, frame);
}

void ControlUnit::ExternalTrigger() {
  AcquisitionState& a = m_state.acquisition;
  // A pulse counts only while a one-shot acquisition is armed, and it disarms it, so each request
  // yields at most one line.
  if (a.mode != Acquisition::OneShot || !a.shotArmed) return;
  a.shotArmed = false;
  ++m_owedShots;
}

void ControlUnit::SendPedal(std::uint8_t status, UnitOutput& out) {
  platform::Archive frame = Reply(CONTINUOUS_PEDALE);
  frame << status;
  Emit(out, frame);
}

void ControlUnit::SendVideoSettingsModified(std::uint8_t threshold, std::uint8_t laserPower,
                                            std::uint8_t integrationTime, UnitOutput& out) {
  // The new values are stored before the event goes out, so later read requests answer them.
  m_state.laserPower = laserPower;
  m_state.integrationTime = integrationTime;
  platform::Archive frame = Reply(C_VIDEO_SETTINGS_MODIFIED);
  frame << threshold << laserPower << integrationTime;
  Emit(out, frame);
}

bool ControlUnit::SendTouchProbe(bool touched, UnitOutput& out) {
  // Nothing is sent unless the probe was started, and false tells the caller so.
  if (!m_state.touchProbe) return false;
  platform::Archive frame = Reply(CONTINUOUS_TOUCH_PROBE);
  if (touched) {
    // A touch sends status 0 followed by the counters; a fault sends kProbeFault alone.
    frame << std::uint8_t(0);
    for (double v : m_state.counters) frame << v;
  } else {
    frame << kProbeFault;
  }
  Emit(out, frame);
  return true;
}

}  // namespace ecusim
