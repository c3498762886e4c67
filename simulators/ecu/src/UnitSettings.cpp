// The unit's answers to its set-up commands: identity, switches, video
// values, dead pixels, encoder counters and the touch probe.
#include <ctime>

#include "ControlUnit.h"

namespace ecusim {
namespace {

// Replies 5 carry their status byte only from this release on.
constexpr std::uint16_t kSensorStatusRelease = 18;
// Status byte of accepted laser power, integration time and table writes.
constexpr std::uint8_t kAccepted = 1;

// Reads one value of type T and returns it; the value starts value-initialised, at zero for the
// numeric types used here.
template <typename T>
T Read(platform::Archive& in) {
  T value{};
  in >> value;
  return value;
}

}  // namespace

// Each case either stores what it read into m_state or answers from m_state. Both kinds end in one
// reply, and for pure writes that reply carries nothing beyond what Reply(code) builds.
bool ControlUnit::HandleSettings(std::uint8_t code, platform::Archive& in, UnitOutput& out) {
  platform::Archive reply = Reply(code);
  switch (code) {
    case TRFVERSION: reply << m_state.release; break;
    case C_ETAT_CAPTEUR: reply << m_state.headState; break;
    case C_SET_HARDWARE_FILTER: m_state.hardwareFilter = Read<std::uint8_t>(in); break;
    case C_SET_EXTERNAL_TRIGGER_DURATION: m_state.triggerDuration = Read<std::uint16_t>(in); break;
    case C_SET_SENSOR_STATE:
      // Only the byte 1 turns the sensor on; any other byte turns it off.
      m_state.sensorOn = Read<std::uint8_t>(in) == 1;
      // Releases below kSensorStatusRelease answer with the bare reply: release 17 adds nothing,
      // while 18 and later add kAccepted.
      if (m_state.release >= kSensorStatusRelease) reply << kAccepted;
      break;
    case C_GET_SCANNER_FIRMWARE_VERSION: reply << m_state.scannerFirmware; break;
    case C_ENABLE_HARDWARE_FILTER: m_state.hardwareFilterEnabled = Read<std::uint8_t>(in) == 1; break;
    // The date builds and emits a reply of its own, so this case returns early and the reply made
    // above is never sent.
    case C_GET_DATE: ReplyDate(out); return true;
    case C_STOP_WITHOUT_SENSOR_SWITCHOFF: m_state.keepSensorOnAtStop = Read<std::uint8_t>(in) == 1; break;
    case C_SET_IO: m_state.output = Read<std::uint8_t>(in); break;
    case C_GET_IO: reply << m_state.input; break;
    case C_SET_IDLE_LASER_POWER: m_state.idleLaserPower = Read<std::uint8_t>(in); break;
    case C_SET_LASER_PERMANENT: m_state.laserPermanent = Read<std::uint8_t>(in) == 1; break;
    case C_SET_BLUE_LED: m_state.blueLed = Read<std::uint8_t>(in) == 1; break;
    default: return false;
  }
  Emit(out, reply);
  return true;
}

void ControlUnit::ReplyDate(UnitOutput& out) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The unit's date is the host machine's local date; the POSIX localtime_r fills the caller's tm
  // rather than a shared static one.
  localtime_r(&now, &local);
  platform::Archive reply = Reply(C_GET_DATE);
  // tm counts months from 0 and years from 1900, hence the additions: tm_mon 0 goes out as month
  // 1. The order is day, month, year.
  reply << std::uint16_t(local.tm_mday) << std::uint16_t(local.tm_mon + 1)
        << std::uint16_t(local.tm_year + 1900);
  Emit(out, reply);
}

bool ControlUnit::HandleVideo(std::uint8_t code, platform::Archive& in, UnitOutput& out) {
  platform::Archive reply = Reply(code);
  switch (code) {
    case C_SET_DEAD_PIXELS: ReadDeadPixels(in); break;
    case C_ENABLE_AUTOMATIC_VIDEO_SETTINGS: ReadAutomaticVideo(in); break;
    case I2C_ECRITURE_PUISSANCE_LASER:
      m_state.laserPower = Read<std::uint8_t>(in);
      reply << kAccepted;
      break;
    case I2C_LECTURE_PUISSANCE_LASER: reply << m_state.laserPower; break;
    case I2C_ECRITURE_TEMPS_INTEGRATION:
      m_state.integrationTime = Read<std::uint8_t>(in);
      reply << kAccepted;
      break;
    case I2C_LECTURE_TEMPS_INTEGRATION: reply << m_state.integrationTime; break;
    case LUT_ECRITURE:
      in.Read(m_state.lut.data(), m_state.lut.size());
      reply << kAccepted;
      break;
    case REGL:
      // The first byte chooses the direction: kReglRead answers with the stored settings in a
      // reply of its own, and any other byte is taken as a write, acknowledged with kReglWrite and
      // true.
      if (Read<std::uint8_t>(in) == kReglRead) {
        ReplyVideoSettings(out);
        return true;
      }
      WriteVideoSettings(in);
      reply << std::uint8_t(kReglWrite) << true;
      break;
    case C_GET_BITMAP:
      // The image, then the stop reply that acknowledges the request: taking
      // it ends any stream. The unit takes one image at a time: a request
      // while an image still waits unread gets none (a 2-byte request must
      // not queue 300 KB each).
      if (out.Backlog() >= kImageFrameSize)
        Trace("image skipped: the last one was not read yet");
      else {
        // The image shows the laser only when the sensor is on and either the laser is permanent
        // or an acquisition other than Idle runs.
        const Shot shot = MakeShot(Shot::Kind::Image, m_state.sensorOn && (m_state.laserPermanent ||
                                                                             m_state.acquisition.mode != Acquisition::Idle));
        FinishShot(shot, RenderShot(shot), out);
      }
      // The stop reply is sent in both branches, so it also goes out when the image is skipped.
      StopAcquisition(kStopRequested, kNoError, out);
      return true;
    default: return false;
  }
  Emit(out, reply);
  return true;
}

void ControlUnit::ReadDeadPixels(platform::Archive& in) {
  const auto count = Read<std::uint32_t>(in);
  in.Require(count, 4);
  // The old list is replaced, not extended, and a count of 0 leaves it empty.
  m_state.deadPixels.clear();
  m_state.deadPixels.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DeadPixel p;
    in >> p.column >> p.row;
    m_state.deadPixels.push_back(p);
  }
}

void ControlUnit::ReadAutomaticVideo(platform::Archive& in) {
  AutomaticVideo& v = m_state.automaticVideo;
  // Any nonzero byte enables the automatic settings, unlike the switches in HandleSettings, which
  // need exactly 1.
  v.enabled = Read<std::uint8_t>(in) != 0;
  in >> v.laserWidth >> v.laserPower >> v.integrationTime >> v.lutThreshold >> v.delta;
}

// REGL sub-code 1: a constant byte, the automatic-video record, the table,
// the integration time and the laser power.
void ControlUnit::WriteVideoSettings(platform::Archive& in) {
  in.Skip(1);
  in.Read(m_state.videoRecord.data(), m_state.videoRecord.size());
  in.Read(m_state.lut.data(), m_state.lut.size());
  in >> m_state.integrationTime >> m_state.laserPower;
}

void ControlUnit::ReplyVideoSettings(UnitOutput& out) {
  platform::Archive reply = Reply(REGL);
  // A zero byte stands where the write form has its constant byte, and the fields follow in the
  // same order that WriteVideoSettings reads them.
  reply << std::uint8_t(kReglRead) << std::uint8_t(0);
  reply.Write(m_state.videoRecord.data(), m_state.videoRecord.size());
  reply.Write(m_state.lut.data(), m_state.lut.size());
  reply << m_state.integrationTime << m_state.laserPower;
  Emit(out, reply);
}

bool ControlUnit::HandleCountersAndProbe(std::uint8_t code, platform::Archive& in, UnitOutput& out) {
  platform::Archive reply = Reply(code);
  switch (code) {
    case START_TOUCH_PROBE:
      m_state.touchProbe = true;
      // The mode is read only on start, so STOP_TOUCH_PROBE leaves the last mode in place.
      m_state.touchProbeMode = Read<std::uint8_t>(in);
      break;
    case STOP_TOUCH_PROBE: m_state.touchProbe = false; break;
    case C_QCNT2MM: {
      const auto sub = Read<std::uint8_t>(in);
      // The sub-code is echoed first, whatever its value.
      reply << sub;
      if (sub == kCounterPreset) {
        // The axis is read in its own statement so that it comes off the input before the value,
        // since the arguments of one call are evaluated in no fixed order.
        const auto axis = Read<std::uint8_t>(in);
        PresetCounter(axis, Read<double>(in));
      } else if (sub == kCounterInitialise) {
        for (CounterAxis& a : m_state.counterAxes) in >> a.typeCode >> a.factor;
        // New axis types and factors clear any earlier preset, and the flag stays false until
        // PresetCounter runs again.
        m_state.presetDone = false;
      } else if (sub == kCounterRead) {
        for (double v : m_state.counters) reply << v;
      } else {
        reply << m_state.presetDone;
      }
      break;
    }
    default: return false;
  }
  Emit(out, reply);
  return true;
}

// Axis numbers are 1 to 6; the counter reads the value from now on and moves
// on from it.
void ControlUnit::PresetCounter(std::uint8_t axis, double value) {
  if (axis < 1 || axis > kCounterCount) {
    Trace("preset of counter " + std::to_string(axis) + " ignored: counters are 1 to 6");
    return;
  }
  const int i = axis - 1;
  // The offset is the gap between the path and the value asked for. With a path value of 12.5 and
  // a preset of 100, the offset is 87.5, so when the path reaches 13.5 the counter reads 101.5.
  m_presetOffsets[i] = value - m_path.Values()[i];
  m_state.counters[i] = value;
  m_state.presetDone = true;
}

}  // namespace ecusim

